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

// Turns written readings and assertions into Reading and Assertion values, and evaluates those
// against a stopped machine. A Scan moves over the text from left to right; the first word picks a
// row of form_words, whose Operand says what is read next, and leftover text is an error.
// parse_reading() ends there, while parse_assertion() goes on to a sign and value or a quoted
// text. For the evaluation cell_of() turns a Reading into an address, number_of() fetches the
// number, show() words it and check() compares it. A parser that returns false has set error and
// may leave its result half filled.
constexpr std::uint64_t byte_max = 0xFF;
constexpr std::uint64_t address_max = 0xFFFF;

// What a form's word takes after it.
enum class Operand {
    none,
    variable,  // VAL A
    element,   // {5
    elements,  // array 5, array 0 15: a range is read even where only one cell may stand
    cells,     // mem 0x0150, and mem 0x0150 0x015F where a range may stand
    column,    // PEEK 5
    line,      // text, text 1, text 2
};

// The words of the forms; a single letter or @ is a variable.
struct FormWord {
    std::string_view word;
    Subject subject;
    Operand operand;
};
// Words match exactly and in this case: "VAL" is a form, "val" is not. A new form needs its row
// here and, for its subject, a case in cell_of() or number_of(), or one of its own in show() and
// check().
constexpr FormWord form_words[] = {
    {"{", Subject::array, Operand::element},
    {"array", Subject::array, Operand::elements},
    {"mem", Subject::memory, Operand::cells},
    {"VAL", Subject::second_bank, Operand::variable},
    {"PEEK", Subject::peek, Operand::column},
    {"cursor", Subject::cursor, Operand::none},
    {"datap", Subject::data_pointer, Operand::none},
    {"notelen", Subject::note_length, Operand::none},
    {"vstack", Subject::vstack, Operand::none},
    {"end", Subject::end, Operand::none},
    {"tstates", Subject::tstates, Operand::none},
    {"text", Subject::text, Operand::line},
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
    // Only a view: the caller's text must live as long as the scan.
    std::string_view text;
    // Never passes text.size(). Each advance follows a match or a test for the end, and substr()
    // would throw beyond it.
    std::size_t at = 0;

    void skip_blanks() {
        while (at < text.size() && is_blank(text[at])) ++at;
    }
    bool done() const { return at >= text.size(); }
    // Gives '\0' at the end, so callers can test the next character without asking done() first.
    char peek() const { return done() ? '\0' : text[at]; }
    // The hyphen belongs to a word for endings such as "rom-window". A digit ends it, so "PEEK5"
    // reads like "PEEK 5".
    std::string_view word() {
        const std::size_t from = at;
        while (at < text.size() && (is_letter(text[at]) || text[at] == '-')) ++at;
        return text.substr(from, at - from);
    }
    // A number token: digits, letters (hex, 0x) and _.
    std::string_view token() {
        // Takes the whole run even if it is no number, so "5x9" is judged and quoted in the
        // message as one token, not as 5 with something behind it.
        const std::size_t from = at;
        while (at < text.size() &&
               (is_letter(text[at]) || (text[at] >= '0' && text[at] <= '9') || text[at] == '_'))
            ++at;
        return text.substr(from, at - from);
    }
    // Moves on only when s matches, so several candidates can be tried in turn at the same place.
    bool take(std::string_view s) {
        if (text.substr(at, s.size()) != s) return false;
        at += s.size();
        return true;
    }
};

// Returns false in every case, so that a caller can set the message and leave in one statement.
bool refuse(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

// `what` starts both messages: "PEEK" alone gives "needs a column", and "PEEK 300" gives "a column
// from 0 to 255, not '300'". value may have been overwritten when this returns false.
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
    const std::uint64_t max = memory ? address_max : byte_max;
    const char* what = memory ? "an address" : "an element";
    std::uint64_t first = 0;
    if (!read_number(scan, max, what, first, error)) return false;
    // A single cell is a range of one; first == last is how the rest of the code knows it.
    std::uint64_t last = first;
    const std::size_t before = scan.at;
    scan.skip_blanks();
    // Only a letter or digit can begin a second number. In "array 0 15" the 1 does, while in "mem
    // 0x0150 = 3" the sign does not, and the scan goes back to just behind the first number.
    if (range_allowed && std::isalnum(static_cast<unsigned char>(scan.peek()))) {
        if (!read_number(scan, max, what, last, error)) return false;
        if (last < first) return refuse(error, "the range ends before it starts");
    } else {
        scan.at = before;
    }
    // Loses nothing, since read_number() has kept both values at or below 0xFFFF.
    r.first = static_cast<std::uint16_t>(first);
    r.last = static_cast<std::uint16_t>(last);
    return true;
}

// @ or a single letter, a small one naming the same variable as the capital.
bool read_variable(Scan& scan, char& variable) {
    const std::size_t from = scan.at;
    if (scan.take("@")) {
        variable = '@';
        return true;
    }
    // The word must be one letter long as a whole, so "end" is not taken for the variable E. On
    // failure the scan goes back, and read_word() sees the same text again.
    const std::string_view word = scan.word();
    if (word.size() == 1 && is_letter(word[0])) {
        variable = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
        return true;
    }
    scan.at = from;
    return false;
}

const FormWord* read_word(Scan& scan) {
    // The brace is no letter, so word() would return nothing for it. It needs no blank behind it:
    // "{5" leaves "5" for the operand.
    const std::string_view word = scan.take("{") ? std::string_view("{") : scan.word();
    const auto* row = std::find_if(std::begin(form_words), std::end(form_words),
                                   [&](const FormWord& w) { return w.word == word; });
    return word.empty() || row == std::end(form_words) ? nullptr : row;
}

bool read_operand(Scan& scan, Operand operand, Reading& r, bool range_allowed, std::string& error) {
    switch (operand) {
        case Operand::variable:
            scan.skip_blanks();
            return read_variable(scan, r.variable) ||
                   refuse(error, "VAL takes a variable, @ or A-Z");
        case Operand::element:
            return read_cells(scan, r, false, error);
        case Operand::elements:
            // A range is accepted whatever range_allowed says, which lets parse_assertion() refuse
            // "array 0 15=3" with a message about ranges instead of one about a missing sign.
            return read_cells(scan, r, true, error);
        case Operand::cells:
            return read_cells(scan, r, range_allowed, error);
        case Operand::column: {
            std::uint64_t column = 0;
            if (!read_number(scan, byte_max, "a column", column, error)) return false;
            // Both ends are set, or show() would take the reading for a range.
            r.first = r.last = static_cast<std::uint16_t>(column);
            return true;
        }
        case Operand::line:
            scan.skip_blanks();
            // The number is optional, and without it line keeps its default, which stands for both
            // lines. Another digit is left in place: "text 3" fails in the next step as unexpected
            // text.
            if (scan.peek() == '1' || scan.peek() == '2') r.line = scan.text[scan.at++] - '0';
            return true;
        case Operand::none:
            return true;
    }
    return true;
}

// The reading at the scan; `row` is its word's row, nothing for a variable.
bool read_reading(Scan& scan, Reading& r, bool range_allowed, const FormWord*& row,
                  std::string& error) {
    scan.skip_blanks();
    // Clears what an earlier use left in r; a plain variable then keeps the default subject, as
    // only its name is set.
    r = Reading{};
    row = nullptr;
    // Tried before the table, which has no row for single letters. row stays null, which
    // reading_ends() takes to mean a variable.
    if (read_variable(scan, r.variable)) return true;
    row = read_word(scan);
    if (!row)
        return refuse(error, "'" + std::string(scan.text) +
                                 "' is no form: a variable (A, @), VAL A, {N, mem ADDRESS, PEEK N, "
                                 "cursor, datap, notelen, vstack, end, tstates or text");
    r.subject = row->subject;
    return read_operand(scan, row->operand, r, range_allowed, error);
}

bool trailing_nothing(Scan& scan, std::string& error) {
    scan.skip_blanks();
    if (scan.done()) return true;
    return refuse(error, "unexpected '" + std::string(scan.text.substr(scan.at)) + "'");
}

// After a reading alone: a word that takes nothing, and {N, say what they take.
bool reading_ends(Scan& scan, const FormWord* row, std::string& error) {
    scan.skip_blanks();
    if (scan.done() || !row) return trailing_nothing(scan, error);
    if (row->operand == Operand::none)
        return refuse(error, std::string(row->word) + " takes nothing more");
    if (row->operand == Operand::element)
        return refuse(error, "{N names one element; use array N M");
    return trailing_nothing(scan, error);
}

// "SCORE \"10\"" between quotes, with \" and \\ for a quote and a backslash.
bool read_quoted(Scan& scan, std::string& text, std::string& error) {
    scan.skip_blanks();
    if (!scan.take("\"")) return refuse(error, "text needs a quoted text: text \"SCORE 10\"");
    for (;;) {
        if (scan.done()) return refuse(error, "the text has no closing quote");
        char c = scan.text[scan.at++];
        if (c == '"') break;
        // A backslash makes the next character plain, whichever it is. parse_expect_file() skips
        // escapes the same way when it looks for #, and the two must agree on where a quoted text
        // ends.
        if (c == '\\' && !scan.done()) c = scan.text[scan.at++];
        if (!readable(c))
            return refuse(error, std::string("'") + c +
                                     "' is not a character the display shows with a glyph of its "
                                     "own (codes 32-95 and 97-122)");
        text += c;
    }
    // An empty text would be found at the first column of any display, so the assertion would hold
    // whatever is shown.
    if (text.empty()) return refuse(error, "the text is empty");
    return true;
}

bool read_compare(Scan& scan, Assertion& a, Comparisons comparisons, std::string& error) {
    scan.skip_blanks();
    // take() runs inside the search and consumes the sign that matches, so the scan then stands at
    // the value.
    const auto* sign = std::find_if(std::begin(compare_signs), std::end(compare_signs),
                                    [&](const Compared& c) { return scan.take(c.sign); });
    if (sign == std::end(compare_signs)) return refuse(error, "needs = and the value expected");
    a.compare = sign->compare;
    if (a.compare == Compare::equal) return true;
    const Subject subject = a.reading.subject;
    if (comparisons == Comparisons::tstates_only && subject != Subject::tstates)
        return refuse(error, "only tstates compares with <, <=, > or >=; the others take =");
    // Applies even where the other comparisons are allowed, because the ways to end are words
    // without an order.
    if (subject == Subject::end) return refuse(error, "end takes = and the way the run ended");
    return true;
}

bool read_expected(Scan& scan, Assertion& a, Comparisons comparisons, std::string& error) {
    if (!read_compare(scan, a, comparisons, error)) return false;
    const Subject subject = a.reading.subject;
    if (subject == Subject::end) {
        scan.skip_blanks();
        // Checked against end_words at once, so a misspelt ending is an error in the assertion and
        // not a check that fails after the run.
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
    // The limit follows the width of what is read: 64 bits for tstates, two bytes for the stored
    // addresses, one byte for the rest. "cursor=300" is refused here, since a byte could never
    // equal it.
    const std::uint64_t max = subject == Subject::tstates ? ~std::uint64_t{0}
                              : reads_address(subject)    ? address_max
                                                          : byte_max;
    return read_number(scan, max, "a value", a.number, error);
}

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    // A character other than a blank exists at this point, so the search from the back finds one
    // too.
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

std::uint8_t cell(const Reading& r, const FinalState& s, std::uint16_t at) {
    if (r.subject == Subject::array)
        return s.machine.read(static_cast<std::uint16_t>(target::array_area + at));
    return s.machine.read(at);
}

// '@' is 0, 'A' 1, ... as the variables of either bank lie from its first cell on.
std::uint16_t variable_address(std::uint16_t bank, char name) {
    // Needs @ or a capital, as read_variable() leaves it; a small letter would land 32 cells too
    // far on. C is three after @, so it lies at bank + 3.
    return static_cast<std::uint16_t>(bank + (name - '@'));
}

std::string end_word(StopReason reason) {
    for (const auto& e : end_words)
        if (e.reason == reason) return std::string(e.word);
    // A reason that has no word in end_words is still shown, by its description.
    return describe(reason);
}

// Adds the escapes that read_quoted() takes away, so the text shown is written as an assertion
// would write it.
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

std::string shown_range(const Reading& r, const FinalState& s) {
    std::string text =
        r.subject == Subject::array
            ? "array " + std::to_string(r.first) + " " + std::to_string(r.last)
            : "mem " + fileio::hex_number(r.first, 4) + " " + fileio::hex_number(r.last, 4);
    text += ":";
    // The counter is wider than the addresses: with last at 0xFFFF a 16-bit one would wrap to 0
    // and the loop would never end.
    for (unsigned at = r.first; at <= r.last; ++at)
        text += " " + std::to_string(cell(r, s, static_cast<std::uint16_t>(at)));
    return text;
}

// The word of a subject that a word alone names (cursor, datap, end, ...).
std::string_view word_of(Subject subject) {
    const auto* row = std::find_if(std::begin(form_words), std::end(form_words),
                                   [&](const FormWord& w) { return w.subject == subject; });
    return row == std::end(form_words) ? std::string_view("?") : row->word;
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
        // Stands for equal.
        default:
            return found == expected;
    }
}

}  // namespace

bool parse_reading(std::string_view text, Reading& reading, std::string& error) {
    Scan scan{text};
    const FormWord* row = nullptr;
    // The order matters: row and the scan position mean something to reading_ends() only after
    // read_reading() has succeeded.
    return read_reading(scan, reading, true, row, error) && reading_ends(scan, row, error);
}

bool parse_assertion(std::string_view text, Assertion& a, std::string& error,
                     Comparisons comparisons) {
    Scan scan{text};
    a = Assertion{};
    // Kept as typed apart from outer blanks, since apply_checks() prints it in its messages. It
    // has to follow the reset above.
    a.written = trimmed(text);
    const FormWord* row = nullptr;
    if (!read_reading(scan, a.reading, false, row, error)) return false;
    // Only "array N M" gets this far with two different cells; "array 5 5" names one cell and
    // passes.
    if (a.reading.first != a.reading.last)
        return refuse(error, "a range is for reading; an assertion names one cell: {5=3");
    // A text takes no sign: the quoted text follows directly, as in text 1 "READY".
    if (a.reading.subject == Subject::text) {
        if (!read_quoted(scan, a.text, error)) return false;
    } else if (!read_expected(scan, a, comparisons, error)) {
        return false;
    }
    return trailing_nothing(scan, error);
}

// Looks at the first word only and does not check what follows: "A=5" gives variable, and "mem"
// gives memory even without an address.
std::optional<Subject> subject_named(std::string_view text) {
    Scan scan{text};
    scan.skip_blanks();
    char variable = 'A';
    if (read_variable(scan, variable)) return Subject::variable;
    const FormWord* row = read_word(scan);
    if (!row) return std::nullopt;
    return row->subject;
}

// For a range this is the first cell, and for a two-byte value the low byte. Subjects that do not
// lie in one memory cell give nothing.
std::optional<std::uint16_t> cell_of(const Reading& r) {
    switch (r.subject) {
        case Subject::variable:
            return variable_address(target::var_at, r.variable);
        case Subject::second_bank:
            return variable_address(target::alt_vars, r.variable);
        case Subject::array:
            return static_cast<std::uint16_t>(target::array_area + r.first);
        case Subject::memory:
            return r.first;
        case Subject::cursor:
            return target::text_col;
        case Subject::data_pointer:
            return target::datap;
        case Subject::note_length:
            return target::note_len;
        case Subject::vstack:
            return target::vstack_ptr;
        case Subject::peek:
        case Subject::end:
        case Subject::tstates:
        case Subject::text:
            return std::nullopt;
    }
    return std::nullopt;
}

// Decides three things at once: number_of() reads two bytes, read_expected() accepts values up to
// 0xFFFF, and number_text() writes four hex digits.
bool reads_address(Subject subject) {
    return subject == Subject::data_pointer || subject == Subject::vstack;
}

std::string name_of(const Reading& r) {
    switch (r.subject) {
        case Subject::variable:
            return std::string(1, r.variable);
        case Subject::second_bank:
            return std::string("VAL ") + r.variable;
        case Subject::array:
            // The brace stays open, as in the form itself, so show() gives "{5=3", which
            // parse_assertion() can read back.
            return "{" + std::to_string(r.first);
        case Subject::memory:
            return "mem " + fileio::hex_number(r.first, 4);
        case Subject::peek:
            return "PEEK " + std::to_string(r.first);
        case Subject::text:
            return r.line ? "text " + std::to_string(r.line) : "text";
        default:
            return std::string(word_of(r.subject));
    }
}

std::string number_text(const Reading& r, std::uint64_t number) {
    if (reads_address(r.subject)) return fileio::hex_number(static_cast<std::uint16_t>(number), 4);
    return std::to_string(number);
}

std::optional<std::uint64_t> number_of(const Reading& r, const FinalState& s) {
    // The display column and the T-states do not come from a memory cell, so they are answered
    // before cell_of() is asked.
    if (r.subject == Subject::peek) return s.machine.display_column(r.first);
    if (r.subject == Subject::tstates) return s.result.tstates;
    const auto at = cell_of(r);
    if (!at) return std::nullopt;
    const std::uint64_t low = s.machine.read(*at);
    if (!reads_address(r.subject)) return low;
    // The low byte comes first in memory: 0x34 followed by 0x12 is 0x1234.
    return low | std::uint64_t{s.machine.read(static_cast<std::uint16_t>(*at + 1))} << 8;
}

std::string show(const Reading& r, const FinalState& s) {
    if (r.subject == Subject::end) return "end=" + end_word(s.result.reason);
    if (r.subject == Subject::text) return shown_text(r, s);
    if (r.first != r.last) return shown_range(r, s);
    // The end and the text have left above because number_of() has no value for them, and taking
    // one here would be undefined. A new subject without a number must leave earlier too.
    return name_of(r) + "=" + number_text(r, *number_of(r, s));
}

Verdict check(const Assertion& a, const FinalState& s) {
    const std::string found = show(a.reading, s);
    switch (a.reading.subject) {
        case Subject::end:
            return {end_word(s.result.reason) == a.word, found};
        case Subject::text:
            // Without a line number the search also finds a text that runs across the line break,
            // although the message shows the two lines apart.
            return {find_text(s.machine.screen(), a.text, a.reading.line).has_value(), found};
        default:
            // The value found stands on the left: "tstates<1000" holds for 999 and fails for 1000.
            return {compares(a.compare, *number_of(a.reading, s), a.number), found};
    }
}

}  // namespace tobz::sim::state
