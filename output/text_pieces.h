// SPDX-License-Identifier: GPL-2.0-or-later
// Listing lines are put together from pieces: text as it stands, characters, and numbers in the
// three forms the listing uses. Writing the digits directly keeps printf and its format parsing
// off the path that every instruction takes.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "fileio/hex_text.h"

namespace tobz {

// As %d and %zu print it.
class Decimal {
  public:
    template <std::integral T>
    explicit Decimal(T value) {
        // Widened before negating, so the most negative value of T has a magnitude too.
        unsigned long long magnitude = static_cast<unsigned long long>(value);
        bool negative = false;
        if constexpr (std::is_signed_v<T>) {
            negative = value < 0;
            if (negative) magnitude = 0ull - magnitude;
        }
        do {
            digits_[--start_] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (negative) digits_[--start_] = '-';
    }
    std::string_view view() const { return {digits_.data() + start_, digits_.size() - start_}; }

  private:
    std::array<char, 24> digits_{};
    std::size_t start_ = 24;
};

// As %02x prints a byte.
class Hex2 {
  public:
    explicit Hex2(std::uint8_t value) {
        fileio::put_hex_digits(digits_.data(), value, 2, fileio::HexCase::lower);
    }
    std::string_view view() const { return {digits_.data(), digits_.size()}; }

  private:
    std::array<char, 2> digits_;
};

// As %04x prints a 16-bit value.
class Hex4 {
  public:
    explicit Hex4(std::uint16_t value) {
        fileio::put_hex_digits(digits_.data(), value, 4, fileio::HexCase::lower);
    }
    std::string_view view() const { return {digits_.data(), digits_.size()}; }

  private:
    std::array<char, 4> digits_;
};

inline std::string_view piece_text(std::string_view text) {
    return text;
}
inline std::string_view piece_text(const char& ch) {
    return {&ch, 1};
}
inline std::string_view piece_text(const Decimal& number) {
    return number.view();
}
inline std::string_view piece_text(const Hex2& number) {
    return number.view();
}
inline std::string_view piece_text(const Hex4& number) {
    return number.view();
}

}  // namespace tobz
