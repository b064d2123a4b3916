// SPDX-License-Identifier: GPL-2.0-or-later
// tobz-sim --debug: a command line in the style of gdb over the debugging core. Commands come one
// a line from `in`; at a terminal through libedit (history, line editing) where it was found at
// configure time. Every stop prints the file:line and the line's text, then what changed.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tobz::sim {
struct Options;
}

namespace tobz::sim::debug {

// Returns the exit status: 0 after quit or the end of the commands, else the status of the
// inputs that could not be read.
int run_terminal(const Options& o, std::istream& in, std::ostream& out, std::ostream& err);

// The command table's help, as `help` prints it.
std::string terminal_help();

}  // namespace tobz::sim::debug
