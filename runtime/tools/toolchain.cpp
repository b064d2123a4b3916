// SPDX-License-Identifier: GPL-2.0-or-later
#include "runtime/tools/toolchain.h"

#include <sys/wait.h>

#include <cstdio>

#include "fileio/hex_text.h"
#include "fileio/whole_file.h"

namespace tobz::runtime_gen {

namespace {

// Runs the assembler and the linker through the shell and reduces their outcome to one error text,
// empty on success. assemble and link delete old output, build a command from quoted paths, run it
// with run_tool and judge it with diagnostic; link then parses the new files. The deletion must
// come first, or a file left by an earlier run could pass for a fresh result.
std::string quoted(const std::filesystem::path& path) {
    std::string result = "'";
    for (const char c : path.string()) {
        // Nothing can be escaped inside single quotes, so the quoting is closed, an escaped quote
        // added and the quoting reopened: it's becomes 'it'\''s'.
        if (c == '\'') {
            result += "'\\''";
        } else {
            result += c;
        }
    }
    return result + "'";
}

// The tools' diagnostics go to either stream; both count.
CommandResult run_tool(const std::string& command) {
    return run_command(command + " 2>&1");
}

std::string diagnostic(const CommandResult& run, const std::string& tool) {
    if (run.status == 0 && run.output.empty()) {
        return {};
    }
    std::string text = tool + " exited with status " + std::to_string(run.status);
    if (!run.output.empty()) {
        const auto first = run.output.find_first_not_of("\n");
        const auto last = run.output.find_last_not_of("\n");
        // Output of newlines alone adds nothing, but the status line still makes the text
        // non-empty and thus a failure.
        if (first != std::string::npos) {
            text += ":\n" + run.output.substr(first, last - first + 1);
        }
    }
    return text;
}

std::filesystem::path with_suffix(std::filesystem::path stem, const char* suffix) {
    // Appends and does not replace, so a dot in the stem survives: mod.a becomes mod.a.ihx.
    stem += suffix;
    return stem;
}

}  // namespace

CommandResult run_command(const std::string& command) {
    CommandResult result;
    FILE* pipe = popen(command.c_str(), "r");
    // status keeps its initial -1, which diagnostic treats as a failure. A program the shell
    // cannot find does not end up here; it gives the shell's own exit status.
    if (pipe == nullptr) {
        result.output = "cannot run: " + command;
        return result;
    }
    char buffer[512];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.output.append(buffer, count);
    }
    const int raw = pclose(pipe);
    // pclose returns a wait status, not the exit code, so it has to be unpacked; an end by signal
    // becomes -1.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

std::string assemble(const Toolchain& tools, const std::filesystem::path& source,
                     const std::filesystem::path& object) {
    std::error_code ignored;
    // With an error_code argument remove does not throw, and a file that is not there is no
    // obstacle.
    std::filesystem::remove(object, ignored);
    // No -g: a symbol that is neither defined nor declared .globl is an assembly error.
    std::string command = quoted(tools.assembler) + " -plosw";
    if (!tools.includes.empty()) command += " -I" + quoted(tools.includes);
    const auto run = run_tool(command + " " + quoted(object) + " " + quoted(source));
    auto text = diagnostic(run, "sdasz80");
    // A silent run with status 0 is not taken as proof that the object was written.
    if (text.empty() && !std::filesystem::exists(object)) {
        text = "sdasz80 wrote no object file";
    }
    return text;
}

LinkOutput link(const Toolchain& tools, const std::vector<std::filesystem::path>& objects,
                const std::vector<AreaBase>& bases, const std::filesystem::path& output_stem) {
    LinkOutput result;
    const auto hex_path = with_suffix(output_stem, ".ihx");
    const auto noi_path = with_suffix(output_stem, ".noi");
    std::error_code ignored;
    std::filesystem::remove(hex_path, ignored);
    std::filesystem::remove(noi_path, ignored);

    std::string command = quoted(tools.linker) + " -n -m -w -j -i";
    for (const auto& base : bases) {
        command.append(" -b ").append(base.area).append("=").append(
            fileio::hex_number(base.address, 4));
    }
    // The output path must precede the objects, since the linker takes the first file name as the
    // one to write.
    command.append(" ").append(quoted(hex_path));
    for (const auto& object : objects) {
        command.append(" ").append(quoted(object));
    }
    result.error = diagnostic(run_tool(command), "sdldz80");
    if (!result.error.empty()) {
        return result;
    }
    auto hex = parse_intel_hex(fileio::whole_file_text(hex_path.string()));
    // Overlapping areas surface here even when the linker itself was silent; image and symbols
    // then stay empty.
    if (!hex.error.empty()) {
        result.error = hex_path.string() + ": " + hex.error;
        return result;
    }
    result.image = hex.image;
    result.symbols = parse_noice_symbols(fileio::whole_file_text(noi_path.string()));
    return result;
}

}  // namespace tobz::runtime_gen
