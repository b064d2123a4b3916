// SPDX-License-Identifier: GPL-2.0-or-later
// A few Z80 instruction forms written as bytes, so that tests can state small programs in
// readable lines instead of hex dumps.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace tobz::sim::test {

struct Snippet {
    std::vector<std::uint8_t> bytes;

    Snippet& raw(std::initializer_list<std::uint8_t> b) {
        bytes.insert(bytes.end(), b);
        return *this;
    }
    Snippet& ld_a(std::uint8_t n) { return raw({0x3E, n}); }               // ld a,#n
    Snippet& ld_b(std::uint8_t n) { return raw({0x06, n}); }               // ld b,#n
    Snippet& ld_de(std::uint16_t n) { return raw({0x11, lo(n), hi(n)}); }  // ld de,#n
    Snippet& ld_hl(std::uint16_t n) { return raw({0x21, lo(n), hi(n)}); }  // ld hl,#n
    Snippet& out(std::uint8_t port) { return raw({0xD3, port}); }          // out (port),a
    Snippet& out(std::uint8_t port, std::uint8_t v) { return ld_a(v).out(port); }
    Snippet& in(std::uint8_t port) { return raw({0xDB, port}); }                // in a,(port)
    Snippet& store_a(std::uint16_t at) { return raw({0x32, lo(at), hi(at)}); }  // ld (at),a
    Snippet& in_to(std::uint8_t port, std::uint16_t at) { return in(port).store_a(at); }
    Snippet& call(std::uint16_t at) { return raw({0xCD, lo(at), hi(at)}); }  // call at
    Snippet& jp(std::uint16_t at) { return raw({0xC3, lo(at), hi(at)}); }    // jp at
    Snippet& nop() { return raw({0x00}); }
    Snippet& di() { return raw({0xF3}); }
    Snippet& halt() { return raw({0x76}); }
    Snippet& ret() { return raw({0xC9}); }

    static std::uint8_t lo(std::uint16_t v) { return static_cast<std::uint8_t>(v & 0xFF); }
    static std::uint8_t hi(std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); }
};

// Where tests put their snippets: inside user-code space, clear of the RAM cells.
inline constexpr std::uint16_t code_at = 0x4000;
// Where snippets store what they read, for the test to look at.
inline constexpr std::uint16_t results_at = 0x6000;

}  // namespace tobz::sim::test
