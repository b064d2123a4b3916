// SPDX-License-Identifier: GPL-2.0-or-later
// The tobz-sim command as a function, so tests can run it in-process.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "sim/hex.h"
#include "sim/keys.h"
#include "sim/machine.h"
#include "sim/source_map.h"

namespace tobz::sim {

struct Options;

enum ExitStatus : int {
    exit_ended = 0,      // the program returned to the system
    exit_usage = 1,      // bad command line
    exit_bad_input = 2,  // an input file is unreadable or malformed
    exit_limit = 3,      // the T-state limit ran out
    exit_fault = 4,      // HALT, the ROM window, an unknown ROM entry, the stack in the program
    exit_mismatch = 5,   // --expect-screen differs, or an --expect assertion fails
    exit_key_wait = 6,   // the program waits for a key and the script has no press left
    exit_verdict = 7,    // the --exit-from variable ended other than 0
    exit_quit = 8,       // live mode: the person quit before the program ended
};

struct ExitStatusRow {
    ExitStatus status;
    std::string_view brief;  // as --help names it
};

// Every status the command returns; --help lists them and docs/simulator.md is checked against
// them.
inline constexpr ExitStatusRow exit_status_rows[] = {
    {exit_ended, "the program ended"},
    {exit_usage, "usage"},
    {exit_bad_input, "unreadable or malformed input"},
    {exit_limit, "T-state limit"},
    {exit_fault, "machine fault"},
    {exit_mismatch, "--expect-screen or --expect mismatch"},
    {exit_key_wait, "waiting for a key the script never presses"},
    {exit_verdict, "the --exit-from variable is not 0"},
    {exit_quit, "quit from live mode"},
};

namespace live {
struct Faces;
}

int run_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// The same with the faces and outputs of this build (the window, sound, GIF), which main hands in.
int run_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const live::Faces& faces);
// What a run is made of, read as the command reads it; the debugger's faces share it.
struct RunInputs {
    HexImage image;
    SourceMap map;
    bool have_map = false;
    KeyScript keys;
};
// Returns exit_ended, or the status once the message is written to err.
int read_inputs(const Options& o, RunInputs& inputs, std::ostream& err);
MachineConfig machine_config(const Options& o);
// How a run ended, as the command's message and the "end:" line of --summary say it ("T-state
// limit reached at 0x0700"), and the exit status a run that stopped so gives.
std::string how_it_ended(const Machine& m, const RunResult& r);
int status_of(StopReason reason);
std::string help_text();

}  // namespace tobz::sim
