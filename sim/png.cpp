// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/png.h"

#include <stb_image_write.h>

namespace tobz::sim {

namespace {
// Draws the display's columns into an RGB buffer and saves such a buffer as a PNG.
// render_picture() sizes the buffer, floods it with the ground colour and then paints one square
// per dot, lit or unlit, so whatever it skips stays ground. write_png() relies on the layout made
// there: rows from the top, three bytes a pixel, no padding between rows.
constexpr std::uint8_t ground[3] = {lcd_ground.r, lcd_ground.g, lcd_ground.b};
constexpr std::uint8_t unlit[3] = {lcd_unlit.r, lcd_unlit.g, lcd_unlit.b};
constexpr std::uint8_t lit[3] = {lcd_lit.r, lcd_lit.g, lcd_lit.b};
constexpr int margin = 3;  // in display pixels
constexpr int line_gap = 2;
// The glass leaves out every sixth physical column, so characters stand apart.
constexpr int places = target::glass_columns;
}  // namespace

Picture render_picture(const ScreenColumns& columns, int scale) {
    Picture p;
    // A scale of 0 or less would give an empty or negative size, so it counts as 1.
    if (scale < 1) scale = 1;
    p.width = (places + 2 * margin) * scale;
    p.height = (target::view_rows + line_gap + 2 * margin) * scale;
    p.rgb.resize(static_cast<std::size_t>(p.width) * p.height * 3);
    for (std::size_t i = 0; i < p.rgb.size(); i += 3)
        std::copy(ground, ground + 3, p.rgb.begin() + i);
    // Dots leave a one-pixel seam at larger scales, as the glass of a dot-matrix display does.
    const int dot = scale >= 3 ? scale - 1 : scale;
    using target::line_columns, target::line_rows;
    for (int line = 0; line < target::display_lines; ++line)
        for (int x = 0; x < line_columns; ++x)
            for (int row = 0; row < line_rows; ++row) {
                // Bit 0 is the top row of a line, and the second line's columns follow the
                // first's.
                const bool on = (columns[line_columns * line + x] >> row) & 1;
                const std::uint8_t* colour = on ? lit : unlit;
                const int left = (margin + target::physical_column(x)) * scale;
                const int top = (margin + line_rows * line + row + line * line_gap) * scale;
                for (int dy = 0; dy < dot; ++dy)
                    for (int dx = 0; dx < dot; ++dx) {
                        // Widened before the multiplication, so that large pictures do not
                        // overflow int. With a width of 100, dot (2, 1) starts at byte 306.
                        const std::size_t at =
                            (static_cast<std::size_t>(top + dy) * p.width + left + dx) * 3;
                        std::copy(colour, colour + 3, p.rgb.begin() + at);
                    }
            }
    return p;
}

bool write_png(const std::string& path, const Picture& picture) {
    return stbi_write_png(path.c_str(), picture.width, picture.height, 3, picture.rgb.data(),
                          picture.width * 3) != 0;
}

}  // namespace tobz::sim
