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
inline constexpr std::uint64_t default_clock_hz = 4'000'000;

// A moment or a length in T-states, or in target seconds at clock_hz: `1.5s`, `200ms` (a
// fraction is rounded down to a whole T-state). Plain numbers are T-states, as parse_number reads.
bool parse_time(std::string_view text, std::uint64_t clock_hz, std::uint64_t& tstates);
bool is_seconds(std::string_view text);  // ends in s or ms, so parse_time needs a clock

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

    // For keys pressed as a run goes on (live mode): ends at t the holds of `code` (or of the
    // matrix bits) that are down at t; a hold that began at t still counts as a press.
    void release_key(std::uint8_t code, std::uint64_t t);
    void release_matrix(std::uint8_t port, std::uint8_t line, std::uint8_t bits, std::uint64_t t);
    // Drops the holds that ended at or before t and the presses already taken, so that a long
    // session asks no more of key_down than a short one. Only for times no later read will
    // go back before.
    void forget_ended(std::uint64_t t);

    // Parses the text form (docs/simulator.md) and adds its entries; on a bad line returns false
    // and sets `error` to its line and what is wrong with it. Times in seconds are taken at
    // clock_hz.
    bool parse(std::string_view text, fileio::InputError& error,
               std::uint64_t clock = default_clock_hz);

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
    // Makes every press count again, for a run that starts over with the same script (presses
    // that forget_ended dropped are gone).
    void rewind_presses() { next_press_ = 0; }
    std::size_t held_count() const { return keys_.size() + matrix_.size(); }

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
    // Every press, for 0xBCFD: kept apart from keys_ so that ended holds can go while their
    // presses still wait to be taken.
    std::vector<Press> presses_;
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
