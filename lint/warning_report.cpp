// SPDX-License-Identifier: GPL-2.0-or-later
#include "lint/warning_report.h"

#include <algorithm>

#include "driver/source_lines.h"

namespace tobz::lint {

namespace {

// Takes a decimal number and the colon after it off the front of text: "12:5:message" gives 12 and
// leaves "5:message". On false, text is as it was, but value may already hold the digits read.
bool read_number(std::string_view& text, int& value) {
    std::size_t n = 0;
    value = 0;
    // Nine digits keep value at 999999999 or less, which fits a 32-bit int. A tenth digit then
    // stands where the colon must be, so the number is refused instead of overflowing.
    while (n < text.size() && n < 9 && text[n] >= '0' && text[n] <= '9') {
        value = value * 10 + (text[n] - '0');
        ++n;
    }
    if (n == 0 || n >= text.size() || text[n] != ':') return false;
    text.remove_prefix(n + 1);
    return true;
}

// Without a newline, find returns npos and substr takes the whole text.
std::string first_line(std::string_view text) {
    return std::string(text.substr(0, text.find('\n')));
}

std::string label_text(char sigil, char name) {
    return std::string{sigil, name};
}

}  // namespace

// The path must be matched in full and be followed by a colon. The size test comes first, so that
// err[path.size()] is a valid index.
std::optional<CompilerError> parse_compiler_error(std::string_view err, std::string_view path) {
    if (err.size() <= path.size() || err.substr(0, path.size()) != path || err[path.size()] != ':')
        return std::nullopt;
    std::string_view rest = err.substr(path.size() + 1);
    CompilerError error;
    // The numbers are read from a second view, because a first number without a second would
    // already have been cut off; rest stays whole for the forms tried below.
    std::string_view numbers = rest;
    Site site;
    if (read_number(numbers, site.line) && read_number(numbers, site.column)) {
        error.site = site;
        error.message = first_line(numbers);
        return error;
    }
    // The two characters before the colon are the sigil and the name: "#A:unknown label" fills
    // label with '#' and 'A'.
    if (rest.size() > 3 && rest[2] == ':' && first_line(rest.substr(3)) == "unknown label") {
        error.label[0] = rest[0];
        error.label[1] = rest[1];
        error.message = "unknown label";
        return error;
    }
    // Any other message about the path keeps its text alone. The site stays empty and label[0]
    // stays 0, which is how the callers recognise an error without a place.
    error.message = first_line(rest);
    return error;
}

// Counts lines from the start on each call, so the cost grows with n. A number below 1 or past the
// last line gives an empty view.
std::string_view source_line(std::string_view source, int n) {
    SourceLines lines(source);
    std::string_view line;
    for (int i = 1; lines.next(line); ++i) {
        if (i == n) return without_newline(up_to_nul(line));
    }
    return {};
}

std::string format_message(std::string_view path, std::string_view source, Site site,
                           std::string_view kind, std::string_view text, bool show_line) {
    std::string out(path);
    out += ':' + std::to_string(site.line) + ':' + std::to_string(site.column) + ": ";
    out += kind;
    out += ": ";
    out += text;
    out += '\n';
    if (!show_line) return out;
    out += source_line(source, site.line);
    out += '\n';
    // Column 5 puts four blanks before the caret. Column 0 needs the test, since -1 cast to size_t
    // would ask for a huge run of blanks.
    out.append(static_cast<std::size_t>(site.column > 1 ? site.column - 1 : 0), ' ');
    out += "^\n";
    return out;
}

std::vector<Note> error_notes(const SourceFacts& facts, const CompilerError& error) {
    std::vector<Note> notes;
    // Without a site only an unknown label can be explained, and each of its uses gets a note of
    // its own.
    if (!error.site) {
        if (error.message != "unknown label") return notes;
        for (const LabelSite& use : facts.uses) {
            if (use.sigil != error.label[0] || use.name != error.label[1]) continue;
            notes.push_back(
                {use.site,
                 label_text(use.sigil, use.name) + " is used here, and no line defines it; write " +
                     label_text(use.sigil, use.name) + " at the start of the line to jump to",
                 true});
        }
        return notes;
    }
    const Site at = *error.site;
    // A stop at exactly the error's line and column explains it best, so it is looked for before
    // the message texts are compared, and it ends the search.
    const auto stop = std::find_if(facts.stops.begin(), facts.stops.end(),
                                   [&](const Stop& s) { return s.site == at; });
    if (stop != facts.stops.end()) {
        std::string text = stop->expected;
        if (!stop->habit.empty()) text += "; " + stop->habit;
        notes.push_back({at, text, false});
        return notes;
    }
    if (error.message == "duplicate label") {
        // The label just before the caret; its first definition is the one that stands.
        const LabelSite* twice = nullptr;
        // The loop runs on after a match, so the last definition listed before the caret on that
        // line wins: with labels at columns 1 and 8 and the caret at column 10, it is the one at
        // column 8.
        for (const LabelSite& d : facts.definitions) {
            if (d.site.line == at.line && d.site.column < at.column) twice = &d;
        }
        if (twice == nullptr) return notes;
        // Takes the first listed definition with the same sigil and name, then stops, so that
        // later duplicates add no notes.
        for (const LabelSite& d : facts.definitions) {
            if (d.sigil != twice->sigil || d.name != twice->name) continue;
            notes.push_back({d.site,
                             label_text(d.sigil, d.name) +
                                 " is first defined here; a label marks one place only",
                             true});
            break;
        }
        return notes;
    }
    if (error.message == "line too long") {
        notes.push_back({at, "a line holds at most 255 characters; split it into lines", false});
    } else if (error.message == "program too large") {
        notes.push_back({at,
                         "the image may fill 0x0100-0x790C, 30733 bytes with the runtime; this "
                         "statement does not fit",
                         false});
    }
    return notes;
}

// True also when there is no error or the error has no site, as there is no place to compare.
bool stops_where_the_compiler_stops(const SourceFacts& facts, std::string_view compiler_err,
                                    std::string_view path) {
    const std::optional<CompilerError> error = parse_compiler_error(compiler_err, path);
    if (!error || !error->site) return true;
    static constexpr std::string_view beyond_the_reader[] = {
        "duplicate label", "line too long", "program too large", "too many symbols"};
    for (std::string_view message : beyond_the_reader) {
        if (error->message == message) return true;
    }
    return std::any_of(facts.stops.begin(), facts.stops.end(),
                       [&](const Stop& stop) { return stop.site == *error->site; });
}

std::string warning_report(std::string_view source, std::string_view path, const SourceFacts& facts,
                           std::uint32_t disabled_kinds, std::string_view compiler_err) {
    const std::optional<CompilerError> error = parse_compiler_error(compiler_err, path);
    // 0 means no limit, which cannot clash with a real line because lines count from 1.
    const int last_line = error && error->site ? error->site->line : 0;
    std::string out;
    for (const Warning& warning : active_warnings(facts, disabled_kinds)) {
        // Leaving the loop here, instead of skipping one warning, relies on the warnings coming in
        // line order. Warnings on the error's own line are still shown.
        if (last_line != 0 && warning.site.line > last_line) break;
        // A program that does not compile yet is unfinished: its labels may wait for their jumps.
        if (error && warning.kind == WarningKind::unused_label) continue;
        out += format_message(path, source, warning.site, "warning", warning.message);
    }
    out += compiler_err;
    if (!error) return out;
    for (const Note& note : error_notes(facts, *error))
        out += format_message(path, source, note.site, "note", note.text, note.show_line);
    return out;
}

}  // namespace tobz::lint
