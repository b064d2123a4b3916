// SPDX-License-Identifier: GPL-2.0-or-later
// Result codes of the compiler: every recogniser and compiler function returns an int that is
// >= 0 on success or a CompileError on failure; the first failure travels up unchanged. What a
// success means depends on the function: a recogniser gives the length it read or the value it
// scanned, a compiler function one of the CompileResult values.
#pragma once

#include <string_view>

namespace tobz {

enum CompileError : int {
    syntax_error = -1,
    wrong_hex_data = -2,
    wrong_string = -3,
    wrong_variable = -4,
    wrong_constant = -5,
    duplicate_label = -6,
    unknown_label = -7,
    line_too_long = -8,      // a source line of more than max_line_length characters
    program_too_large = -9,  // the image would reach the system byte 0x790D
    too_many_symbols =
        -10,  // symbol table or fixup pool full (sized so no valid program gets here)
};

// The meanings of a compiler function's non-negative result.
enum CompileResult : int {
    compiled = 0,            // done; the next construct follows
    end_marker_reached = 1,  // "." ends the program: the rest of the source is only listed
    not_this_kind = 2,       // the kind of statement tried is not at the cursor; try the next
};

// The message the driver prints for a code; "" for a code that is none of the above.
std::string_view error_message(int code);

}  // namespace tobz
