// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/state/display_text.h"

#include "sim/font.h"

namespace tobz::sim::state {

namespace {

using Glyph = std::array<std::uint8_t, glyph_columns>;

// Holds the whole font, five column bytes per character code, so that a glyph is a plain copy from
// 5 * code on.
struct Font {
    std::array<std::uint8_t, font_bytes> bytes = make_font();
    Glyph glyph(char c) const {
        Glyph g{};
        const auto code = static_cast<unsigned char>(c);
        // Bit 7 is masked off, so a display column that has it set matches no glyph.
        for (int i = 0; i < glyph_columns; ++i) g[i] = bytes[glyph_columns * code + i] & 0x7F;
        return g;
    }
};

const Font& font() {
    static const Font f;  // built once, read only
    return f;
}

bool glyph_at(const Columns& columns, int start, const Glyph& g) {
    // Wraps at the end of the display: a glyph starting at 238 is compared with columns 238, 239,
    // 0, 1 and 2.
    for (int i = 0; i < glyph_columns; ++i)
        if (columns[(start + i) % 240] != g[i]) return false;
    return true;
}

bool text_at(const Columns& columns, int start, std::string_view text) {
    for (std::size_t k = 0; k < text.size(); ++k)
        if (!glyph_at(columns, start + glyph_columns * static_cast<int>(k), font().glyph(text[k])))
            return false;
    return true;
}

// The printable character other than a blank whose glyph starts at `start`, or 0.
char character_at(const Columns& columns, int start) {
    // The lowest code wins if two glyphs are alike.
    for (int c = 0x21; c <= 0x7A; ++c)
        if (readable(static_cast<char>(c)) &&
            glyph_at(columns, start, font().glyph(static_cast<char>(c))))
            return static_cast<char>(c);
    return 0;
}

bool blank(const Columns& columns, int first, int end) {
    // end is exclusive and does not wrap; an empty range counts as blank.
    for (int x = first; x < end; ++x)
        if (columns[x] != 0) return false;
    return true;
}

}  // namespace

bool readable(char c) {
    return (c >= 0x20 && c <= 0x5F) || (c >= 0x61 && c <= 0x7A);
}

std::optional<int> find_text(const Columns& columns, std::string_view text, int line) {
    const int width = glyph_columns * static_cast<int>(text.size());
    const int first = line == 0 ? 0 : (line - 1) * line_columns;
    const int last = line == 0 ? 239 : first + line_columns - width;
    if (width > (line == 0 ? 240 : line_columns)) return std::nullopt;
    for (int start = first; start <= last; ++start)
        if (text_at(columns, start, text)) return start;
    return std::nullopt;
}

std::string read_line(const Columns& columns, int line) {
    const int first = (line - 1) * line_columns;
    const int end = first + line_columns;
    std::string text;
    int x = first;
    while (x + glyph_columns <= end) {
        if (const char c = character_at(columns, x)) {
            text += c;
            x += glyph_columns;
            continue;
        }
        // A glyph that starts a few columns on: skip to it, and say "?" only when the skipped
        // columns held pixels.
        int next = x + 1;
        while (next < x + glyph_columns && next + glyph_columns <= end &&
               !character_at(columns, next))
            ++next;
        // Tells a glyph found from a search that ran out. Skipped blank columns add nothing, so a
        // gap of seven reads as one blank: five columns make the blank, two are skipped.
        const bool found = next < x + glyph_columns && next + glyph_columns <= end;
        if (found) {
            if (!blank(columns, x, next)) text += '?';
            x = next;
            continue;
        }
        text += blank(columns, x, x + glyph_columns) ? ' ' : '?';
        x += glyph_columns;
    }
    // Up to four columns can be left over: when the text starts 3 columns in, 23 glyphs fill 115
    // of the remaining 117.
    if (!blank(columns, x, end)) text += '?';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace tobz::sim::state
