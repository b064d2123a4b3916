// SPDX-License-Identifier: GPL-2.0-or-later
// The program image: target 0x0100 upward, written once, front to back. Nothing is ever written
// at or past `limit` (the system byte 0x790D, which the runtime overwrites at every start);
// emitters ask `fits` first and report "program too large" instead.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "target/memory_map.h"

namespace tobz {

class CodeImage {
  public:
    static constexpr std::size_t capacity = target::image_capacity;
    // Bytes the program may use: 0x0100-0x790C.
    static constexpr std::size_t limit = target::image_end - target::load_address;
    static_assert(limit <= capacity);

    std::size_t cursor() const { return cursor_; }
    std::uint16_t current_address() const {
        return static_cast<std::uint16_t>(target::load_address + cursor_);
    }
    bool fits(std::size_t count) const { return count <= limit - cursor_; }

    // The callers ask `fits` first, so a write past the limit or a patch outside the written
    // bytes is a fault of the compiler itself: it stops the run in every build type.
    void emit_byte(std::uint8_t value) {
        check(fits(1), "emit_byte past the end of the image");
        bytes_[cursor_++] = value;
    }
    void emit_word(std::uint16_t value) {
        emit_byte(static_cast<std::uint8_t>(value & 0xFF));
        emit_byte(static_cast<std::uint8_t>(value >> 8));
    }
    // Leaves two bytes for a fixup to fill in later.
    void reserve_word() {
        check(fits(2), "reserve_word past the end of the image");
        cursor_ += 2;
    }
    void patch_word(std::size_t index, std::uint16_t value) {
        check(index + 2 <= cursor_, "patch_word outside the written image");
        bytes_[index] = static_cast<std::uint8_t>(value & 0xFF);
        bytes_[index + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    // Copies a block of ready code; false (and nothing copied) when it does not fit.
    bool append(std::span<const std::uint8_t> block);

    std::span<const std::uint8_t> bytes() const { return {bytes_.data(), cursor_}; }

  private:
    // Prints what broke and aborts; never compiled out (an assert would be, in release builds).
    [[noreturn]] static void broken(const char* what);
    static void check(bool holds, const char* what) {
        if (!holds) broken(what);
    }

    std::array<std::uint8_t, capacity> bytes_{};
    std::size_t cursor_ = 0;
};

}  // namespace tobz
