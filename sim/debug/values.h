// SPDX-License-Identifier: GPL-2.0-or-later
// What the debugger makes of the state forms (sim/state/forms.h) on a stopped program. print,
// watch, set and conditions read the forms' words with their meanings; a program that has not
// ended has no end and no final count of T-states, so those two name no value here. print adds
// the value stack's top entries to vstack, a condition is an assertion that may compare any number
// (A=5, {5<3, text "HI"), and set writes the RAM cells the forms read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/machine.h"
#include "sim/state/forms.h"

namespace tobz::sim::debug {

// Each returns false with a message when the text is no such form.
bool parse_condition(std::string_view text, state::Assertion& condition, std::string& error);
// A reading of one number (no text, no range): what watch follows and setVariable reads back.
bool parse_number_reading(std::string_view text, state::Reading& reading, std::string& error);

bool holds(const state::Assertion& condition, const Machine& m);
// The number of a reading that has one.
std::uint16_t value_of(const state::Reading& reading, const Machine& m);
// As a form that holds: "A=3", "{5=0", "mem 0x0150=3", "array 0 3: 1 2 3 4", "VAL A=0", and
// "vstack=0x0249 (newest first: 5 3 0 ...)".
std::string show(const state::Reading& reading, const Machine& m);
// The value stack's top entries, newest first ("5 3 0 ..."): AREAD takes them in this order.
inline constexpr int value_stack_shown = 8;
std::string value_stack_text(const Machine& m);
// What print shows; false with the message when the text is no value.
bool print_value(std::string_view text, const Machine& m, std::string& shown);

// "A=5", "{5=3", "mem 0x0150=3", "cursor=120", "datap=0x0700": writes the cell; false with a
// message when the text names no cell that can be set or the value does not fit.
bool assign(std::string_view text, Machine& m, std::string& error);

// The key that `key` presses: a character ("A", its key) or a key code ("0x52"); nothing when the
// text is neither.
std::optional<std::uint8_t> key_named(std::string_view text);

}  // namespace tobz::sim::debug
