// SPDX-License-Identifier: GPL-2.0-or-later
// The forms that name a piece of a machine's state after a run, and the assertions made of them:
//   A=5  @=0  {5=3  mem 0x0150=3  cursor=120  end=returned  tstates<=N  text "HI"  text 2 "HI"
// A Reading is the left-hand side alone ("A", "{5", "mem 0x0150", "array 0 15", "text 2"), so that
// anything that shows values (the debugger's print) reads them with the same words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/machine.h"

namespace tobz::sim::state {

enum class Subject { variable, array, memory, cursor, end, tstates, text };

struct Reading {
    Subject subject = Subject::variable;
    char variable = 'A';      // '@' or 'A'-'Z'
    std::uint16_t first = 0;  // array element or memory address
    std::uint16_t last = 0;   // the same, or the end of a range ("array 0 15")
    int line = 0;             // text: 0 the whole display, 1 or 2 one line
};

enum class Compare { equal, less, less_equal, greater, greater_equal };

struct Assertion {
    Reading reading;
    Compare compare = Compare::equal;
    std::uint64_t number = 0;  // the value a number form expects
    std::string word;          // end=WORD
    std::string text;          // text "TEXT", without quotes and escapes
    std::string written;       // as the user wrote it, blanks trimmed
};

// The ends that end= names, in the order messages list them; `stack` is the stack running into
// the program (StopReason::stack_fault).
struct EndWord {
    std::string_view word;
    std::optional<StopReason> reason;
};
inline constexpr EndWord end_words[] = {
    {"returned", StopReason::returned},
    {"limit", StopReason::tstate_limit},
    {"halt", StopReason::halt},
    {"rom-window", StopReason::rom_window_exec},
    {"no-stand-in", StopReason::unknown_rom_entry},
    {"key-wait", StopReason::key_wait},
    {"stack", StopReason::stack_fault},
};

// Both return false with a message (without a program name) when the text is no form.
bool parse_reading(std::string_view text, Reading& reading, std::string& error);
bool parse_assertion(std::string_view text, Assertion& assertion, std::string& error);

// The machine after a run, as the forms read it.
struct FinalState {
    const Machine& machine;
    const RunResult& result;
};

// What the reading finds, written as a form that holds: "A=3", "{5=0", "end=limit",
// "tstates=1234", "text 1 \"HI\", text 2 \"\"", "array 0 3: 1 2 3 4".
std::string show(const Reading& reading, const FinalState& state);

struct Verdict {
    bool holds;
    std::string found;  // show() of the assertion's reading
};
Verdict check(const Assertion& assertion, const FinalState& state);

}  // namespace tobz::sim::state
