// SPDX-License-Identifier: GPL-2.0-or-later
// Runs a command as a child process and times it from the outside, as a user at the shell would.
#pragma once

#include <string>
#include <vector>

namespace tobz::bench {

struct ProcessRun {
    int status = -1;         // exit status, or -1 when it did not exit normally
    double seconds = 0;      // wall time from spawn to reaped
    double cpu_seconds = 0;  // user + system time of the child: steadier on a busy machine
};

// stdout_path: where the child's standard output goes ("/dev/null" to drop it); standard error
// goes to stderr_path.
ProcessRun run_process(const std::vector<std::string>& argv, const std::string& stdout_path,
                       const std::string& stderr_path = "/dev/null");

}  // namespace tobz::bench
