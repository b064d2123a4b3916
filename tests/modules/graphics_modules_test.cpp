// SPDX-License-Identifier: GPL-2.0-or-later
// Graphics modules: on, grad, cos, tron, troff, pi, peek, under each display model. Every
// check reads the display back column by column.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "target/memory_map.h"
#include "tests/support/program_run.h"

namespace tobz::test {
namespace {

using Columns = std::array<std::uint8_t, 240>;

// Two DEG lines of 120 columns each set every pixel of the display.
std::string all_pixels_set() {
    // DEG takes two hex digits per column, so 120 pairs fill one text line and the second
    // statement fills the other.
    std::string line = "DEG ";
    for (int i = 0; i < 120; ++i) line += "7F";
    return line + "\n" + line + "\n";
}

// The array starts uninitialised, so fill must set all 240 entries before a test changes single
// ones.
Columns filled(std::uint8_t value) {
    Columns columns;
    columns.fill(value);
    return columns;
}

// Columns 0-119 hold pixel rows 0-6 and columns 120-239 hold rows 7-13. Pixel x,y is therefore bit
// y%7 of column x+120*(y/7), and the expected values below are worked out that way.
class GraphicsModules : public ::testing::TestWithParam<int> {
  protected:
    ProgramRun run(const std::string& source) const {
        RunOptions options;
        options.model = static_cast<std::uint8_t>(GetParam());
        return run_basic(source, options);
    }
    // Runs the source and compares the whole display with the expected columns.
    void expect_display(const std::string& source, const Columns& want) const {
        // A failed ASSERT in here leaves this helper but not the calling test, so later calls in
        // the same test still run.
        const ProgramRun r = run(source);
        ASSERT_TRUE(r.returned()) << r.describe();
        const Columns got = display_columns(r.machine());
        for (int i = 0; i < 240; ++i)
            EXPECT_EQ(got[static_cast<std::size_t>(i)], want[static_cast<std::size_t>(i)])
                << "column " << i << "\n"
                << display_art(r.machine());
    }
};

// A pattern of seven bits starting at row 2 covers rows 2-8 and so spans both text lines: five
// bits land in column 3 as 0x7C, the remaining two in column 123 as 0x03.
TEST_P(GraphicsModules, GradPlacesPatternBitZeroOnTheOriginRow) {
    Columns want = filled(0);
    want[3] = 0x7C;    // rows 2-6
    want[123] = 0x03;  // rows 7 and 8
    expect_display("ON 3,2: GRAD 7F", want);

    // The second GRAD would start elsewhere if the first had moved the origin; the stored
    // coordinates must still be 3 and 2.
    const ProgramRun r = run("ON 3,2: GRAD 7F: GRAD 80");
    ASSERT_TRUE(r.returned()) << r.describe();
    EXPECT_EQ(r.machine().read(target::graph_x), 3);  // GRAD does not move the origin
    EXPECT_EQ(r.machine().read(target::graph_y), 2);
}

TEST_P(GraphicsModules, GradOnlySetsPixelsAndDropsRowsBelowThirteen) {
    Columns want = filled(0);
    want[0] = 0x05;    // POKEd text pixels stay
    want[10] = 0x45;   // pattern 01 at row 6, over the POKEd 05
    want[131] = 0x07;  // pattern 0E at row 6: bit 0 is clear, bits 1-3 fall on rows 7-9
    expect_display("POKE 5: CURSOR 10: POKE 5\nON 10,6: GRAD 010E", want);

    // Row 13 is bit 6 of the lower line, so one pixel remains of the seven.
    Columns low = filled(0);
    low[125] = 0x40;  // pattern 7F at row 13: only bit 0 shows
    expect_display("ON 5,13: GRAD 7F", low);
}

// Three bytes from column 118 leave one without a place. It must not wrap to column 120, and the
// module must still skip it in the inline data, or A=5 would not run.
TEST_P(GraphicsModules, GradStopsAtTheRightEdgeAndContinuesBehindItsData) {
    const ProgramRun r = run("ON 118,0: GRAD 7F7F7F: A=5");
    ASSERT_TRUE(r.returned()) << r.describe();
    Columns want = filled(0);
    want[118] = 0x7F;
    want[119] = 0x7F;
    EXPECT_EQ(display_columns(r.machine()), want) << display_art(r.machine());
    EXPECT_EQ(variable(r.machine(), 'A'), 5);
}

// GRAD could only show up on a blank display and COS 0 only on a full one, so both backgrounds are
// needed.
TEST_P(GraphicsModules, GradAndCosDrawNothingBeforeAnOriginIsSet) {
    expect_display("GRAD 7F7F7F: COS 0,255", filled(0));
    expect_display(all_pixels_set() + "GRAD 7F: COS 0,255", filled(0x7F));
}

// The second run finds Q=1 and skips the whole IF line, so GRAD runs without a new ON. The row is
// then 120, outside the display, and nothing is drawn.
TEST_P(GraphicsModules, RunKeepsTheOriginColumnButHidesTheRowAgain) {
    // Element 250 survives RUN and counts the runs.
    const ProgramRun r = run("Q=SQR 250: {250=Q+1\nIF Q=0 ON 3,2: RUN\nGRAD 7F");
    ASSERT_TRUE(r.returned()) << r.describe();
    EXPECT_EQ(array_element(r.machine(), 250), 2);
    EXPECT_EQ(r.machine().read(target::graph_x), 3);
    EXPECT_EQ(r.machine().read(target::graph_y), 120);
    EXPECT_EQ(display_columns(r.machine()), filled(0));
}

// COS clears one column more than its second operand says: 0,2 covers columns 2, 3 and 4. Its
// window is seven rows high, here rows 3-9, so bits 3-6 go in the upper line and bits 0-2 in the
// lower.
TEST_P(GraphicsModules, CosClearsTheZeroBitsOfItsPatternInTheWindow) {
    Columns want = filled(0x7F);
    for (const int x : {2, 3, 4}) {
        want[static_cast<std::size_t>(x)] = 0x07;        // rows 3-6 cleared
        want[static_cast<std::size_t>(x + 120)] = 0x78;  // rows 7-9 cleared
    }
    expect_display(all_pixels_set() + "ON 2,3: COS 0,2", want);

    Columns partial = filled(0x7F);
    partial[50] = 0x7F & ~0x0A;  // pattern 75: bits 1 and 3 are 0, rows 1 and 3
    expect_display(all_pixels_set() + "ON 50,0: COS 117,0", partial);

    // Pattern 127 has no zero bit, so even the longest run changes nothing.
    expect_display(all_pixels_set() + "ON 0,0: COS 127,255", filled(0x7F));
}

// Clearing ends at column 119 although 256 columns were asked for; running on would blank the
// lower line, which must stay 0x7F.
TEST_P(GraphicsModules, CosRunsUpTo256ColumnsButStopsAtTheRightEdge) {
    Columns want = filled(0x7F);
    for (std::size_t x = 0; x < 120; ++x) want[x] = 0x00;
    expect_display(all_pixels_set() + "ON 0,0: COS 0,255", want);

    // Row 7 is the top of the lower line, so the run covers display columns 230-239.
    Columns tail = filled(0x7F);
    for (std::size_t x = 110; x < 120; ++x) tail[x + 120] = 0x00;
    expect_display(all_pixels_set() + "ON 110,7: COS 0,200: A=1", tail);
}

// Pixel 119,13 is bit 6 of column 239, and 60,10 is bit 3 of column 180. Coordinates from x=120 or
// y=14 up are ignored, so they must leave no stray pixel.
TEST_P(GraphicsModules, TronAndTroffChangeOnePixelInsideTheDisplay) {
    Columns corners = filled(0);
    corners[0] = 0x01;
    corners[239] = 0x40;
    corners[120 + 60] = 0x08;  // x 60, y 10
    expect_display("TRON 0,0: TRON 119,13: TRON 60,10: TRON 120,0: TRON 0,14: TRON 255,255",
                   corners);

    Columns cleared = filled(0x7F);
    cleared[0] = 0x7E;
    cleared[239] = 0x3F;
    cleared[7] = 0x7F & ~0x10;
    expect_display(all_pixels_set() + "TROFF 0,0: TROFF 119,13: TROFF 7,4: TROFF 120,0: TROFF 0,14",
                   cleared);

    // Setting a lit pixel again must not toggle it, and clearing a dark one must not light it.
    Columns again = filled(0);
    again[5] = 0x04;
    expect_display("TRON 5,2: TRON 5,2: TRON 5,3: TROFF 5,3: TROFF 5,4", again);
}

// A lit pixel gives its column mask plus one: row 3 is mask 8, so 9. The largest such result is
// 64+1=65, which keeps 255 free to mean outside the display.
TEST_P(GraphicsModules, PiGivesMaskPlusOneZeroOr255) {
    const ProgramRun r =
        run("TRON 5,3: TRON 0,0: TRON 9,7: TRON 119,13\n"
            "A=PI(5,3): B=PI(5,4): C=PI(120,0): D=PI(0,14): E=PI(0,0): F=PI(9,7): G=PI(119,13)");
    ASSERT_TRUE(r.returned()) << r.describe();
    const std::pair<char, int> want[] = {{'A', 9}, {'B', 0}, {'C', 255}, {'D', 255},
                                         {'E', 2}, {'F', 2}, {'G', 65}};
    for (const auto& [name, value] : want) EXPECT_EQ(variable(r.machine(), name), value) << name;
}

// PEEK numbers the columns 0-239 straight through both text lines under each model. Column 5 holds
// the sixth DEG byte, 6, and column 100 was never written.
TEST_P(GraphicsModules, PeekReadsTheLogicalColumn) {
    const ProgramRun r =
        run("DEG 0102030405060708: CURSOR 120: POKE 9: CURSOR 239: POKE 127\n"
            "A=PEEK 5: B=PEEK 120: C=PEEK 239: D=PEEK 100");
    ASSERT_TRUE(r.returned()) << r.describe();
    EXPECT_EQ(variable(r.machine(), 'A'), 6);
    EXPECT_EQ(variable(r.machine(), 'B'), 9);
    EXPECT_EQ(variable(r.machine(), 'C'), 127);
    EXPECT_EQ(variable(r.machine(), 'D'), 0);
}

INSTANTIATE_TEST_SUITE_P(Models, GraphicsModules, ::testing::Values(0, 1, 2),
                         [](const auto& test) { return "model" + std::to_string(test.param); });

}  // namespace
}  // namespace tobz::test
