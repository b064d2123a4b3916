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

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};
Picture render_picture(const ScreenColumns& columns, int scale);
bool write_png(const std::string& path, const Picture& picture);

}  // namespace tobz::sim
