// SPDX-License-Identifier: GPL-2.0-or-later
// The one table from a PC's keys to the machine's: which key code a PC key presses (and which
// with Shift), which matrix line and bit it holds for INT, and the keys that steer live mode
// itself (quit, break, pause, reset, screenshot). Both faces and docs/simulator.md read it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tobz::sim::live {

enum class Control { none, quit, brk, pause, reset, screenshot };

struct MatrixKey {
    std::uint8_t port = 0;  // 0: none
    std::uint8_t line = 0;
    std::uint8_t bits = 0;
};

// A PC key that is not a character: arrows, Enter, function keys.
enum class PcKey {
    enter,
    backspace,
    tab,
    escape,
    up,
    down,
    left,
    right,
    home,
    end,
    insert,
    del,
    f1,
    f2,
    f3,
    f4,
    f5,
    f7,
    f8,
    f9,
    f10,
    f12,
};

struct SpecialKeyRow {
    PcKey key;
    const char* name;  // as docs/simulator.md names it
    const char* term;  // what a terminal sends for it (xterm), or nullptr
    int code;          // the machine's key code, or -1
    Control control;   // or a key of live mode itself
    MatrixKey matrix;  // the INT bit it also holds
};
std::span<const SpecialKeyRow> special_keys();
const SpecialKeyRow* special_key(PcKey key);

// A character typed on the PC: the key code whose character it is (Shift is in the character:
// `a` presses the small-letter key 0x53, `A` the capital 0x34), and the INT bit of Space.
std::optional<std::uint8_t> code_for_character(char c);
MatrixKey matrix_for_character(char c);
// What Shift makes of an unshifted character on a US keyboard, for the window, which sees keys
// rather than characters.
char shifted(char c);

// The Ctrl+letter alternatives of the terminal, for terminals that keep function keys.
Control control_for_ctrl(char letter);  // 'c' -> quit ...

}  // namespace tobz::sim::live
