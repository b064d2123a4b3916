// SPDX-License-Identifier: GPL-2.0-or-later
// The tobz-test command as a function, so that tests run it in-process: finds the programs,
// tests them in parallel, reports in input order.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tobz::runner {

enum RunnerStatus : int {
    runner_passed = 0,  // every program passed
    runner_failed = 1,  // at least one failed or could not run
    runner_usage = 2,   // a bad command line, a path that is no program, a report not written
};

int run_tests(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
std::string help_text();

}  // namespace tobz::runner
