// SPDX-License-Identifier: GPL-2.0-or-later
// The compiler as a library: one call compiles one source, in memory or to files.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "codegen/runtime_image.h"

namespace tobz {

struct CompileOutcome {
    int status;                       // process exit status: 0 success, 1 failure
    std::vector<std::uint8_t> image;  // bytes from 0x0100 up to the image cursor (empty on failure)
    std::string listing;              // the .asm text as written (complete up to an error)
    std::string out, err;             // what would go to standard output / standard error
};

// Compiles without touching the file system; messages name source_path as the command line would.
CompileOutcome compile_text(std::string_view source, std::string_view source_path = "prog.bas");

// The same, against another runtime (tests use a fake one before the real runtime exists).
CompileOutcome compile_text(std::string_view source, std::string_view source_path,
                            const RuntimeImage& runtime);

// The whole command: argument check, files, messages; returns the process exit status.
int run_tobz(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// The same, with the messages appended to out and err. Only one of them is ever written to, so
// printing err before out shows what the streams would.
int run_tobz(int argc, const char* const* argv, std::string& out, std::string& err);

}  // namespace tobz
