// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/state/forms.h"

#include <algorithm>
#include <cctype>

#include "fileio/hex_text.h"
#include "sim/keys.h"
#include "sim/state/display_text.h"
#include "target/memory_map.h"

namespace tobz::sim::state {

namespace {

constexpr std::uint64_t byte_max = 0xFF;

// The words of the forms; a single letter or @ is a variable, { an array element.
struct FormWord {
    std::string_view word;
    Subject subject;
};
constexpr FormWord form_words[] = {
    {"mem", Subject::memory}, {"array", Subject::array},     {"cursor", Subject::cursor},
    {"end", Subject::end},    {"tstates", Subject::tstates}, {"text", Subject::text},
};

struct Compared {
    std::string_view sign;
    Compare compare;
};
// Longer signs first, so that "<=" is not read as "<".
constexpr Compared compare_signs[] = {
    {"<=", Compare::less_equal}, {">=", Compare::greater_equal}, {"<", Compare::less},
    {">", Compare::greater},     {"=", Compare::equal},
};

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The text being read, with the position of the next character.
struct Scan {
    std::string_view text;
    std::size_t at = 0;

    void skip_blanks() {
        while (at < text.size() && is_blank(text[at])) ++at;
    }
    bool done() const { return at >= text.size(); }
    char peek() const { return done() ? '\0' : text[at]; }
    std::string_view word() {
        const std::size_t from = at;
        while (at < text.size() && (is_letter(text[at]) || text[at] == '-')) ++at;
        return text.substr(from, at - from);
    }
    // A number token: digits, letters (hex, 0x) and _.
    std::string_view token() {
        const std::size_t from = at;
        while (at < text.size() &&
               (is_letter(text[at]) || (text[at] >= '0' && text[at] <= '9') || text[at] == '_'))
            ++at;
        return text.substr(from, at - from);
    }
    bool take(std::string_view s) {
        if (text.substr(at, s.size()) != s) return false;
        at += s.size();
        return true;
    }
};

bool refuse(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

bool read_number(Scan& scan, std::uint64_t max, const char* what, std::uint64_t& value,
                 std::string& error) {
    scan.skip_blanks();
    const std::string_view token = scan.token();
    if (token.empty()) return refuse(error, std::string("needs ") + what);
    if (!parse_number(token, value) || value > max)
        return refuse(error, std::string(what) + " from 0 to " + std::to_string(max) + ", not '" +
                                 std::string(token) + "'");
    return true;
}

// "{5", "array 0 15", "mem 0x0150", "mem 0x0150 0x015F": the first cell and an optional last.
bool read_cells(Scan& scan, Reading& r, bool range_allowed, std::string& error) {
    const bool memory = r.subject == Subject::memory;
    const std::uint64_t max = memory ? 0xFFFF : byte_max;
    const char* what = memory ? "an address" : "an element";
    std::uint64_t first = 0;
    if (!read_number(scan, max, what, first, error)) return false;
    std::uint64_t last = first;
    const std::size_t before = scan.at;
    scan.skip_blanks();
    if (range_allowed && std::isalnum(static_cast<unsigned char>(scan.peek()))) {
        if (!read_number(scan, max, what, last, error)) return false;
        if (last < first) return refuse(error, "the range ends before it starts");
    } else {
        scan.at = before;
    }
    r.first = static_cast<std::uint16_t>(first);
    r.last = static_cast<std::uint16_t>(last);
    return true;
}

bool read_reading(Scan& scan, Reading& r, bool range_allowed, std::string& error) {
    scan.skip_blanks();
    r = Reading{};
    if (scan.take("@")) {
        r.variable = '@';
        return true;
    }
    if (scan.take("{")) {
        r.subject = Subject::array;
        return read_cells(scan, r, false, error);
    }
    const std::string_view word = scan.word();
    if (word.size() == 1 && is_letter(word[0])) {
        r.variable = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
        return true;
    }
    const auto* row = std::find_if(std::begin(form_words), std::end(form_words),
                                   [&](const FormWord& w) { return w.word == word; });
    if (word.empty() || row == std::end(form_words))
        return refuse(error, "'" + std::string(scan.text) +
                                 "' is no form: a variable (A, @), {N, mem ADDRESS, cursor, end, "
                                 "tstates or text");
    r.subject = row->subject;
    if (r.subject == Subject::memory || r.subject == Subject::array)
        return read_cells(scan, r, range_allowed || r.subject == Subject::array, error);
    if (r.subject != Subject::text) return true;
    scan.skip_blanks();
    if (scan.peek() == '1' || scan.peek() == '2') {
        r.line = scan.peek() - '0';
        ++scan.at;
    }
    return true;
}

bool trailing_nothing(Scan& scan, std::string& error) {
    scan.skip_blanks();
    if (scan.done()) return true;
    return refuse(error, "unexpected '" + std::string(scan.text.substr(scan.at)) + "'");
}

// "SCORE \"10\"" between quotes, with \" and \\ for a quote and a backslash.
bool read_quoted(Scan& scan, std::string& text, std::string& error) {
    scan.skip_blanks();
    if (!scan.take("\"")) return refuse(error, "text needs a quoted text: text \"SCORE 10\"");
    for (;;) {
        if (scan.done()) return refuse(error, "the text has no closing quote");
        char c = scan.text[scan.at++];
        if (c == '"') break;
        if (c == '\\' && !scan.done()) c = scan.text[scan.at++];
        if (!readable(c))
            return refuse(error, std::string("'") + c +
                                     "' is not a character the display shows with a glyph of its "
                                     "own (codes 32-95 and 97-122)");
        text += c;
    }
    if (text.empty()) return refuse(error, "the text is empty");
    return true;
}

bool read_expected(Scan& scan, Assertion& a, std::string& error) {
    scan.skip_blanks();
    const auto* sign = std::find_if(std::begin(compare_signs), std::end(compare_signs),
                                    [&](const Compared& c) { return scan.take(c.sign); });
    if (sign == std::end(compare_signs)) return refuse(error, "needs = and the value expected");
    a.compare = sign->compare;
    const Subject subject = a.reading.subject;
    if (a.compare != Compare::equal && subject != Subject::tstates)
        return refuse(error, "only tstates compares with <, <=, > or >=; the others take =");
    if (subject == Subject::end) {
        scan.skip_blanks();
        a.word = std::string(scan.word());
        const bool known = std::any_of(std::begin(end_words), std::end(end_words),
                                       [&](const EndWord& e) { return e.word == a.word; });
        if (!known)
            return refuse(error,
                          "end= takes returned, limit, halt, rom-window, no-stand-in, "
                          "key-wait or stack, not '" +
                              a.word + "'");
        return true;
    }
    const std::uint64_t max = subject == Subject::tstates ? ~std::uint64_t{0} : byte_max;
    return read_number(scan, max, "a value", a.number, error);
}

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

std::uint8_t cell(const Reading& r, const FinalState& s, std::uint16_t at) {
    if (r.subject == Subject::array)
        return s.machine.read(static_cast<std::uint16_t>(target::array_area + at));
    return s.machine.read(at);
}

// '@' is 0, 'A' 1, ... as the variables lie from var_at on.
std::uint16_t variable_address(char name) {
    return static_cast<std::uint16_t>(target::var_at + (name == '@' ? 0 : name - 'A' + 1));
}

std::optional<std::uint64_t> number_of(const Reading& r, const FinalState& s) {
    switch (r.subject) {
        case Subject::variable:
            return s.machine.read(variable_address(r.variable));
        case Subject::array:
        case Subject::memory:
            return cell(r, s, r.first);
        case Subject::cursor:
            return s.machine.read(target::text_col);
        case Subject::tstates:
            return s.result.tstates;
        default:
            return std::nullopt;
    }
}

std::string end_word(StopReason reason) {
    for (const auto& e : end_words)
        if (e.reason == reason) return std::string(e.word);
    return describe(reason);
}

std::string quoted(const std::string& text) {
    std::string q = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + "\"";
}

std::string shown_text(const Reading& r, const FinalState& s) {
    const Columns columns = s.machine.screen();
    std::string text;
    for (int line = 1; line <= 2; ++line) {
        if (r.line != 0 && r.line != line) continue;
        if (!text.empty()) text += ", ";
        text += "text " + std::to_string(line) + " " + quoted(read_line(columns, line));
    }
    return text;
}

std::string cell_name(const Reading& r, std::uint16_t at) {
    if (r.subject == Subject::array) return "{" + std::to_string(at);
    return "mem " + fileio::hex_number(at, 4);
}

bool compares(Compare c, std::uint64_t found, std::uint64_t expected) {
    switch (c) {
        case Compare::less:
            return found < expected;
        case Compare::less_equal:
            return found <= expected;
        case Compare::greater:
            return found > expected;
        case Compare::greater_equal:
            return found >= expected;
        default:
            return found == expected;
    }
}

}  // namespace

bool parse_reading(std::string_view text, Reading& reading, std::string& error) {
    Scan scan{text};
    return read_reading(scan, reading, true, error) && trailing_nothing(scan, error);
}

bool parse_assertion(std::string_view text, Assertion& a, std::string& error) {
    Scan scan{text};
    a = Assertion{};
    a.written = trimmed(text);
    if (!read_reading(scan, a.reading, false, error)) return false;
    if (a.reading.first != a.reading.last)
        return refuse(error, "a range is for reading; an assertion names one cell: {5=3");
    if (a.reading.subject == Subject::text) {
        if (!read_quoted(scan, a.text, error)) return false;
    } else if (!read_expected(scan, a, error)) {
        return false;
    }
    return trailing_nothing(scan, error);
}

std::string show(const Reading& r, const FinalState& s) {
    switch (r.subject) {
        case Subject::variable:
            return std::string(1, r.variable) + "=" + std::to_string(*number_of(r, s));
        case Subject::cursor:
            return "cursor=" + std::to_string(*number_of(r, s));
        case Subject::tstates:
            return "tstates=" + std::to_string(*number_of(r, s));
        case Subject::end:
            return "end=" + end_word(s.result.reason);
        case Subject::text:
            return shown_text(r, s);
        default:
            break;
    }
    if (r.first == r.last) return cell_name(r, r.first) + "=" + std::to_string(cell(r, s, r.first));
    std::string text =
        r.subject == Subject::array
            ? "array " + std::to_string(r.first) + " " + std::to_string(r.last)
            : "mem " + fileio::hex_number(r.first, 4) + " " + fileio::hex_number(r.last, 4);
    text += ":";
    for (unsigned at = r.first; at <= r.last; ++at)
        text += " " + std::to_string(cell(r, s, static_cast<std::uint16_t>(at)));
    return text;
}

Verdict check(const Assertion& a, const FinalState& s) {
    const std::string found = show(a.reading, s);
    switch (a.reading.subject) {
        case Subject::end:
            return {end_word(s.result.reason) == a.word, found};
        case Subject::text:
            return {find_text(s.machine.screen(), a.text, a.reading.line).has_value(), found};
        default:
            return {compares(a.compare, *number_of(a.reading, s), a.number), found};
    }
}

}  // namespace tobz::sim::state
