// SPDX-License-Identifier: GPL-2.0-or-later
// What the person at the keyboard does, as a script over time: which ROM key code is held, which
// matrix bits the keyboard ports show, and from when the break bit is set. The machine asks it at
// the T-state of each ROM key call or port read, so a run with the same script is always the same.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/input_error.h"

namespace tobz::sim {

// A number as key scripts and options write it: decimal or 0x hex, with optional _ separators.
bool parse_number(std::string_view text, std::uint64_t& value);

inline constexpr std::uint64_t forever = ~std::uint64_t{0};

class KeyScript {
  public:
    // Key code `code` (as ROM 0xBE53 and 0xBCFD report it) is held from T-state `from` up to,
    // not including, `to`.
    void hold_key(std::uint8_t code, std::uint64_t from, std::uint64_t to);
    // While port 0x11 selects a line that shares a bit with `line`, reads of `port` (0x10 or
    // 0x13) show `bits`, from `from` up to `to`.
    void hold_matrix(std::uint8_t port, std::uint8_t line, std::uint8_t bits, std::uint64_t from,
                     std::uint64_t to);
    // Port 0x1F bit 7 reads 1 from this T-state on.
    void set_break(std::uint64_t from);
    void clear();

    // Parses the text form (docs/simulator.md) and adds its entries; on a bad line returns false
    // and sets `error` to its line and what is wrong with it.
    bool parse(std::string_view text, fileio::InputError& error);

    // The key down at T-state t: the first scripted key, in script order, whose interval holds t.
    std::optional<std::uint8_t> key_down(std::uint64_t t) const;
    std::uint8_t matrix(std::uint8_t port, std::uint8_t line, std::uint64_t t) const;
    bool break_set(std::uint64_t t) const;

    struct Press {
        std::uint64_t at;
        std::uint8_t code;
    };
    // The next key press not yet taken by a wait for a key, in order of press time; a press that
    // lies in the past still counts, so a script of presses feeds INPUT whatever its timing.
    std::optional<Press> take_press();
    // Makes every press count again, for a run that starts over with the same script.
    void rewind_presses() { next_press_ = 0; }
    // How many presses were taken, and going back to such a moment (a debugger's step back).
    std::size_t presses_taken() const { return next_press_; }
    void set_presses_taken(std::size_t n) { next_press_ = n; }

  private:
    struct Held {
        std::uint8_t code;
        std::uint64_t from, to;
    };
    struct Matrix {
        std::uint8_t port, line, bits;
        std::uint64_t from, to;
    };
    std::vector<Held> keys_;
    std::vector<Matrix> matrix_;
    std::uint64_t break_from_ = forever;
    std::vector<std::size_t> press_order_;  // indices into keys_, by press time
    std::size_t next_press_ = 0;
    bool presses_sorted_ = true;
    void sort_presses();
};

// Rows of the key-to-character table: key codes from `first` on give the characters of `chars`;
// every other code gives itself.
struct KeyRow {
    std::uint8_t first;
    std::string_view chars;
};
std::span<const KeyRow> key_character_rows();

// The character that ROM 0xBE56 gives for a key code.
std::uint8_t key_character(std::uint8_t code);
// The key code whose character is c (the first in the table), if any key gives it.
std::optional<std::uint8_t> key_for_character(std::uint8_t c);

}  // namespace tobz::sim
