// SPDX-License-Identifier: GPL-2.0-or-later
// The forms that name a piece of a machine's state, and the assertions made of them:
//   A=5  @=0  VAL A=0  {5=3  mem 0x0150=3  PEEK 5=0  cursor=120  datap=0x0700  notelen=0
//   vstack=0x0249  end=returned  tstates<=N  text "HI"  text 2 "HI"
// A Reading is the left-hand side alone ("A", "{5", "mem 0x0150", "array 0 15", "text 2"). This is
// the one home of the forms: tobz-sim's checks after a run and the debugger's print, watch, set
// and conditions on a stopped program read the same words with the same meanings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/machine.h"

namespace tobz::sim::state {

enum class Subject {
    variable,      // A-Z and @
    second_bank,   // VAL A: a variable of the bank that VAL swaps in
    array,         // {5, array 0 15
    memory,        // mem 0x0150, mem 0x0150 0x015F
    peek,          // PEEK 5: a display column, as the dialect's PEEK reads it
    cursor,        // the text cursor
    data_pointer,  // datap: where the next DATA byte is read
    note_length,   // notelen
    vstack,        // the pointer to the top of the value stack of DIM and AREAD
    end,
    tstates,
    text,
};

struct Reading {
    Subject subject = Subject::variable;
    char variable = 'A';      // '@' or 'A'-'Z', for a variable of either bank
    std::uint16_t first = 0;  // array element, memory address or display column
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

// Which forms compare with <, <=, > and >=. A test asserts what a value is, and only the count of
// T-states has a bound (tstates<=N); a debugger's condition compares any number ({3>=10).
enum class Comparisons { tstates_only, every_number };

// Both return false with a message (without a program name) when the text is no form.
bool parse_reading(std::string_view text, Reading& reading, std::string& error);
bool parse_assertion(std::string_view text, Assertion& assertion, std::string& error,
                     Comparisons comparisons = Comparisons::tstates_only);
// The subject that the text's first word names, nothing when it names none: a reader that takes
// only some of the forms refuses the others in its own words before it parses.
std::optional<Subject> subject_named(std::string_view text);

// The RAM cell a one-cell reading reads (the low byte of an address); nothing for PEEK, end,
// tstates and text, which are no RAM cells.
std::optional<std::uint16_t> cell_of(const Reading& reading);
// datap and vstack read an address: two cells, low byte first, written 0x0700.
bool reads_address(Subject subject);
// The reading's name alone, as show() writes it: "A", "VAL A", "{5", "mem 0x0150", "PEEK 5".
std::string name_of(const Reading& reading);
// A number the reading read, as show() writes it: an address in hex, anything else in decimal.
std::string number_text(const Reading& reading, std::uint64_t number);

// The machine as the forms read it, with the result of its run. Only end and tstates read the
// result, so a reader of a program that has not ended (the debugger) leaves those two out.
struct FinalState {
    const Machine& machine;
    const RunResult& result;
};

// The number a reading finds (a range: its first cell); nothing for end and text.
std::optional<std::uint64_t> number_of(const Reading& reading, const FinalState& state);
// What the reading finds, written as a form that holds: "A=3", "{5=0", "end=limit",
// "tstates=1234", "datap=0x0700", "text 1 \"HI\", text 2 \"\"", "array 0 3: 1 2 3 4".
std::string show(const Reading& reading, const FinalState& state);

struct Verdict {
    bool holds;
    std::string found;  // show() of the assertion's reading
};
Verdict check(const Assertion& assertion, const FinalState& state);

}  // namespace tobz::sim::state
