// SPDX-License-Identifier: GPL-2.0-or-later
// Runs sdasz80 and sdldz80. Both are silent on success, so any text they print is a diagnostic
// and counts as a failure: a warning in the runtime is a build error.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/tools/memory_image.h"
#include "runtime/tools/symbol_file.h"

namespace tobz::runtime_gen {

struct Toolchain {
    std::filesystem::path assembler;  // sdasz80
    std::filesystem::path linker;     // sdldz80
    std::filesystem::path includes;   // searched by .include after the source's own folder
};

struct AreaBase {
    std::string area;
    std::uint32_t address;
};

struct LinkOutput {
    MemoryImage image;
    SymbolMap symbols;
    std::string error;  // empty on success; otherwise the tool's own words
};

struct CommandResult {
    int status = -1;  // the exit status; -1 when the command could not run or did not exit
    std::string output;
};

// Runs a shell command and collects what it writes to standard output.
CommandResult run_command(const std::string& command);

// Assembles source into object (a .rel); returns the diagnostic text, empty on success.
std::string assemble(const Toolchain& tools, const std::filesystem::path& source,
                     const std::filesystem::path& object);

// Links the objects into output_stem.ihx / .noi with the given area bases and reads both back.
LinkOutput link(const Toolchain& tools, const std::vector<std::filesystem::path>& objects,
                const std::vector<AreaBase>& bases, const std::filesystem::path& output_stem);

}  // namespace tobz::runtime_gen
