// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/differential/support/dialect_eval.h"

#include <cctype>

namespace tobz::harness {

// Slot 0 is "@" and both cases of a letter share one slot: 'a' and 'A' give 1, 'Z' gives 26. The
// index is not checked, so c must be "@" or an ASCII letter.
std::uint8_t& EvalState::var(char c) {
    if (c == '@') return vars[0];
    return vars[static_cast<std::size_t>(std::toupper(static_cast<unsigned char>(c)) - 'A' + 1)];
}

// The index moves before the write, so from the starting top of 127 the first value lands in slot
// 0. A 129th push overwrites the oldest value.
void EvalState::push(std::uint8_t v) {
    vstack_top = (vstack_top + 1) % 128;
    vstack[static_cast<std::size_t>(vstack_top)] = v;
}

std::uint8_t EvalState::pop() {
    std::uint8_t v = vstack[static_cast<std::size_t>(vstack_top)];
    // Adding 127 steps back by one modulo 128 without going negative: 0 becomes 127. Nothing tests
    // for an empty stack, so popping one returns whatever the slot holds.
    vstack_top = (vstack_top + 127) % 128;
    return v;
}

namespace {

struct Cursor {
    std::string_view text;
    std::size_t pos;

    char at() const { return pos < text.size() ? text[pos] : '\0'; }
    bool at_line_end() const {
        char c = at();
        return c == '\0' || c == '\n' || c == '\r';
    }
    void skip_blanks() {
        while (at() == ' ' || at() == '\t') ++pos;
    }
    // A failed match leaves pos alone, so callers can try one word after another. A match also
    // eats the blanks behind the word, which is why the next token can be tested directly.
    bool match_word(std::string_view word) {
        if (text.substr(pos, word.size()) != word) return false;
        pos += word.size();
        skip_blanks();
        return true;
    }
};

constexpr std::string_view zero_operand[] = {"INKEY$", "INPUT", "AREAD", "READ", "INT"};
constexpr std::string_view one_operand[] = {"PEEK", "RND", "LOG", "EXP", "ABS",
                                            "SGN",  "SQR", "{",   "("};
constexpr std::string_view operators[] = {"AND", "OR", "+", "-", "*", "/", "%"};

std::optional<std::uint8_t> expression(Cursor& c, EvalState& s);

// READ and AREAD use up state, so evaluating the same text twice can give two values.
std::uint8_t zero_function(std::string_view name, EvalState& s) {
    if (name == "AREAD") return s.pop();
    if (name == "READ") {
        if (s.data_pos < s.data.size()) return s.data[s.data_pos++];
        s.undefined = true;
        return 0;
    }
    s.undefined = true;  // keys
    return 0;
}

// One of the five operand forms; nullopt when none applies.
std::optional<std::uint8_t> operand(Cursor& c, EvalState& s) {
    // Keywords go before single letters; otherwise "ABS" would be read as the variable A.
    for (std::string_view k : zero_operand) {
        if (c.match_word(k)) return zero_function(k, s);
    }
    for (std::string_view k : one_operand) {
        if (c.match_word(k)) {
            // The operand is a whole expression, so it takes in operators behind a closed group.
            // "ABS(255)+2" adds first, 255 + 2 wrapping to 1, and gives ABS of 1, which is 1 and
            // not 3.
            auto v = expression(c, s);
            if (!v) return std::nullopt;
            return apply_function(k, *v, s);
        }
    }
    if (c.match_word("PI")) {
        // In "PI(1,2)" the "(" is read as a group inside x, which stops at the comma because that
        // is no operator. The ")" is then consumed by the call that reads y.
        auto x = expression(c, s);
        if (!x) return std::nullopt;
        c.match_word(",");
        auto y = expression(c, s);
        if (!y) return std::nullopt;
        if (*x < 120 && *y < 14) s.undefined = true;  // a pixel of the display
        return 255;
    }
    unsigned char ch = static_cast<unsigned char>(c.at());
    if (std::isalpha(ch) && ch < 0x80) {
        ++c.pos;
        c.skip_blanks();
        return s.var(static_cast<char>(ch));
    }
    if (ch == '@') {
        ++c.pos;
        c.skip_blanks();
        return s.vars[0];
    }
    if (ch >= '0' && ch <= '9') {
        unsigned v = 0;
        while (c.at() >= '0' && c.at() <= '9') {
            // Wrapping at each digit gives the same result as wrapping once at the end, and v
            // cannot overflow: 300 goes 3, 30, 44.
            v = (v * 10 + static_cast<unsigned>(c.at() - '0')) % 256;
            ++c.pos;
        }
        c.skip_blanks();
        return static_cast<std::uint8_t>(v);
    }
    if (ch == '"') {
        ++c.pos;
        std::uint8_t last = 0;
        // A string is worth its last character, so "AB" gives 66 and an empty one 0. The end of
        // the line closes it as well as a quote does.
        while (!c.at_line_end() && c.at() != '"') {
            last = static_cast<std::uint8_t>(c.at());
            ++c.pos;
        }
        if (c.at() == '"') {
            ++c.pos;
            c.skip_blanks();
        }
        return last;
    }
    return std::nullopt;
}

std::optional<std::uint8_t> expression(Cursor& c, EvalState& s) {
    auto value = operand(c, s);
    if (!value) return std::nullopt;
    for (;;) {
        // One ")" ends exactly one call, even at the outermost level, and operators after it
        // belong to the caller. There is no precedence: 2+3*4 is 20.
        if (c.match_word(")")) return value;
        std::string_view op;
        for (std::string_view k : operators) {
            if (c.match_word(k)) {
                op = k;
                break;
            }
        }
        if (op.empty()) return value;
        auto right = operand(c, s);
        if (!right) return std::nullopt;
        value = apply_operator(op, *value, *right);
    }
}

}  // namespace

// Unsigned arithmetic cut to the low byte gives the wrap: 3 - 5 becomes 254. Division by zero
// yields 255 and a remainder by zero yields 0.
std::uint8_t apply_operator(std::string_view op, std::uint8_t left, std::uint8_t right) {
    unsigned a = left, b = right;
    unsigned r = 0;
    if (op == "+")
        r = a + b;
    else if (op == "-")
        r = a - b;
    else if (op == "AND")
        r = a & b;
    else if (op == "OR")
        r = a | b;
    else if (op == "*")
        r = a * b;
    else if (op == "/")
        r = b == 0 ? 255 : a / b;
    else if (op == "%")
        r = b == 0 ? 0 : a % b;
    return static_cast<std::uint8_t>(r & 0xFF);
}

std::uint8_t apply_function(std::string_view name, std::uint8_t operand_value, EvalState& state) {
    unsigned a = operand_value;
    if (name == "(") return operand_value;
    // Bit 7 is the sign, so 255 counts as -1 and gives 1, while 128 has no positive counterpart
    // and stays 128.
    if (name == "ABS") return static_cast<std::uint8_t>((a & 0x80) ? (256 - a) & 0xFF : a);
    if (name == "SGN") return static_cast<std::uint8_t>(a == 0 ? 0 : (a & 0x80) ? 255 : 1);
    if (name == "EXP") return static_cast<std::uint8_t>(1u << (a % 8));
    if (name == "LOG") {
        // The lowest set bit decides, not the highest: 12 gives 2. Zero has no set bit and also
        // gives 0.
        for (unsigned bit = 0; bit < 8; ++bit) {
            if (a & (1u << bit)) return static_cast<std::uint8_t>(bit);
        }
        return 0;
    }
    if (name == "SQR" || name == "{") return state.array[a];
    state.undefined = true;  // PEEK (display), RND
    return 0;
}

// pos must not exceed text.size() and must stand on the operand itself, as leading blanks are not
// skipped. It is updated on failure too.
std::optional<std::uint8_t> eval_expression(std::string_view text, std::size_t& pos,
                                            EvalState& state) {
    Cursor c{text, pos};
    auto v = expression(c, state);
    pos = c.pos;
    return v;
}

}  // namespace tobz::harness
