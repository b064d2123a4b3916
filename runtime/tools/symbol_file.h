// SPDX-License-Identifier: GPL-2.0-or-later
// The global symbols of one link, read from the NoICE file (.noi) that sdldz80 -j writes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace tobz::runtime_gen {

using SymbolMap = std::map<std::string, std::uint32_t, std::less<>>;

// Lines of the form "DEF name 0x1A2B"; every other line is ignored.
SymbolMap parse_noice_symbols(std::string_view text);

}  // namespace tobz::runtime_gen
