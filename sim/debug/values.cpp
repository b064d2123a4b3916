// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/debug/values.h"

#include <cctype>

#include "fileio/hex_text.h"
#include "sim/keys.h"
#include "target/memory_map.h"

namespace tobz::sim::debug {

namespace {

struct Word {
    std::string_view word;
    Subject subject;
};
// Single letters and @ are variables, { an array element; these are the words.
constexpr Word words[] = {
    {"mem", Subject::memory},          {"array", Subject::array},
    {"cursor", Subject::cursor},       {"PEEK", Subject::peek},
    {"VAL", Subject::second_bank},     {"datap", Subject::data_pointer},
    {"notelen", Subject::note_length}, {"vstack", Subject::vstack},
};

struct Sign {
    std::string_view sign;
    Compare compare;
};
constexpr Sign signs[] = {
    // longer signs first
    {"<=", Compare::less_equal}, {">=", Compare::greater_equal}, {"<", Compare::less},
    {">", Compare::greater},     {"=", Compare::equal},
};

bool refuse(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool number(std::string_view text, std::uint64_t max, const char* what, std::uint16_t& value,
            std::string& error) {
    std::uint64_t n = 0;
    if (text.empty()) return refuse(error, std::string("needs ") + what);
    if (!parse_number(text, n) || n > max)
        return refuse(error, std::string(what) + " from 0 to " + std::to_string(max) + ", not '" +
                                 std::string(text) + "'");
    value = static_cast<std::uint16_t>(n);
    return true;
}

bool variable_letter(std::string_view s, char& v) {
    if (s.size() != 1) return false;
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    if (c != '@' && (c < 'A' || c > 'Z')) return false;
    v = c;
    return true;
}

std::uint64_t max_of(const Reading& r) {
    return r.subject == Subject::data_pointer || r.subject == Subject::vstack ? 0xFFFF : 0xFF;
}

std::uint16_t word_at(const Machine& m, std::uint16_t a) {
    return static_cast<std::uint16_t>(m.read(a) | (m.read(static_cast<std::uint16_t>(a + 1)) << 8));
}

// The operands after a word: one number, or for ranges an optional second.
bool cells(std::string_view rest, Reading& r, std::uint64_t max, const char* what,
           std::string& error) {
    rest = trim(rest);
    const std::size_t blank = rest.find_first_of(" \t");
    if (!number(trim(rest.substr(0, blank)), max, what, r.first, error)) return false;
    r.last = r.first;
    if (blank == std::string_view::npos) return true;
    if (r.subject != Subject::array && r.subject != Subject::memory)
        return refuse(error, "one " + std::string(what) + " only");
    if (!number(trim(rest.substr(blank)), max, what, r.last, error)) return false;
    if (r.last < r.first) return refuse(error, "the range ends before it starts");
    return true;
}

}  // namespace

bool parse_own_condition(std::string_view text, Condition& c, std::string& error);

bool parse_reading(std::string_view text, Reading& r, std::string& error) {
    text = trim(text);
    r = Reading{};
    if (variable_letter(text, r.variable)) return true;
    if (!text.empty() && text[0] == '{') {
        r.subject = Subject::array;
        return cells(text.substr(1), r, 0xFF, "an element", error) &&
               (r.first == r.last || refuse(error, "{N names one element; use array N M"));
    }
    const std::string_view head = text.substr(0, text.find_first_of(" \t"));
    for (const Word& w : words) {
        if (head != w.word) continue;
        r.subject = w.subject;
        const std::string_view rest = text.substr(head.size());
        switch (w.subject) {
            case Subject::memory:
                return cells(rest, r, 0xFFFF, "an address", error);
            case Subject::array:
                return cells(rest, r, 0xFF, "an element", error);
            case Subject::peek:
                return cells(rest, r, 0xFF, "a column", error);
            case Subject::second_bank:
                if (variable_letter(trim(rest), r.variable)) return true;
                return refuse(error, "VAL takes a variable, @ or A-Z");
            default:
                if (!trim(rest).empty())
                    return refuse(error, std::string(head) + " takes nothing more");
                return true;
        }
    }
    return refuse(error, "'" + std::string(text) +
                             "' names no value (A-Z, @, {N, array N M, mem ADDR, cursor, PEEK N, "
                             "VAL A, datap, notelen, vstack)");
}

bool parse_condition(std::string_view text, Condition& c, std::string& error) {
    text = trim(text);
    state::Assertion assertion;
    std::string shared_error;
    if (state::parse_assertion(text, assertion, shared_error) &&
        assertion.reading.subject != state::Subject::end &&
        assertion.reading.subject != state::Subject::tstates) {
        c.shared = assertion;
        return true;
    }
    return parse_own_condition(text, c, error);
}

bool parse_own_condition(std::string_view text, Condition& c, std::string& error) {
    text = trim(text);
    for (std::size_t at = 1; at < text.size(); ++at) {
        for (const Sign& s : signs) {
            if (text.substr(at, s.sign.size()) != s.sign) continue;
            if (!parse_reading(text.substr(0, at), c.reading, error)) return false;
            c.compare = s.compare;
            std::uint16_t n = 0;
            if (!number(trim(text.substr(at + s.sign.size())), max_of(c.reading), "a value", n,
                        error))
                return false;
            c.number = n;
            return true;
        }
    }
    return refuse(error, "'" + std::string(text) + "' is no comparison (such as A=5 or {3<10)");
}

std::optional<std::uint16_t> cell_of(const Reading& r) {
    const auto variable = static_cast<std::uint16_t>(target::var_at + (r.variable - '@'));
    switch (r.subject) {
        case Subject::variable:
            return variable;
        case Subject::second_bank:
            return static_cast<std::uint16_t>(variable - target::var_at + target::alt_vars);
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
            return std::nullopt;
    }
    return std::nullopt;
}

std::uint16_t value_of(const Reading& r, const Machine& m) {
    if (r.subject == Subject::peek) return m.display_column(r.first);
    const std::uint16_t cell = *cell_of(r);
    return max_of(r) > 0xFF ? word_at(m, cell) : m.read(cell);
}

std::string name_of(const Reading& r) {
    switch (r.subject) {
        case Subject::variable:
            return std::string(1, r.variable);
        case Subject::second_bank:
            return std::string("VAL ") + r.variable;
        case Subject::array:
            return "{" + std::to_string(r.first);
        case Subject::memory:
            return "mem " + fileio::hex_number(r.first, 4);
        case Subject::peek:
            return "PEEK " + std::to_string(r.first);
        case Subject::cursor:
            return "cursor";
        case Subject::data_pointer:
            return "datap";
        case Subject::note_length:
            return "notelen";
        case Subject::vstack:
            return "vstack";
    }
    return "?";
}

std::string value_stack_text(const Machine& m) {
    unsigned at = word_at(m, target::vstack_ptr);
    std::string text;
    for (int i = 0; i < value_stack_shown; ++i) {
        if (at < target::vstack || at > target::vstack_end) break;  // before the start-up code
        text += (i ? " " : "") + std::to_string(m.read(static_cast<std::uint16_t>(at)));
        at = at == target::vstack ? target::vstack_end : at - 1;
    }
    return text;
}

std::string show(const Reading& r, const Machine& m) {
    if (r.subject == Subject::vstack)
        return "vstack=" + fileio::hex_number(value_of(r, m), 4) +
               " (newest first: " + value_stack_text(m) + ")";
    const bool range = r.last != r.first || (r.subject == Subject::array && r.last != r.first);
    if (!range) {
        const std::uint16_t v = value_of(r, m);
        const bool address = r.subject == Subject::data_pointer || r.subject == Subject::vstack;
        return name_of(r) + "=" + (address ? fileio::hex_number(v, 4) : std::to_string(v));
    }
    std::string text =
        r.subject == Subject::array
            ? "array " + std::to_string(r.first) + " " + std::to_string(r.last)
            : "mem " + fileio::hex_number(r.first, 4) + " " + fileio::hex_number(r.last, 4);
    text += ":";
    for (unsigned i = r.first; i <= r.last; ++i) {
        Reading one = r;
        one.first = one.last = static_cast<std::uint16_t>(i);
        text += " " + std::to_string(value_of(one, m));
    }
    return text;
}

bool holds(const Condition& c, const Machine& m) {
    if (c.shared) {
        const RunResult stopped{StopReason::breakpoint, 0, m.get(Reg::PC)};
        return state::check(*c.shared, {m, stopped}).holds;
    }
    const std::uint64_t v = value_of(c.reading, m);
    switch (c.compare) {
        case Compare::equal:
            return v == c.number;
        case Compare::less:
            return v < c.number;
        case Compare::less_equal:
            return v <= c.number;
        case Compare::greater:
            return v > c.number;
        case Compare::greater_equal:
            return v >= c.number;
    }
    return false;
}

bool print_value(std::string_view text, const Machine& m, std::string& shown) {
    state::Reading shared;
    std::string error;
    if (state::parse_reading(text, shared, error) && shared.subject != state::Subject::end &&
        shared.subject != state::Subject::tstates) {
        const RunResult stopped{StopReason::breakpoint, 0, m.get(Reg::PC)};
        shown = state::show(shared, {m, stopped});
        return true;
    }
    Reading own;
    if (parse_reading(text, own, shown)) {
        shown = show(own, m);
        return true;
    }
    return false;
}

// Own words only: an assertion form names cells that set cannot reach (text, tstates).
bool assign(std::string_view text, Machine& m, std::string& error) {
    Condition c;
    if (!parse_own_condition(text, c, error)) return false;
    if (c.compare != Compare::equal) return refuse(error, "set takes NAME=VALUE");
    const auto cell = cell_of(c.reading);
    if (!cell || c.reading.first != c.reading.last)
        return refuse(error, name_of(c.reading) + " cannot be set");
    if (*cell >= target::rom_window) return refuse(error, "only RAM below 0xC000 can be set");
    m.write(*cell, static_cast<std::uint8_t>(c.number));
    if (max_of(c.reading) > 0xFF)
        m.write(static_cast<std::uint16_t>(*cell + 1), static_cast<std::uint8_t>(c.number >> 8));
    return true;
}

}  // namespace tobz::sim::debug
