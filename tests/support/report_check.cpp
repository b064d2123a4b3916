// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/report_check.h"

#include <cstdlib>

namespace tobz::harness {

namespace {

// Judges one compiler run from outside by its exit status, its two output streams and the source
// path. The checks run in order and the first that fails gives the returned text; an empty string
// means that none did. Status 0 and status 1 take separate paths. The failing path works on the
// report from both ends: header line first, then the caret line, then what lies between them. The
// message table and the two predicates serve the header check.
constexpr std::string_view messages[] = {
    "syntax error",    "wrong hex data", "wrong string",  "wrong variable",    "wrong constant",
    "duplicate label", "unknown label",  "line too long", "program too large",
};

bool is_message(std::string_view m) {
    for (auto k : messages) {
        if (m == k) return true;
    }
    return false;
}

// Empty text is no number, so a header such as "::syntax error" fails on its line and column.
bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

std::string check_outcome_shape(int status, std::string_view out, std::string_view err,
                                std::string_view path) {
    if (status == 0) {
        if (!err.empty()) return "status 0 with text on standard error";
        std::string prefix = "Completed. ";
        if (out.substr(0, prefix.size()) != prefix) return "status 0 without the completion line";
        // The first newline has to be the last character. Text without a newline fails too,
        // because find then gives npos.
        if (out.find('\n') != out.size() - 1) return "standard output holds more than one line";
        // "Completed. PATH 0100-xxxx"
        std::string_view tail = out.substr(out.size() - 11);
        // The tail is a blank, "0100-", four characters and the newline, 11 in all. The prefix
        // alone has 11 characters, so substr cannot start before the text.
        if (tail.substr(0, 6) != " 0100-") return "completion line without its address range";
        return {};
    }
    if (status != 1) return "status " + std::to_string(status);
    if (!out.empty()) return "a failure with text on standard output";
    if (err.empty()) return "a failure without a report";
    std::string head = std::string(path) + ":";
    if (err.substr(0, head.size()) != head) return "report does not start with the source path";
    std::string_view rest = err.substr(head.size());
    std::size_t eol = rest.find('\n');
    if (eol == std::string_view::npos) return "report header without newline";
    std::string_view header = rest.substr(0, eol);
    // Unknown label: "PATH:XY:unknown label", the whole report.
    if (header.size() == 2 + 1 + 13 && header.substr(2) == ":unknown label") {
        // eol + 1 is the length of the header with its newline; this form has no source line and
        // no caret.
        if (rest.size() != eol + 1) return "text after the unknown-label report";
        return {};
    }
    std::size_t c1 = header.find(':');
    // A missing first colon is passed on as npos, since npos + 1 would wrap to 0 and search from
    // the start.
    std::size_t c2 = c1 == std::string_view::npos ? c1 : header.find(':', c1 + 1);
    if (c2 == std::string_view::npos) return "report header is not LINE:COLUMN:MESSAGE";
    std::string_view line = header.substr(0, c1), column = header.substr(c1 + 1, c2 - c1 - 1);
    if (!all_digits(line) || !all_digits(column)) return "line or column is not a number";
    if (!is_message(header.substr(c2 + 1))) return "unknown message: " + std::string(header);
    // A number too large for long comes back as LONG_MAX and fails the range test.
    long col = std::strtol(std::string(column).c_str(), nullptr, 10);
    if (col < 1 || col > 256) return "column out of range";
    // The last line is the caret: column - 1 blanks (at least one), then "^".
    std::string caret(static_cast<std::size_t>(col > 1 ? col - 1 : 1), ' ');
    caret += "^\n";
    // Columns 1 and 2 both want one blank before the "^"; column 9 wants eight.
    if (err.size() < caret.size() || err.substr(err.size() - caret.size()) != caret)
        return "caret line does not point at column " + std::string(column);
    // Between header and caret: the source line as read, with no other report inside it.
    std::string_view middle = rest.substr(eol + 1, rest.size() - eol - 1 - caret.size());
    if (middle.find("\n" + head) != std::string_view::npos) return "more than one report";
    return {};
}

}  // namespace tobz::harness
