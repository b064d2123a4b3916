// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/debug/entry.h"

#include <ostream>

#include "sim/cli.h"
#include "sim/debug/terminal.h"
#ifdef TOBZ_HAVE_DAP
#include "sim/debug/dap.h"
#endif
#include "sim/options.h"

namespace tobz::sim::debug {

// Chooses who handles the command line. Bad arguments and a help request go to run_command, which
// gets the unparsed arguments. Otherwise debug is tested before dap, so it wins when both are set,
// and a plain run falls through to run_command.
int run_tobz_sim(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                 std::ostream& err, const live::Faces& faces) {
    Options o;
    std::string error;
    if (!parse_args(args, o, error) || o.help) return run_command(args, out, err, faces);
    if (o.debug) return run_terminal(o, in, out, err);
    if (o.dap) {
#ifdef TOBZ_HAVE_DAP
        return run_dap();
#else
        err << "tobz-sim: --dap is not built in: nlohmann-json was missing when it was built\n";
        return exit_usage;
#endif
    }
    return run_command(args, out, err, faces);
}

}  // namespace tobz::sim::debug
