// SPDX-License-Identifier: GPL-2.0-or-later
// Text read back from the display's pixels by the simulator's own font. A cell shows a character
// when its five columns equal that character's glyph, wherever it starts: text printed at any
// column is found, and text that runs from the end of the first line into the second reads on.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tobz::sim::state {

using Columns = std::array<std::uint8_t, 240>;  // Machine::screen(): the visible column bytes

inline constexpr int line_columns = 120;
inline constexpr int glyph_columns = 5;

// The characters a text can name: those the runtime draws with their own glyph of the font
// (codes 0x20-0x5F and 0x61-0x7A). Every other code draws a blank, a substitute or the array's
// glyphs, so a text naming it could never be told from a blank or from your own glyph.
bool readable(char c);

// Where `text` starts on the display: line 0 searches all 240 columns in cursor order (from
// column 239 it goes on at 0, as the cursor does), line 1 or 2 only inside that line.
std::optional<int> find_text(const Columns& columns, std::string_view text, int line);

// What line 1 or 2 shows as text, for messages and the debugger: a character where a glyph
// starts, a blank for five blank columns, "?" for pixels that are no character; trailing blanks
// left out.
std::string read_line(const Columns& columns, int line);

}  // namespace tobz::sim::state
