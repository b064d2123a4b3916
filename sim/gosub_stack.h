// SPDX-License-Identifier: GPL-2.0-or-later
// The pending GOSUBs read off the machine's stack: every word between SP and the stack the system
// called the program with that is the return address of a CALL in the user's code. At the start
// of a line the stack holds nothing else; inside one, an expression's operands are passed over as
// long as they do not look like a return address.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/machine.h"
#include "sim/source_map.h"

namespace tobz::sim {

struct GosubFrame {
    std::uint16_t call = 0;       // the CALL instruction
    std::uint16_t target = 0;     // the subroutine it called
    std::uint16_t return_to = 0;  // where its RETURN comes back to
    std::uint16_t slot = 0;       // the stack address holding return_to
};

// Innermost first. With a map, a CALL counts when it lies in a line and calls one of the labels;
// without, when both lie between the user code's start and the stack floor.
std::vector<GosubFrame> gosub_frames(const Machine& m, const SourceMap* map);

// "line 12" with a map that places the address, else "0x0712".
std::string code_place(std::uint16_t address, const SourceMap* map);

// The two lines of a stack fault (without the program name in front): where it ran into the
// program and what the stack held, e.g.
//   prog.ihx: the stack ran into the program at line 2: a GOSUB without RETURN?
//   GOSUB depth 21845; the outermost calls at lines 1, 2, 2
std::vector<std::string> stack_fault_lines(const Machine& m, const RunResult& r,
                                           const SourceMap* map, const std::string& image);

}  // namespace tobz::sim
