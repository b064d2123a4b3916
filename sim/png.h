// SPDX-License-Identifier: GPL-2.0-or-later
// The display as a picture a person can read: each pixel a square of `scale` screen pixels on an
// LCD-coloured ground, the two lines a little apart and a blank column between characters, as on
// the glass.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/display.h"

namespace tobz::sim {

inline constexpr int default_png_scale = 6;

// The three colours of the glass: ground, a dot that is off, a dot that is on.
struct Rgb {
    std::uint8_t r, g, b;
};
inline constexpr Rgb lcd_ground{0xC4, 0xCF, 0xA1};
inline constexpr Rgb lcd_unlit{0xB8, 0xC4, 0x96};
inline constexpr Rgb lcd_lit{0x23, 0x2B, 0x1F};

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};
Picture render_picture(const ScreenColumns& columns, int scale);
bool write_png(const std::string& path, const Picture& picture);

}  // namespace tobz::sim
