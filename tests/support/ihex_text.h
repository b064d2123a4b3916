// SPDX-License-Identifier: GPL-2.0-or-later
// A strict reader of Intel HEX text, independent of the simulator's, for comparing images.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tobz::harness {

// Address -> byte; nullopt (with why) when a record is malformed or a checksum is wrong.
std::optional<std::map<std::uint32_t, std::uint8_t>> read_ihex(std::string_view text,
                                                               std::string* why = nullptr);

}  // namespace tobz::harness
