// SPDX-License-Identifier: GPL-2.0-or-later
// Finds the BASIC programs in a Markdown text: every fenced block whose info string is "basic".
// A program that shows an error is followed (after blank lines only) by a "text" block whose
// first line starts with a file name ending in ".bas" and a ":": the compiler's messages for that
// program, compiled under that name, byte for byte. Any other "text" block right after a program
// shows the display at its end: the first line of the block is the first display line, the second
// the second; a display line that the block leaves out is blank. A "keys" block between the two
// is the key script (docs/simulator.md) that the program is run with.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tobz::docs {

struct BasicBlock {
    int line;                                     // line of the opening fence, counted from 1
    std::string source;                           // the block's lines, each ending in a newline
    std::string path = "prog.bas";                // the name it is compiled under
    std::optional<std::string> expected_err;      // the messages shown after it, if any
    std::optional<std::string> expected_display;  // or the display it ends with
    std::string keys;                             // the key script for that run, if any
};

std::vector<BasicBlock> basic_blocks(std::string_view markdown);

struct FencedBlock {
    int line;          // line of the opening fence, counted from 1
    std::string info;  // what follows the opening ```
    std::string body;  // the block's lines, each ending in a newline
};

// Every fenced block of the text, in order.
std::vector<FencedBlock> fenced_blocks(std::string_view markdown);

}  // namespace tobz::docs
