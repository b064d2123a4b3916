// SPDX-License-Identifier: GPL-2.0-or-later
// A sparse 64 KiB Z80 address space as one link of sdldz80 wrote it to an Intel HEX file.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tobz::runtime_gen {

struct AddressRange {
    std::uint32_t first = 0;  // inclusive
    std::uint32_t end = 0;    // exclusive
};

class MemoryImage {
  public:
    // Records a byte; false when the address was already written (two areas overlap).
    bool store(std::uint32_t address, std::uint8_t value);
    [[nodiscard]] bool written(std::uint32_t address) const { return written_.test(address); }
    [[nodiscard]] std::uint8_t at(std::uint32_t address) const { return bytes_[address]; }
    // The maximal runs of written addresses, in ascending order.
    [[nodiscard]] std::vector<AddressRange> runs() const;
    [[nodiscard]] std::vector<std::uint8_t> slice(std::uint32_t first, std::uint32_t end) const;

  private:
    std::array<std::uint8_t, 0x10000> bytes_{};
    std::bitset<0x10000> written_;
};

struct HexParse {
    MemoryImage image;
    std::string error;  // empty on success
};

// Reads the linker's Intel HEX text through fileio's reader; a byte written twice is an error.
HexParse parse_intel_hex(std::string_view text);

}  // namespace tobz::runtime_gen
