// SPDX-License-Identifier: GPL-2.0-or-later
// Hex numbers as every message, listing and file of the project writes them: upper-case digits,
// fixed width.
#pragma once

#include <cstdint>
#include <string>

namespace tobz::fileio {

enum class HexCase { upper, lower };  // messages and HEX files; the listing

// Writes the low `digits` hex digits of value at `at`; returns the position after them.
inline char* put_hex_digits(char* at, std::uint32_t value, int digits,
                            HexCase letters = HexCase::upper) {
    constexpr char upper[] = "0123456789ABCDEF";
    constexpr char lower[] = "0123456789abcdef";
    const char* digit = letters == HexCase::upper ? upper : lower;
    for (int i = 0; i < digits; ++i) at[i] = digit[(value >> (4 * (digits - 1 - i))) & 0x0F];
    return at + digits;
}

// "1F", "0100": the low `digits` digits, without a prefix.
inline std::string hex_digits(std::uint32_t value, int digits) {
    std::string text(static_cast<std::size_t>(digits), '0');
    put_hex_digits(text.data(), value, digits);
    return text;
}

// "0x1F", "0x0100".
inline std::string hex_number(std::uint32_t value, int digits) {
    return "0x" + hex_digits(value, digits);
}

}  // namespace tobz::fileio
