// SPDX-License-Identifier: GPL-2.0-or-later
// Text read back from the display by the simulator's font: every character the display shows
// with a glyph of its own is found where it was printed, at any column; your own glyphs and the
// cells of control mode never read as characters; text runs on across the two lines.
#include "sim/state/display_text.h"

#include <gtest/gtest.h>

#include "tests/support/program_run.h"

namespace tobz::sim::state {
namespace {

Columns shown(const std::string& source) {
    const auto run = test::run_basic(source);
    EXPECT_TRUE(run.returned()) << source << "\n" << run.describe();
    return run.returned() ? run.machine().screen() : Columns{};
}

TEST(DisplayText, EveryCharacterIsFoundWhereItWasPrintedAtAnyColumn) {
    // 0 and 120 start a line, 3 and 58 are inside cells, 115 ends the first line.
    const int columns[] = {0, 3, 58, 115, 120, 201};
    for (int code = 0x21; code <= 0x7A; ++code) {
        const char c = static_cast<char>(code);
        if (!readable(c)) continue;
        for (const int column : columns) {
            const Columns display = shown("10 CURSOR " + std::to_string(column) + ": CHR$ " +
                                          std::to_string(code) + "\n");
            const std::string text(1, c);
            EXPECT_EQ(find_text(display, text, 0), column) << "'" << c << "' at " << column;
            EXPECT_EQ(find_text(display, text, column < 120 ? 1 : 2), column)
                << "'" << c << "' at " << column;
            EXPECT_EQ(find_text(display, text, column < 120 ? 2 : 1), std::nullopt)
                << "'" << c << "' at " << column;
        }
    }
}

TEST(DisplayText, OnlyCodesWithAGlyphOfTheirOwnCanBeNamed) {
    for (int code = 0; code < 256; ++code) {
        const bool own = (code >= 0x20 && code <= 0x5F) || (code >= 0x61 && code <= 0x7A);
        EXPECT_EQ(readable(static_cast<char>(code)), own) << code;
    }
}

TEST(DisplayText, YourOwnGlyphsNeverReadAsCharacters) {
    // Glyph 1 a diamond, glyph 2 a box; then the letters of control mode print glyphs 1 to 3,
    // the third left blank.
    const Columns display = shown("10 {5;1C3E7F3E1C: {10;7F4141417F\n20 \"}ABC}\"\n");
    for (int code = 0x21; code <= 0x7A; ++code) {
        const char c = static_cast<char>(code);
        if (!readable(c)) continue;
        EXPECT_EQ(find_text(display, std::string(1, c), 0), std::nullopt) << c;
    }
    EXPECT_EQ(find_text(display, "ABC", 0), std::nullopt);
    EXPECT_EQ(read_line(display, 1), "??");
}

TEST(DisplayText, ControlModeLettersAreNotThoseLetters) {
    // "}HI}" prints glyphs 8 and 9 of the array, blank here; the H and I after it are letters.
    const Columns display = shown("10 \"}HI}HI\"\n");
    EXPECT_EQ(find_text(display, "HI", 0), 10);
    EXPECT_EQ(find_text(display, "HIHI", 0), std::nullopt);
    EXPECT_EQ(read_line(display, 1), "  HI");
}

TEST(DisplayText, TextRunsOnFromTheFirstLineIntoTheSecond) {
    const Columns display = shown("10 CURSOR 110: \"ABCD\"\n");
    EXPECT_EQ(find_text(display, "ABCD", 0), 110);
    EXPECT_EQ(find_text(display, "AB", 1), 110);
    EXPECT_EQ(find_text(display, "CD", 2), 120);
    EXPECT_EQ(find_text(display, "ABCD", 1), std::nullopt);
    EXPECT_EQ(find_text(display, "ABCD", 2), std::nullopt);
    EXPECT_EQ(read_line(display, 1), std::string(22, ' ') + "AB");
    EXPECT_EQ(read_line(display, 2), "CD");
}

TEST(DisplayText, AGlyphSplitAcrossTheLinesIsFoundOnlyOnTheWholeDisplay) {
    const Columns split = shown("10 CURSOR 117: \"XY\"\n");
    EXPECT_EQ(find_text(split, "XY", 0), 117);
    EXPECT_EQ(find_text(split, "X", 1), std::nullopt);
    EXPECT_EQ(find_text(split, "Y", 2), 122);
    // From column 239 the cursor goes on at 0, and so does the search.
    const Columns wrapped = shown("10 CURSOR 237: \"AB\"\n");
    EXPECT_EQ(find_text(wrapped, "AB", 0), 237);
    EXPECT_EQ(find_text(wrapped, "B", 1), 2);
}

TEST(DisplayText, EveryModelShowsTheSameText) {
    for (const int model : {0, 1, 2, 5}) {
        test::RunOptions options;
        options.model = static_cast<std::uint8_t>(model);
        const auto run = test::run_basic("10 CURSOR 7: \"HI THERE\"\n", options);
        ASSERT_TRUE(run.returned()) << run.describe();
        EXPECT_EQ(find_text(run.machine().screen(), "HI THERE", 1), 7) << model;
    }
}

TEST(DisplayText, ReadingALineSaysWhatIsThere) {
    const Columns display =
        shown("10 CURSOR 3: \"SCORE 10\": CURSOR 120: \"A\": POKE 127: CURSOR 135: \"B\"\n");
    EXPECT_EQ(read_line(display, 1), "SCORE 10");
    EXPECT_EQ(read_line(display, 2), "A? B");
}

}  // namespace
}  // namespace tobz::sim::state
