// SPDX-License-Identifier: GPL-2.0-or-later
// Intel HEX images as the compiler writes them: data and end records, 16-bit addresses, all
// inside the target's RAM.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tobz::sim {

struct HexSegment {
    std::uint16_t address;
    std::vector<std::uint8_t> bytes;
};

struct HexImage {
    std::vector<HexSegment> segments;  // one per data record, in file order
};

struct HexError {
    int line = 0;  // 1-based; 0 when the fault is the file as a whole
    std::string message;
};

// Parses the text of a HEX file; returns false and fills `error` on the first fault.
bool parse_hex(std::string_view text, HexImage& image, HexError& error);

// Reads and parses a file; on failure `message` reads "PATH:LINE: what" (or "PATH: what").
bool load_hex_file(const std::string& path, HexImage& image, std::string& message);

}  // namespace tobz::sim
