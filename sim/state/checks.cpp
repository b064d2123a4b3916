// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/state/checks.h"

#include <algorithm>
#include <ostream>

#include "fileio/text_lines.h"
#include "sim/cli.h"

namespace tobz::sim::state {

// Reads assertions from text and judges a stopped program by them. parse_expect_file() strips
// comments line by line and leaves the syntax to parse_assertion(); apply_checks() later runs the
// resulting list against the final state, writes the failures to err and settles the exit status.
bool Checks::names_end() const {
    return std::any_of(assertions.begin(), assertions.end(),
                       [](const Assertion& a) { return a.reading.subject == Subject::end; });
}

bool parse_expect_file(std::string_view text, std::vector<Assertion>& assertions,
                       fileio::InputError& error) {
    std::string_view line;
    int number = 0;
    while (fileio::next_line(text, line)) {
        ++number;
        // A # inside a quoted text belongs to the text.
        bool quoted = false;
        std::size_t end = 0;
        for (; end < line.size(); ++end) {
            if (line[end] == '\\' && quoted)
                ++end;
            else if (line[end] == '"')
                quoted = !quoted;
            else if (line[end] == '#' && !quoted)
                break;
        }
        // A backslash as the last character inside quotes pushes end one past the line, hence the
        // min.
        line = line.substr(0, std::min(end, line.size()));
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        Assertion a;
        std::string message;
        if (!parse_assertion(line, a, message)) {
            error = {number, message};
            return false;
        }
        // Added to what the caller already has; on a later error the assertions read so far stay
        // in the list.
        assertions.push_back(std::move(a));
    }
    return true;
}

int apply_checks(const Checks& checks, const FinalState& state, int status, std::string_view where,
                 std::string_view prefix, std::ostream& err) {
    bool failed = false;
    for (const auto& a : checks.assertions) {
        const Verdict v = check(a, state);
        // No early return, so one run reports every assertion that fails.
        if (v.holds) continue;
        err << prefix << "expected " << a.written << ", found " << v.found << "\n";
        failed = true;
    }
    // Set before the verdict is looked at, so a failed assertion outranks a nonzero --exit-from
    // variable.
    if (failed && status == exit_ended) status = exit_mismatch;
    if (checks.exit_from && state.result.reason == StopReason::returned) {
        Reading r;
        r.variable = *checks.exit_from;
        const std::string found = show(r, state);
        // Compares with the text show() gives for a variable, such as "A=0".
        if (found != std::string(1, r.variable) + "=0") {
            err << prefix << "--exit-from " << r.variable << ": the program ended with " << found
                << "\n";
            failed = true;
            if (status == exit_ended) status = exit_verdict;
        }
    }
    if (failed) err << prefix << "source line where the run ended: " << where << "\n";
    return status;
}

}  // namespace tobz::sim::state
