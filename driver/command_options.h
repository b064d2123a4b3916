// SPDX-License-Identifier: GPL-2.0-or-later
// The options of tobz: only arguments before the source path that are known options count, "--"
// ends them, and whatever follows the source path is ignored, as it always was.
#pragma once

#include <cstdint>
#include <string>

namespace tobz {

struct CommandOptions {
    bool warn = false;                    // --warn or --warn=no-KIND,...
    std::uint32_t disabled_warnings = 0;  // bits of lint::WarningKind
    int source_index = 1;                 // argv index of the source path (argc when there is none)
    std::string error;                    // the message for a bad option, with its newline
};

CommandOptions parse_command_options(int argc, const char* const* argv);

}  // namespace tobz
