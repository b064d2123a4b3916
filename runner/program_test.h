// SPDX-License-Identifier: GPL-2.0-or-later
// One program tested as a user would: compiled like `tobz NAME.bas` (the same files beside it),
// run like `tobz-sim` with its companions NAME.keys and NAME.expect, its final display compared
// with NAME.screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/coverage.h"

namespace tobz::runner {

enum class Outcome { passed, failed, error };  // failed: a check said no; error: it could not run

struct ProgramResult {
    std::string path;  // as given or found
    Outcome outcome = Outcome::passed;
    std::string kind;                  // what went wrong: assertion, screen, verdict, compile, ...
    std::string summary;               // the first difference, one line
    std::vector<std::string> details;  // what follows it: messages, carets, two pictures
    double seconds = 0;                // wall-clock time of compiling and running
    std::vector<sim::CoverageRecord> coverage;
};

struct TestSettings {
    std::string companions;     // a folder searched before the program's own; empty: none
    std::uint64_t limit = 0;    // T-states per run; 0: tobz-sim's default
    std::string coverage_file;  // where this run writes its LCOV; empty: no coverage
};

ProgramResult test_program(const std::string& path, const TestSettings& settings);

}  // namespace tobz::runner
