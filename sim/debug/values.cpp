// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/debug/values.h"

#include "sim/keys.h"
#include "target/machine.h"
#include "target/memory_map.h"

namespace tobz::sim::debug {

namespace {

using state::Subject;

// The result the forms would read end and tstates from: a stopped program is read for neither.
constexpr RunResult not_ended{StopReason::breakpoint, 0, 0};

// Wraps a machine that has merely stopped so that the state forms, which take a FinalState, can
// read it.
state::FinalState stopped(const Machine& m) {
    return {m, not_ended};
}

// Stores the message and yields false in one expression, so a check can return its refusal
// directly.
bool refuse(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// What a command reads: any value (print, conditions) or one that is a number (watch, set).
enum class Wanted { any, number };

// The end and the T-state count are refused for both kinds of command; text is refused only where
// a number is wanted.
bool readable_here(Subject subject, Wanted wanted) {
    if (subject == Subject::end || subject == Subject::tstates) return false;
    return subject != Subject::text || wanted == Wanted::any;
}

// True when the text's first word names no value the command reads, with the message that lists
// the ones it does and quotes the text before a comparison's sign.
bool names_no_value(std::string_view text, Wanted wanted, std::string& error) {
    // The name is checked before any parsing, so that a word the forms know but a stopped program
    // cannot answer gets this message too.
    const auto subject = state::subject_named(text);
    if (subject && readable_here(*subject, wanted)) return false;
    // "end=5" is quoted as 'end'. Without a sign, find_first_of gives npos and the whole text is
    // quoted.
    error = "'" + std::string(trim(text.substr(0, text.find_first_of("<>=")))) +
            "' names no value (A-Z, @, {N, array N M, mem ADDR, cursor, PEEK N, VAL A, datap, "
            "notelen, vstack)";
    return true;
}

// The short circuit keeps the message of names_no_value: parse_reading runs only once the name has
// passed.
bool parse_value(std::string_view text, Wanted wanted, state::Reading& r, std::string& error) {
    return !names_no_value(text, wanted, error) && state::parse_reading(text, r, error);
}

bool parse_comparison(std::string_view text, Wanted wanted, state::Assertion& a,
                      std::string& error) {
    return !names_no_value(text, wanted, error) &&
           state::parse_assertion(text, a, error, state::Comparisons::every_number);
}

}  // namespace

bool parse_condition(std::string_view text, state::Assertion& c, std::string& error) {
    return parse_comparison(text, Wanted::any, c, error);
}

bool parse_number_reading(std::string_view text, state::Reading& r, std::string& error) {
    if (!parse_value(text, Wanted::number, r, error)) return false;
    // A range has first and last apart. By then r is already filled, so a caller must go by the
    // result and not by r.
    return r.first == r.last || refuse(error, "a watch follows one value");
}

bool holds(const state::Assertion& c, const Machine& m) {
    return state::check(c, stopped(m)).holds;
}

std::uint16_t value_of(const state::Reading& r, const Machine& m) {
    // A reading without a number comes back as 0, which cannot be told from a real 0; callers pass
    // only readings that have one.
    return static_cast<std::uint16_t>(state::number_of(r, stopped(m)).value_or(0));
}

std::string value_stack_text(const Machine& m) {
    const state::Reading pointer{Subject::vstack};
    // vstack holds the address of the newest entry, so the walk starts there and goes down through
    // older ones.
    unsigned at = value_of(pointer, m);
    std::string text;
    for (int i = 0; i < value_stack_shown; ++i) {
        // Only the first pass can fail this test, as the step below stays within the two bounds; a
        // pointer outside them gives an empty text.
        if (at < target::vstack || at > target::vstack_end) break;  // before the start-up code
        text += (i ? " " : "") + std::to_string(m.read(static_cast<std::uint16_t>(at)));
        // The stack is a ring: the entry older than the one at its lowest address lies at
        // vstack_end.
        at = at == target::vstack ? target::vstack_end : at - 1;
    }
    return text;
}

std::string show(const state::Reading& r, const Machine& m) {
    const std::string shown = state::show(r, stopped(m));
    if (r.subject != Subject::vstack) return shown;
    return shown + " (newest first: " + value_stack_text(m) + ")";
}

bool print_value(std::string_view text, const Machine& m, std::string& shown) {
    state::Reading r;
    // On failure `shown` carries the error message instead of a value, so the caller prints the
    // same string either way.
    if (!parse_value(text, Wanted::any, r, shown)) return false;
    shown = show(r, m);
    return true;
}

bool assign(std::string_view text, Machine& m, std::string& error) {
    state::Assertion a;
    if (!parse_comparison(text, Wanted::number, a, error)) return false;
    // The comparison parser also accepts signs such as < and >, which name no single value to
    // store.
    if (a.compare != state::Compare::equal) return refuse(error, "set takes NAME=VALUE");
    const auto cell = state::cell_of(a.reading);
    if (!cell) return refuse(error, state::name_of(a.reading) + " cannot be set");
    if (*cell >= target::rom_window) return refuse(error, "only RAM below 0xC000 can be set");
    // The low byte goes first and an address takes a second cell: datap=0x0700 writes 0x00 to the
    // cell and 0x07 to the one after it.
    m.write(*cell, static_cast<std::uint8_t>(a.number));
    if (state::reads_address(a.reading.subject))
        m.write(static_cast<std::uint16_t>(*cell + 1), static_cast<std::uint8_t>(a.number >> 8));
    return true;
}

std::optional<std::uint8_t> key_named(std::string_view text) {
    // One character is always taken as a character, so "5" presses the key for 5 and not key code
    // 5. Longer text must be a number of at most 0xFF.
    if (text.size() == 1) return key_for_character(static_cast<std::uint8_t>(text[0]));
    std::uint64_t code = 0;
    if (parse_number(text, code) && code <= 0xFF) return static_cast<std::uint8_t>(code);
    return std::nullopt;
}

}  // namespace tobz::sim::debug
