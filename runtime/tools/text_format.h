// SPDX-License-Identifier: GPL-2.0-or-later
// Number formats of the generator's messages and of the generated source.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace tobz::runtime_gen {

inline std::string hex16(std::uint32_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value & 0xFFFF));
    return text;
}

inline std::string hex8(std::uint8_t value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(value));
    return text;
}

}  // namespace tobz::runtime_gen
