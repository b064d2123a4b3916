// SPDX-License-Identifier: GPL-2.0-or-later
// The whole tobz-sim command: a run as sim/cli.h makes it, or one of the debugger's faces.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tobz::sim::live {
struct Faces;
}

namespace tobz::sim::debug {

int run_tobz_sim(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                 std::ostream& err, const live::Faces& faces);

}  // namespace tobz::sim::debug
