// SPDX-License-Identifier: GPL-2.0-or-later
// What tobz-sim checks once the program has stopped: the assertions of --expect and
// --expect-file, and the program's own verdict of --exit-from.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/input_error.h"
#include "sim/state/forms.h"

namespace tobz::sim::state {

struct Checks {
    std::vector<Assertion> assertions;
    std::optional<char> exit_from;  // the variable whose final value is the verdict
    bool any() const { return !assertions.empty() || exit_from.has_value(); }
    // With an end= assertion the way the run ended is one of the checks, not a status of its own.
    bool names_end() const;
};

// One assertion a line; blank lines and everything from # on are skipped.
bool parse_expect_file(std::string_view text, std::vector<Assertion>& assertions,
                       fileio::InputError& error);

// Runs the checks and returns the exit status: `status` as the run left it, exit_mismatch when
// an assertion fails, exit_verdict when the --exit-from variable is not 0 (both only when the
// status was exit_ended; a run that did not return keeps its own). Each failure is one line on
// err, `prefix` first; then one line with `where`, the source line where the run ended.
int apply_checks(const Checks& checks, const FinalState& state, int status, std::string_view where,
                 std::string_view prefix, std::ostream& err);

}  // namespace tobz::sim::state
