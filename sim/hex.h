// SPDX-License-Identifier: GPL-2.0-or-later
// Intel HEX images as the target loads them: the records of fileio's reader, all inside the
// target's RAM.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/input_error.h"

namespace tobz::sim {

struct HexSegment {
    std::uint16_t address;
    std::vector<std::uint8_t> bytes;
};

struct HexImage {
    std::vector<HexSegment> segments;  // one per data record, in file order
};

using fileio::InputError;

// Parses the text of a HEX file; returns false and fills `error` on the first fault.
bool parse_hex(std::string_view text, HexImage& image, InputError& error);

// Reads and parses a file; on failure `message` reads "PATH:LINE: what" (or "PATH: what"), or,
// for a .bas file that is no image, says to compile it first.
bool load_hex_file(const std::string& path, HexImage& image, std::string& message);

}  // namespace tobz::sim
