// SPDX-License-Identifier: GPL-2.0-or-later
// The tobz-sim command as a function, so tests can run it in-process.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tobz::sim {

enum ExitStatus : int {
    exit_ended = 0,      // the program returned to the system
    exit_usage = 1,      // bad command line
    exit_bad_input = 2,  // an input file is unreadable or malformed
    exit_limit = 3,      // the T-state limit ran out
    exit_fault = 4,      // HALT, execution in the ROM window, an unknown ROM entry
    exit_mismatch = 5,   // --expect-screen differs
    exit_key_wait = 6,   // the program waits for a key and the script has no press left
    exit_quit = 7,       // live mode: the person quit before the program ended
};

inline constexpr unsigned long long default_cli_limit = 1'000'000'000;

namespace live {
struct Faces;
}

int run_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// The same with the faces and outputs of this build (the window, sound, GIF), which main hands in.
int run_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const live::Faces& faces);
std::string help_text();

}  // namespace tobz::sim
