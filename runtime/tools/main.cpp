// SPDX-License-Identifier: GPL-2.0-or-later
// tobz_runtime_gen: assembles the CommonModule and the RuntimeModules with sdasz80/sdldz80,
// checks them against target/memory_map.h and target/modules.h, and writes the byte tables that
// the compiler embeds. Before assembling it writes target.inc, the machine's facts as equates,
// into the work folder, where the sources' `.include "target.inc"` finds it. On any problem it
// prints every one it found and exits with status 1, so the build stops before a wrong runtime can
// reach the compiler.
//
//   tobz_runtime_gen --sdas PATH --sdld PATH --common FILE.s --modules DIR --work DIR --out FILE
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/tools/runtime_checks.h"
#include "runtime/tools/table_writer.h"
#include "runtime/tools/toolchain.h"
#include "target/memory_map.h"
#include "target/modules.h"

namespace fs = std::filesystem;
using namespace tobz::runtime_gen;

namespace {

// Two bases far from the CommonModule and from each other in both bytes of the address, so that
// any absolute reference into a module shows up as a difference.
constexpr std::uint32_t first_module_base = 0x8000;
// A reference to offset 0x10 of a module links as 0x8010 at the first base and as 0x9133 here, so
// its low and its high byte both differ.
constexpr std::uint32_t second_module_base = 0x9123;

struct Options {
    Toolchain tools;
    fs::path common;
    fs::path modules;
    fs::path work;
    fs::path out;
};

// Reads flag and value pairs in any order; a repeated flag keeps its last value. An unknown flag,
// a missing one or an empty value gives nullopt, which main answers with the usage text.
std::optional<Options> parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view flag = argv[i];
        const fs::path value = argv[i + 1];
        if (flag == "--sdas") {
            options.tools.assembler = value;
        } else if (flag == "--sdld") {
            options.tools.linker = value;
        } else if (flag == "--common") {
            options.common = value;
        } else if (flag == "--modules") {
            options.modules = value;
        } else if (flag == "--work") {
            options.work = value;
        } else if (flag == "--out") {
            options.out = value;
        } else {
            return std::nullopt;
        }
    }
    // The program name plus complete pairs makes argc odd, 13 for the six flags. The parity test
    // catches a last flag without a value, which the loop above leaves unread.
    const bool complete = argc % 2 == 1 && !options.tools.assembler.empty() &&
                          !options.tools.linker.empty() && !options.common.empty() &&
                          !options.modules.empty() && !options.work.empty() && !options.out.empty();
    if (!complete) {
        return std::nullopt;
    }
    options.tools.includes = options.work;  // where target.inc is written
    return options;
}

void append(Problems& to, const Problems& from) {
    to.insert(to.end(), from.begin(), from.end());
}

std::string file_problem(const fs::path& file, const std::string& text) {
    return file.string() + ": " + text;
}

// How much is filled in tells how far the build got. The object path is set before assembling, so
// a path alone does not prove that the file exists; the image and bytes come only after a
// successful link.
struct CommonBuild {
    fs::path object;
    MemoryImage image;  // the CommonModule linked alone
    std::vector<std::uint8_t> bytes;
    Problems problems;
};

// Missing source, assembler error and linker error each end the build, since the next step needs
// the output of the one before. Problems found by the checks do not: image and bytes are still
// kept, so the modules can be examined in the same run.
CommonBuild build_common(const Options& options) {
    CommonBuild result;
    const auto& file = options.common;
    if (!fs::exists(file)) {
        result.problems.push_back(file_problem(file, "missing"));
        return result;
    }
    result.object = options.work / "common.rel";
    const auto assembled = assemble(options.tools, file, result.object);
    // The assembler step returns its error as text; an empty string means success.
    if (!assembled.empty()) {
        result.problems.push_back(file_problem(file, assembled));
        return result;
    }
    const auto linked = link(options.tools, {result.object},
                             {{"_CODE", tobz::target::load_address}}, options.work / "common");
    if (!linked.error.empty()) {
        result.problems.push_back(file_problem(file, linked.error));
        return result;
    }
    result.problems =
        check_common(file.string(), linked.image, linked.symbols, tobz::target::binding_addresses);
    result.image = linked.image;
    // The slice runs from 0x0100 to 0x0100 + 1425 = 0x0691, the address where user code starts.
    result.bytes = linked.image.slice(
        tobz::target::load_address, tobz::target::load_address + tobz::target::common_module_size);
    return result;
}

struct ModuleBuild {
    std::vector<std::uint8_t> bytes;
    Problems problems;
};

// The base is part of the output name, in decimal: "abs_32768" and "abs_37155". The two links of a
// module thus do not overwrite each other's files.
LinkOutput link_module_at(const Options& options, const fs::path& common_object,
                          const fs::path& object, std::string_view name, std::uint32_t base) {
    const auto stem = options.work / (std::string{name} + "_" + std::to_string(base));
    // Only the module moves between the two links. The CommonModule stays at its load address, so
    // references to its labels resolve to the same addresses both times.
    return link(options.tools, {common_object, object},
                {{"_CODE", tobz::target::load_address}, {"_MODULE", base}}, stem);
}

// Assembles the module once and links that object at both bases, so a difference between the two
// images can come only from the placement. The bytes are filled in only when both links succeed.
ModuleBuild build_module(const Options& options, const CommonBuild& common,
                         const tobz::target::ModuleSpec& spec) {
    ModuleBuild result;
    const auto file = options.modules / (std::string{spec.name} + ".s");
    if (!fs::exists(file)) {
        result.problems.push_back(file_problem(file, "missing"));
        return result;
    }
    const auto object = options.work / (std::string{spec.name} + ".rel");
    const auto assembled = assemble(options.tools, file, object);
    if (!assembled.empty()) {
        result.problems.push_back(file_problem(file, assembled));
        return result;
    }
    const auto first = link_module_at(options, common.object, object, spec.name, first_module_base);
    const auto second =
        link_module_at(options, common.object, object, spec.name, second_module_base);
    // Stops at the first link that failed, so an error common to both bases is reported once.
    for (const auto* linked : {&first, &second}) {
        if (!linked->error.empty()) {
            result.problems.push_back(file_problem(file, linked->error));
            return result;
        }
    }
    auto checked = check_module(file.string(), spec.length, common.image,
                                {first_module_base, &first.image, &first.symbols},
                                {second_module_base, &second.image, &second.symbols});
    result.bytes = std::move(checked.bytes);
    result.problems = std::move(checked.problems);
    return result;
}

// A stray source would otherwise be silently left out of the compiler.
Problems unknown_module_files(const fs::path& directory) {
    // Filled from the module table, so a new source file is accepted only once it has a row there.
    std::set<std::string, std::less<>> known;
    for (const auto& spec : tobz::target::module_specs) {
        known.emplace(spec.name);
    }
    Problems problems;
    std::error_code error;
    // With the error code passed in, a folder that cannot be opened gives an empty loop instead of
    // an exception, and the check after the loop turns it into a problem.
    for (const auto& entry : fs::directory_iterator(directory, error)) {
        const auto& path = entry.path();
        // Compares the name without its extension, so "abs.s" is looked up as "abs"; files with
        // other extensions are ignored.
        if (path.extension() == ".s" && !known.contains(path.stem().string())) {
            problems.push_back(file_problem(path, "is not a module of target/modules.h"));
        }
    }
    if (error) {
        problems.push_back(file_problem(directory, "cannot list: " + error.message()));
    }
    return problems;
}

// Binary mode keeps the line ends as generated on every platform, and an existing file is replaced
// rather than extended.
bool write_text(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// Returns the exit status 1, so main can print the problems and leave in one statement.
int report(const Problems& problems) {
    for (const auto& problem : problems) {
        std::fprintf(stderr, "tobz_runtime_gen: error: %s\n", problem.c_str());
    }
    std::fprintf(stderr, "tobz_runtime_gen: %zu problem%s in the Z80 runtime; no tables written\n",
                 problems.size(), problems.size() == 1 ? "" : "s");
    return 1;
}

}  // namespace

// Exit status 2 means a wrong command line, 1 a problem in the sources, tools or files, and 0 that
// the tables were written.
int main(int argc, char** argv) {
    const auto options = parse_options(argc, argv);
    if (!options) {
        std::fprintf(stderr,
                     "usage: tobz_runtime_gen --sdas PATH --sdld PATH --common FILE.s "
                     "--modules DIR --work DIR --out FILE\n");
        return 2;
    }
    std::error_code error;
    // The error codes of these calls are not looked at. A folder that could not be made shows up
    // when a file in it cannot be written.
    fs::create_directories(options->work, error);
    fs::create_directories(options->out.parent_path(), error);
    // The old tables go first, so a run that fails later does not leave them behind for the build
    // to pick up.
    fs::remove(options->out, error);
    // Has to come before any assembling, because the sources include this file from the work
    // folder.
    if (!write_text(options->work / "target.inc", generate_equates_include())) {
        return report({file_problem(options->work / "target.inc", "cannot write")});
    }

    auto common = build_common(*options);
    Problems problems = common.problems;
    // Runs even when the CommonModule failed, so stray files are listed together with its
    // problems.
    append(problems, unknown_module_files(options->modules));
    std::vector<ModuleBytes> modules;
    for (const auto& spec : tobz::target::module_specs) {
        // Without that object every module would fail for the same reason and bury the real cause.
        // If only the link or the checks failed, the object exists and the modules are still
        // tried.
        if (common.object.empty() || !fs::exists(common.object)) {
            break;  // modules link against the CommonModule's object
        }
        auto built = build_module(*options, common, spec);
        append(problems, built.problems);
        // Added in table order, which is RoutineId order. A failed module is added too, perhaps
        // with no bytes, but the check below then keeps the list from being used.
        modules.push_back({spec.name, std::move(built.bytes)});
    }
    if (!problems.empty()) {
        return report(problems);
    }
    if (!write_text(options->out, generate_tables_source(common.bytes, modules))) {
        return report({file_problem(options->out, "cannot write")});
    }
    return 0;
}
