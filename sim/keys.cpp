// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/keys.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "fileio/text_lines.h"

namespace tobz::sim {

// Keeps a keyboard script as timed intervals and answers what is down at a given T-state. Entries
// come from direct calls to hold_key, hold_matrix and set_break, or from parse, which ends in the
// same calls. A held key is stored twice: as an interval that key_down looks up, and as a press
// that take_press hands out in turn. On the text side parse splits a line into words, interval
// reads its times, and parse_time and parse_number turn words into counts. The character table at
// the end is searched in both directions.
void KeyScript::hold_key(std::uint8_t code, std::uint64_t from, std::uint64_t to) {
    keys_.push_back({code, from, to});
    presses_.push_back({from, code});
    // Sorting waits for take_press or forget_ended, so a whole script costs one sort and not one
    // per key.
    presses_sorted_ = false;
}

void KeyScript::hold_matrix(std::uint8_t port, std::uint8_t line, std::uint8_t bits,
                            std::uint64_t from, std::uint64_t to) {
    matrix_.push_back({port, line, bits, from, to});
}

void KeyScript::set_break(std::uint64_t from) {
    // The earliest break wins whatever the order of the calls; nothing but clear moves it later
    // again.
    break_from_ = std::min(break_from_, from);
}

void KeyScript::clear() {
    keys_.clear();
    matrix_.clear();
    presses_.clear();
    break_from_ = forever;
    // The index counts into presses_, so it has to go back to 0 with it, or take_press would skip
    // the first presses of the next script.
    next_press_ = 0;
    presses_sorted_ = true;
}

void KeyScript::release_key(std::uint8_t code, std::uint64_t t) {
    // Cuts the interval short at t instead of erasing it; holds that begin after t keep their full
    // length.
    for (auto& k : keys_)
        if (k.code == code && k.from <= t && t < k.to) k.to = t;
}

void KeyScript::release_matrix(std::uint8_t port, std::uint8_t line, std::uint8_t bits,
                               std::uint64_t t) {
    // Line and bits must equal those given to hold_matrix, unlike in matrix(), where one shared
    // line bit is enough.
    for (auto& m : matrix_)
        if (m.port == port && m.line == line && m.bits == bits && m.from <= t && t < m.to) m.to = t;
}

void KeyScript::forget_ended(std::uint64_t t) {
    // An interval does not include its end, so one that ends at t is already up at t and can go.
    std::erase_if(keys_, [t](const Held& k) { return k.to <= t; });
    std::erase_if(matrix_, [t](const Matrix& m) { return m.to <= t; });
    if (!presses_sorted_) sort_presses();
    presses_.erase(presses_.begin(), presses_.begin() + static_cast<std::ptrdiff_t>(next_press_));
    next_press_ = 0;
}

// Presses already taken stay taken: only the others are put in order of press time again.
void KeyScript::sort_presses() {
    // Stable, so that presses at the same T-state are taken in script order.
    std::stable_sort(presses_.begin() + static_cast<std::ptrdiff_t>(next_press_), presses_.end(),
                     [](const Press& a, const Press& b) { return a.at < b.at; });
    presses_sorted_ = true;
}

std::optional<std::uint8_t> KeyScript::key_down(std::uint64_t t) const {
    // Of overlapping holds the one added first wins until it ends: with A held 0 to 100 and B 50
    // to 200, T-state 70 gives A and 150 gives B.
    for (const auto& k : keys_)
        if (k.from <= t && t < k.to) return k.code;
    return std::nullopt;
}

std::uint8_t KeyScript::matrix(std::uint8_t port, std::uint8_t line, std::uint64_t t) const {
    std::uint8_t bits = 0;
    for (const auto& m : matrix_)
        if (m.port == port && (m.line & line) && m.from <= t && t < m.to)
            bits = static_cast<std::uint8_t>(bits | m.bits);
    return bits;
}

bool KeyScript::break_set(std::uint64_t t) const {
    return t >= break_from_;
}

std::optional<KeyScript::Press> KeyScript::take_press() {
    if (!presses_sorted_) sort_presses();
    if (next_press_ >= presses_.size()) return std::nullopt;
    // Only the index moves, so the press stays stored for rewind_presses. Its time may still lie
    // ahead; the caller gets it in `at`.
    return presses_[next_press_++];
}

// Returns false for empty text, a sign, stray characters or a count over 64 bits. `value` may be
// written even then: "12x" stores 12 before the x is seen.
bool parse_number(std::string_view text, std::uint64_t& value) {
    std::string digits;
    for (char c : text)
        if (c != '_') digits += c;
    int base = 10;
    std::string_view body = digits;
    // from_chars takes no 0x prefix, so it is cut off here: "0x1_F" becomes body "1F", which is
    // 31. A bare "0x" stays decimal and fails at the x.
    if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
        base = 16;
        body.remove_prefix(2);
    }
    if (body.empty()) return false;
    auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value, base);
    return ec == std::errc{} && end == body.data() + body.size();
}

bool is_seconds(std::string_view text) {
    // A lone "s" has no number in front and does not count.
    return text.size() > 1 && text.back() == 's' && !text.starts_with("0x");
}

namespace {
__extension__ typedef unsigned __int128 wide;  // room for a 64-bit count times a clock
}

// Decimal seconds, exact: the digits are kept as a whole number over a power of ten, so 1.5s at
// 4 MHz is 6000000 and not one off.
bool parse_time(std::string_view text, std::uint64_t clock_hz, std::uint64_t& tstates) {
    if (!is_seconds(text)) return parse_number(text, tstates);
    std::uint64_t divisor = 1;
    text.remove_suffix(1);
    // The s is gone by now, so an m left at the end means milliseconds: 200ms is 200 * 4000000 /
    // 1000 = 800000 T-states at 4 MHz.
    if (!text.empty() && text.back() == 'm') {
        text.remove_suffix(1);
        divisor = 1000;
    }
    wide whole = 0;
    bool digits = false, point = false;
    for (char c : text) {
        if (c == '_') continue;
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        // A second point fails here too, as it is no digit. The limit keeps divisor at 10^16 or
        // less, well inside 64 bits: 16 digits after the point for seconds, 13 for milliseconds.
        if (c < '0' || c > '9' || (point && divisor > 1'000'000'000'000'000ull)) return false;
        whole = whole * 10 + static_cast<unsigned>(c - '0');
        if (point) divisor *= 10;
        digits = true;
        // Checked at each digit, so that a long number cannot wrap and its product with the clock
        // fits in 128 bits.
        if (whole > ~std::uint64_t{0}) return false;
    }
    if (!digits) return false;
    // Multiplied before dividing, or the fraction would be lost: 1.5s is 15 * 4000000 / 10.
    const wide t = whole * clock_hz / divisor;
    if (t > ~std::uint64_t{0}) return false;
    tstates = static_cast<std::uint64_t>(t);
    return true;
}

namespace {

struct Words {
    std::vector<std::string_view> items;
};

// The words are views into `line` and live no longer than its text.
Words split(std::string_view line) {
    Words w;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        // A # starts a comment only where a word would start; inside a word it is an ordinary
        // character.
        if (i >= line.size() || line[i] == '#') break;
        std::size_t j = i;
        if (line[i] == '\'') {  // a quoted character: 'x'
            // Three characters whatever they are, so ' ' and '#' in quotes stay one word. At the
            // end of a line the word may be shorter, which parse rejects.
            j = std::min(line.size(), i + 3);
        } else {
            while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        }
        w.items.push_back(line.substr(i, j - i));
        i = j;
    }
    return w;
}

bool byte(std::string_view text, std::uint8_t& value) {
    std::uint64_t v = 0;
    // Larger numbers are refused, not cut down: 256 would otherwise become 0.
    if (!parse_number(text, v) || v > 0xFF) return false;
    value = static_cast<std::uint8_t>(v);
    return true;
}

// FROM [TO], or FROM +LENGTH; without an end the key is held for 100000 T-states.
bool interval(const Words& w, std::size_t first, std::uint64_t clock, std::uint64_t& from,
              std::uint64_t& to) {
    // One or two words must be left from `first` on; this is also where parse catches surplus
    // words on key, char and matrix lines.
    if (first >= w.items.size() || first + 2 < w.items.size()) return false;
    if (!parse_time(w.items[first], clock, from)) return false;
    if (first + 1 == w.items.size()) {
        to = from + 100000;
        return true;
    }
    std::string_view end = w.items[first + 1];
    if (end == "on") {
        to = forever;
        return true;
    }
    if (!end.empty() && end[0] == '+') {
        std::uint64_t length = 0;
        if (!parse_time(end.substr(1), clock, length)) return false;
        to = from + length;
        return true;
    }
    // An end written as a time is absolute and must lie after `from`: "1000 1500" holds for 500
    // T-states, the same as "1000 +500".
    return parse_time(end, clock, to) && to > from;
}

}  // namespace

// Entries are added as their lines are read, so those before a bad line stay in the script when
// this returns false.
bool KeyScript::parse(std::string_view text, fileio::InputError& error, std::uint64_t clock) {
    int line_number = 0;
    std::string_view line;
    while (fileio::next_line(text, line)) {
        // Counted before blank and comment lines are skipped, so that errors name the line of the
        // text itself.
        ++line_number;
        const Words w = split(line);
        if (w.items.empty()) continue;
        auto fail = [&](const char* what) {
            error = {line_number, what};
            return false;
        };
        const std::string_view verb = w.items[0];
        std::uint64_t from = 0, to = 0;
        if (verb == "key" || verb == "char") {
            std::uint8_t code = 0;
            if (w.items.size() < 3) return fail("expected: key CODE FROM [TO|+LENGTH|on]");
            if (verb == "key" && !byte(w.items[1], code)) return fail("key code must be 0-255");
            if (verb == "char") {
                const std::string_view c = w.items[1];
                // The size is tested first because c[2] is read next.
                if (c.size() != 3 || c[0] != '\'' || c[2] != '\'')
                    return fail("expected a character as 'x'");
                auto k = key_for_character(static_cast<std::uint8_t>(c[1]));
                if (!k) return fail("no key gives that character");
                code = *k;
            }
            if (!interval(w, 2, clock, from, to)) return fail("bad T-state interval");
            hold_key(code, from, to);
        } else if (verb == "matrix") {
            std::uint8_t port = 0, line_mask = 0, bits = 0;
            if (w.items.size() < 5)
                return fail("expected: matrix PORT LINE BITS FROM [TO|+LENGTH|on]");
            if (!byte(w.items[1], port) || (port != 0x10 && port != 0x13))
                return fail("matrix port must be 0x10 or 0x13");
            if (!byte(w.items[2], line_mask) || !byte(w.items[3], bits))
                return fail("line and bits must be 0-255");
            if (!interval(w, 4, clock, from, to)) return fail("bad T-state interval");
            hold_matrix(port, line_mask, bits, from, to);
        } else if (verb == "break") {
            // A break takes no end: once set, the bit stays set.
            if (w.items.size() != 2 || !parse_time(w.items[1], clock, from))
                return fail("expected: break FROM");
            set_break(from);
        } else {
            return fail("unknown entry (key, char, matrix or break)");
        }
    }
    return true;
}

namespace {

// Rows must not overlap, or a code would have two characters. A row covers as many codes as it has
// characters: the digits take 0x02 to 0x0B, and the next row starts right after, at 0x0C.
constexpr KeyRow key_rows[] = {
    {0x02, "0123456789"},
    {0x0C, " .,:;+-*/=()?"},
    {0x34, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
    {0x53, "abcdefghijklmnopqrstuvwxyz"},
    {0x6D, "!\"#$%&'<>@[\\]^_"},
};

}  // namespace

// The span points at a constant table that lasts as long as the program.
std::span<const KeyRow> key_character_rows() {
    return key_rows;
}

std::uint8_t key_character(std::uint8_t code) {
    for (const auto& row : key_rows)
        if (code >= row.first && code - row.first < static_cast<int>(row.chars.size()))
            return static_cast<std::uint8_t>(row.chars[code - row.first]);
    // Code 0x36 lies 2 into the row at 0x34 and gives C above; a code between or after the rows
    // ends up here.
    return code;
}

std::optional<std::uint8_t> key_for_character(std::uint8_t c) {
    for (const auto& row : key_rows) {
        const std::size_t at = row.chars.find(static_cast<char>(c));
        if (at != std::string_view::npos) return static_cast<std::uint8_t>(row.first + at);
    }
    // Holds only if no row claims the code c: the backquote, 0x60, lies in the row at 0x53 as the
    // code of n, so no key gives it.
    if (key_character(c) == c) return c;  // codes outside the rows give themselves
    return std::nullopt;
}

}  // namespace tobz::sim
