// SPDX-License-Identifier: GPL-2.0-or-later
// The words the debugger reads and sets state with. print and conditions take the assertion
// forms of tobz-sim's checks first (sim/state/forms.h: A  @  {5  mem 0x0150  cursor  array 0 15
// text 1); the words here add what only a stopped program has to show: VAL A (the second bank),
// PEEK 5 (a display column, as the dialect's PEEK reads it), datap, notelen and vstack, and the
// cells that set writes. A condition is a reading, a comparison and a number: A=5, {5<3.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/machine.h"
#include "sim/state/forms.h"

namespace tobz::sim::debug {

enum class Subject {
    variable,
    second_bank,
    array,
    memory,
    cursor,
    peek,
    data_pointer,
    note_length,
    vstack
};

struct Reading {
    Subject subject = Subject::variable;
    char variable = 'A';      // '@' or 'A'-'Z'
    std::uint16_t first = 0;  // array element, memory address or display column
    std::uint16_t last = 0;   // the same, or the end of a range ("array 0 15")
};

enum class Compare { equal, less, less_equal, greater, greater_equal };

struct Condition {
    std::optional<state::Assertion> shared;  // an assertion form, when the text is one
    Reading reading;
    Compare compare = Compare::equal;
    std::uint64_t number = 0;
};

// Each returns false with a message when the text is no such form.
bool parse_reading(std::string_view text, Reading& reading, std::string& error);
bool parse_condition(std::string_view text, Condition& condition, std::string& error);

// The RAM cell of a one-cell reading (the low byte of a word), nothing for PEEK and ranges.
std::optional<std::uint16_t> cell_of(const Reading& reading);
// The value of a one-cell reading (a range gives its first cell).
std::uint16_t value_of(const Reading& reading, const Machine& m);
// As a form that holds: "A=3", "{5=0", "mem 0x0150=3", "array 0 3: 1 2 3 4", "VAL A=0".
std::string show(const Reading& reading, const Machine& m);
// The reading's name alone, as show() writes it: "A", "{5", "mem 0x0150".
std::string name_of(const Reading& reading);
bool holds(const Condition& condition, const Machine& m);
// The value stack's top entries, newest first ("5 3 0 ..."): AREAD takes them in this order.
inline constexpr int value_stack_shown = 8;
std::string value_stack_text(const Machine& m);
// What print shows: an assertion form's reading, else one of the words here; false with the
// message when the text is neither.
bool print_value(std::string_view text, const Machine& m, std::string& shown);

// "A=5", "{5=3", "mem 0x0150=3", "cursor=120": writes the cell; false with a message when the
// text names no cell that can be set or the value does not fit.
bool assign(std::string_view text, Machine& m, std::string& error);

}  // namespace tobz::sim::debug
