// SPDX-License-Identifier: GPL-2.0-or-later
// The font that the simulated ROM carries: 256 glyphs of 5 column bytes, bit 0 at the top.
#pragma once

#include <array>
#include <cstdint>

namespace tobz::sim {

inline constexpr int font_bytes = 256 * 5;
std::array<std::uint8_t, font_bytes> make_font();

}  // namespace tobz::sim
