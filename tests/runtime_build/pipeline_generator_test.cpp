// SPDX-License-Identifier: GPL-2.0-or-later
// Runs tobz_runtime_gen on scratch runtimes: one that is right in every respect, and copies of it
// that are each wrong in one way. The generator must accept the first and refuse each other one
// with a message naming the file and what is off.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fileio/whole_file.h"
#include "runtime/tools/toolchain.h"
#include "target/equates.h"
#include "target/memory_map.h"
#include "target/modules.h"

namespace {

namespace fs = std::filesystem;

// Subtracting this from an address gives the index into ScratchRuntime::common. The 1425 bytes end
// at 0x0690, which puts the start at 0x0100.
constexpr std::uint32_t common_first = tobz::target::load_address;

// Gives exactly count bytes, one per source line, so a module's length can be set to the byte. A
// count of 0 gives an empty string.
std::string filler(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += "\t.db 0x00\n";
    }
    return text;
}

// A runtime in the shape the real sources take, with zero fillers instead of code.
struct ScratchRuntime {
    std::vector<std::uint8_t> common;
    // A multimap lets several labels share one address; common_source() writes them all ahead of
    // the byte.
    std::multimap<std::uint32_t, std::string> labels;  // address -> global label
    // A replacement must take up exactly one byte of address space, or everything after it shifts.
    // The value in common at that address is then ignored.
    std::map<std::uint32_t, std::string> replaced;     // address -> source line instead of .db
    std::map<std::string, std::string> modules;        // file stem -> source

    // Builds the runtime that the generator accepts: a CommonModule of the exact size, every
    // binding label at its bound address, and each module at its specified length. Tests then
    // change only what they are about.
    ScratchRuntime() : common(tobz::target::common_module_size, 0) {
        for (const auto& binding : tobz::target::binding_addresses) {
            labels.emplace(binding.address, std::string{binding.name});
        }
        // The generator compares the seven bytes at 0x0374-0x037A with fixed values, so zero
        // filler there would be refused; the model_query_bytes case changes the last one.
        const std::uint8_t query[] = {0xF8, 0xD3, 0x50, 0xC9, 0x00, 0x01, 0x02};
        for (std::uint32_t i = 0; i < sizeof query; ++i) {
            common[0x0374 - common_first + i] = query[i];
        }
        for (const auto& spec : tobz::target::module_specs) {
            modules[std::string{spec.name}] = "\t.area _MODULE\n" + filler(spec.length);
        }
    }

    // Drops the old entry first, since the map is keyed by address and would otherwise keep both,
    // defining the label twice.
    void move_label(const std::string& name, std::uint32_t address) {
        drop_label(name);
        labels.emplace(address, name);
    }

    void drop_label(const std::string& name) {
        std::erase_if(labels, [&](const auto& entry) { return entry.second == name; });
    }

    // Emits one byte of address space per element of common, in order, so that element i lands at
    // common_first + i. Label lines take no space, and growing or shrinking common moves only the
    // end of the module.
    [[nodiscard]] std::string common_source() const {
        std::string text = "\t.module common\n\t.area _CODE\n";
        for (std::uint32_t i = 0; i < common.size(); ++i) {
            const auto address = common_first + i;
            const auto [first, last] = labels.equal_range(address);
            for (auto it = first; it != last; ++it) {
                text += it->second + "::\n";
            }
            const auto line = replaced.find(address);
            if (line != replaced.end()) {
                text += line->second + "\n";
                continue;
            }
            char db[24];
            std::snprintf(db, sizeof db, "\t.db 0x%02X\n", static_cast<unsigned>(common[i]));
            text += db;
        }
        return text;
    }

    // Clears the directory first, so that neither a module file nor an output table from an
    // earlier run can influence this one. Each temporary stream closes at the end of its
    // statement, so the sources are complete before the generator starts.
    void write(const fs::path& root) const {
        fs::remove_all(root);
        fs::create_directories(root / "modules");
        std::ofstream(root / "common.s") << common_source();
        for (const auto& [name, source] : modules) {
            std::ofstream(root / "modules" / (name + ".s")) << source;
        }
    }
};

struct GeneratorRun {
    int status = -1;
    std::string errors;
    fs::path out;
};

// Runs the generator from inside the scratch directory with relative source paths, which is why
// its messages can be matched as "modules/mul.s" and "common.s". The directory is left in place
// for the caller to inspect and remove.
GeneratorRun run_generator(const ScratchRuntime& runtime, const std::string& name) {
    // The process id keeps parallel suites (a sanitizer build beside the normal one) apart.
    const fs::path root =
        fs::path{testing::TempDir()} / ("pipeline_" + std::to_string(getpid()) + "_" + name);
    runtime.write(root);
    GeneratorRun run;
    run.out = root / "out" / "runtime_tables.cpp";
    // The order of the redirections matters: stderr is first pointed at the output being captured,
    // then stdout is discarded. The other way round both would be lost.
    const std::string command = std::string{"cd '"} + root.string() +
                                "' && '" TOBZ_RUNTIME_GEN "' --sdas '" TOBZ_SDASZ80
                                "' --sdld '" TOBZ_SDLDZ80
                                "' --common common.s --modules modules --work work --out '" +
                                run.out.string() + "' 2>&1 >/dev/null";
    const auto result = tobz::runtime_gen::run_command(command);
    run.status = result.status;
    run.errors = result.output;
    return run;
}

TEST(PipelineGenerator, AcceptsARuntimeThatFitsTheMapAndWritesItsBytes) {
    ScratchRuntime runtime;
    // Nine bytes in all: 3 for the call, 2 for the jump and 4 of filler. The jump goes to the next
    // instruction, so its displacement is 0 (0x18, 0x00) at any load address.
    runtime.modules["abs"] =
        "\t.area _MODULE\n\t.globl divide\n\tcall divide\n\tjr 1$\n1$:\n" + filler(4);
    const auto run = run_generator(runtime, "good");
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    const auto source = tobz::fileio::whole_file_text(run.out.string());
    // The call into the CommonModule resolves to divide's binding address, 0x0666.
    EXPECT_NE(source.find("module_abs[9] = {\n    0xCD, 0x66, 0x06, 0x18, 0x00,"),
              std::string::npos)
        << source;
    EXPECT_NE(source.find("0xF8, 0xD3, 0x50, 0xC9, 0x00, 0x01, 0x02"), std::string::npos);
    EXPECT_NE(source.find("{module_wait, 3},\n};"), std::string::npos);
    // Two steps up from out/runtime_tables.cpp is the scratch root, so this removes sources, work
    // files and tables together.
    fs::remove_all(run.out.parent_path().parent_path());
}

// Every equate of target/equates.h reaches the sources through target.inc, with its value: the
// CommonModule's first bytes are the low bytes of the equates, in their order.
TEST(PipelineGenerator, SourcesNameTheMachinesFactsThroughTargetInc) {
    ScratchRuntime runtime;
    std::string expected = "common_module_size] = {";
    std::uint32_t address = common_first;
    for (const auto& equate : tobz::target::assembler_equates) {
        const std::string name{equate.name};
        // The include goes only ahead of the first equate. It adds a source line but no byte, so
        // each equate still fills one address.
        runtime.replaced[address] = (address == common_first ? "\t.include \"target.inc\"\n" : "") +
                                    std::string{"\t.db "} + name + " & 0xFF";
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X,", equate.value & 0xFFu);
        // Follows the layout of the generated table, twelve bytes to a line: offsets 0, 12, 24 and
        // so on start a new indented line, the others follow a space.
        expected += ((address - common_first) % 12 == 0 ? "\n    " : " ") + std::string{byte};
        ++address;
    }
    const auto run = run_generator(runtime, "equates");
    ASSERT_EQ(run.status, 0) << run.errors;
    const auto source = tobz::fileio::whole_file_text(run.out.string());
    EXPECT_NE(source.find(expected), std::string::npos) << expected << "\n" << source;
    fs::remove_all(run.out.parent_path().parent_path());
}

// One fault and the complaint it must cause. The breakage is applied to a fresh, valid runtime, so
// cases cannot affect each other.
struct BrokenCase {
    const char* name;
    std::function<void(ScratchRuntime&)> breakage;
    std::vector<std::string> messages;  // each must appear in the generator's errors
};

void PrintTo(const BrokenCase& broken, std::ostream* out) {
    *out << broken.name;
}

class PipelineGeneratorRefuses : public testing::TestWithParam<BrokenCase> {};

// A refusal means exit status 1 exactly, no output file and every expected message. Messages are
// matched as substrings, so a case lists only the telling part.
TEST_P(PipelineGeneratorRefuses, NamingTheFileAndTheFault) {
    ScratchRuntime runtime;
    GetParam().breakage(runtime);
    const auto run = run_generator(runtime, GetParam().name);
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(fs::exists(run.out));
    for (const auto& message : GetParam().messages) {
        EXPECT_NE(run.errors.find(message), std::string::npos)
            << "missing: " << message << "\ngot:\n"
            << run.errors;
    }
    EXPECT_NE(run.errors.find("no tables written"), std::string::npos);
    fs::remove_all(run.out.parent_path().parent_path());
}

// The name also becomes the test's name and part of its directory, so it must be unique and use
// only letters, digits and underscores.
const BrokenCase broken_cases[] = {
    {"module_too_long",
     [](ScratchRuntime& r) { r.modules["mul"] = "\t.area _MODULE\n" + filler(15); },
     {"modules/mul.s: assembles to 15 bytes, target/modules.h gives it 14"}},
    {"module_too_short",
     [](ScratchRuntime& r) { r.modules["beep"] = "\t.area _MODULE\n"; },
     {"modules/beep.s: linked at 0x8000, no bytes at its base"}},
    {"entry_moved",
     [](ScratchRuntime& r) { r.move_label("put_char", 0x03B1); },
     {"common.s: put_char is at 0x03B1, target/memory_map.h binds it to 0x03B0"}},
    {"entry_missing",
     [](ScratchRuntime& r) { r.drop_label("tone"); },
     {"common.s: binding label tone is missing"}},
    {"entry_local",
     [](ScratchRuntime& r) {
         // A single colon keeps the label local to the file. The global one is dropped first, and
         // the replacement supplies the byte at 0x0666, so size and addresses stay right and only
         // the visibility is wrong.
         r.drop_label("divide");
         r.replaced[0x0666] = "divide:\n\t.db 0x00";
     },
     {"common.s: binding label divide is missing; define it as a global (divide::)"}},
    {"model_query_bytes",
     [](ScratchRuntime& r) { r.common[0x037A - common_first] = 0x03; },
     {"common.s: the bytes at 0x0374-0x037A are F8 D3 50 C9 00 01 03"}},
    {"common_too_long",
     [](ScratchRuntime& r) { r.common.push_back(0); },
     {"common.s: the CommonModule runs past 0x0690, up to 0x0691-0x0691 (1 byte)",
      "must be exactly 1425 bytes"}},
    {"common_too_short",
     [](ScratchRuntime& r) { r.common.pop_back(); },
     {"common.s: the CommonModule ends early, no bytes at 0x0690-0x0690 (1 byte)"}},
    {"common_hole",
     [](ScratchRuntime& r) { r.replaced[0x0200] = "\t.ds 1"; },
     {"common.s: hole without bytes at 0x0200-0x0200 (1 byte)"}},
    {"module_not_position_independent",
     [](ScratchRuntime& r) {
         // The load stores the label's absolute address, low byte first, after its opcode: 00 80
         // when linked at 0x8000, 23 91 at 0x9123. Offset 1 is therefore the first byte that
         // differs.
         r.modules["array"] = "\t.area _MODULE\n1$:\tld hl,#1$\n" + filler(6);
     },
     {"modules/array.s: not position-independent: linked at 0x8000 and 0x9123 its byte at "
      "offset 1 is 00 and 23"}},
    {"module_outside_its_area",
     [](ScratchRuntime& r) {
         r.modules["peek"] = "\t.area _MODULE\n" + filler(3) + "\t.area _DATA\n\t.db 1\n";
     },
     {"modules/peek.s: area _DATA holds 1 bytes"}},
    {"module_with_a_hole",
     [](ScratchRuntime& r) {
         // The fillers take 0x8000-0x8001, .ds skips 0x8002 without emitting a byte, and the last
         // filler lands at 0x8003, cut off from the block.
         r.modules["chr"] = "\t.area _MODULE\n" + filler(2) + "\t.ds 1\n" + filler(1);
     },
     {"modules/chr.s: linked at 0x8000, bytes outside its block at 0x8003-0x8003"}},
    {"assembler_error",
     [](ScratchRuntime& r) { r.modules["sgn"] = "\t.area _MODULE\n\tld q,#1\n" + filler(9); },
     {"modules/sgn.s: sdasz80 exited with status"}},
    {"undeclared_symbol",
     [](ScratchRuntime& r) { r.modules["poke"] = "\t.area _MODULE\n\tjp put_colum\n"; },
     {"modules/poke.s: sdasz80 exited with status", "<u> undefined symbol"}},
    {"undefined_global",
     [](ScratchRuntime& r) {
         // Declaring the symbol with .globl makes the assembler leave it to the linker, so here
         // the linker reports it; without the declaration, as in the case before, the assembler
         // already fails.
         r.modules["poke"] = "\t.area _MODULE\n\t.globl put_colum\n\tjp put_colum\n";
     },
     {"modules/poke.s: sdldz80 exited with status", "Undefined Global 'put_colum'"}},
    {"stray_module_file",
     [](ScratchRuntime& r) { r.modules["sqr"] = "\t.area _MODULE\n\tret\n"; },
     {"modules/sqr.s: is not a module of target/modules.h"}},
    {"module_file_missing",
     [](ScratchRuntime& r) { r.modules.erase("rnd"); },
     {"modules/rnd.s: missing"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, PipelineGeneratorRefuses, testing::ValuesIn(broken_cases),
                         [](const auto& param_info) { return std::string{param_info.param.name}; });

}  // namespace
