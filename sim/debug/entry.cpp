// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/debug/entry.h"

#include <ostream>

#include "sim/cli.h"
#include "sim/debug/terminal.h"
#include "sim/options.h"

namespace tobz::sim::debug {

int run_tobz_sim(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                 std::ostream& err) {
    Options o;
    std::string error;
    if (!parse_args(args, o, error) || o.help) return run_command(args, out, err);
    if (o.debug) return run_terminal(o, in, out, err);
    return run_command(args, out, err);
}

}  // namespace tobz::sim::debug
