// SPDX-License-Identifier: GPL-2.0-or-later
// Text modules: print, lprint, chr, printstr, poke, deg, cursor, cls. Everything drawn is read
// back from the simulated display, under each of the three display models.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "target/memory_map.h"
#include "tests/support/program_run.h"

namespace tobz::test {
namespace {

// The parameter is the number of the display model. Tests go through run, or pass the parameter to
// started_machine themselves, so that each is repeated on every model.
class TextModules : public ::testing::TestWithParam<int> {
  protected:
    ProgramRun run(const std::string& source) const {
        RunOptions options;
        options.model = static_cast<std::uint8_t>(GetParam());
        return run_basic(source, options);
    }
};

// Fills the text up to the 24 characters of a display line, so that a comparison also proves the
// rest of the line blank. The text must not be longer than 24, or the unsigned difference wraps to
// a huge length.
std::string padded(const std::string& text) {
    return text + std::string(24 - text.size(), ' ');
}

struct NumberCase {
    const char* source;
    const char* shown;
};

TEST_P(TextModules, NumbersInDecimalWithLprintsLeadingZero) {
    // PRINT shows no leading zeros, LPRINT at least two digits. The last case shows that a second
    // PRINT continues directly behind the first, with no space or new line.
    const NumberCase cases[] = {
        {"PRINT 0", "0"},      {"PRINT 7", "7"},           {"PRINT 50", "50"},
        {"PRINT 105", "105"},  {"PRINT 255", "255"},       {"LPRINT 0", "00"},
        {"LPRINT 9", "09"},    {"LPRINT 10", "10"},        {"LPRINT 42", "42"},
        {"LPRINT 142", "142"}, {"PRINT 1: PRINT 2", "12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const ProgramRun r = run(c.source);
        ASSERT_TRUE(r.returned()) << r.describe();
        EXPECT_EQ(display_text(r.machine(), 0), padded(c.shown));
        // A character is 5 columns wide, so "142" leaves the cursor at 15.
        EXPECT_EQ(r.machine().read(target::text_col), 5 * std::string(c.shown).size());
    }
}

TEST_P(TextModules, ChrDrawsRomGlyphsAndTheUserGlyphsOfTheArray) {
    // Code 0 is elements 0-4, code 31 elements 155-159.
    const ProgramRun r = run("{0=1,2,4,8,16: {155;7F00630041\nCHR$ 0: CHR$ 65: CHR$ 31");
    ASSERT_TRUE(r.returned()) << r.describe();
    const auto columns = display_columns(r.machine());
    const std::vector<std::uint8_t> user0(columns.begin(), columns.begin() + 5);
    // The third character takes columns 10 to 14, behind CHR$ 0 and the "A".
    const std::vector<std::uint8_t> user31(columns.begin() + 10, columns.begin() + 15);
    EXPECT_EQ(user0, (std::vector<std::uint8_t>{1, 2, 4, 8, 16}));
    EXPECT_EQ(display_text(r.machine(), 0)[1], 'A');
    EXPECT_EQ(user31, (std::vector<std::uint8_t>{0x7F, 0x00, 0x63, 0x00, 0x41}));
    EXPECT_EQ(r.machine().read(target::text_col), 15);
}

TEST_P(TextModules, QuotedTextWithControlCodesAndOneCharacter) {
    // }A} is control code 1: the glyph in elements 5-9.
    const ProgramRun r = run("{5;7F4141417F\n\"}A}B\": \"C\": CURSOR 120: \"HELLO, WORLD\"");
    ASSERT_TRUE(r.returned()) << r.describe();
    const auto columns = display_columns(r.machine());
    EXPECT_EQ(std::vector<std::uint8_t>(columns.begin(), columns.begin() + 5),
              (std::vector<std::uint8_t>{0x7F, 0x41, 0x41, 0x41, 0x7F}));
    // The first character is the user glyph, already compared by its columns, so the text is read
    // from the second one on: "BC" and 21 blanks.
    EXPECT_EQ(display_text(r.machine(), 0).substr(1), padded("BC").substr(0, 23));
    // Column 120 is the start of the second line, 24 characters of 5 columns further on.
    EXPECT_EQ(display_text(r.machine(), 1), padded("HELLO, WORLD"));
}

TEST_P(TextModules, CursorAt240SilencesAllTextUntilSetBelow) {
    const ProgramRun r =
        run("CURSOR 240: PRINT 1: LPRINT 2: CHR$ 65: POKE 127: DEG 7F7F: \"AB\": X=9");
    ASSERT_TRUE(r.returned()) << r.describe();
    for (const auto column : display_columns(r.machine())) ASSERT_EQ(column, 0);
    // The cursor stays at 240, one past the last column, so none of the text statements moved it
    // back onto the display.
    EXPECT_EQ(r.machine().read(target::text_col), 240);
    EXPECT_EQ(variable(r.machine(), 'X'), 9);  // DEG's data was passed over

    // 255 silences text just as 240 does. "CD" at the very start with blanks behind it shows that
    // "AB" left nothing.
    const ProgramRun back = run("CURSOR 255: \"AB\": CURSOR 0: \"CD\"");
    ASSERT_TRUE(back.returned()) << back.describe();
    EXPECT_EQ(display_text(back.machine(), 0), padded("CD"));
}

TEST_P(TextModules, PokeWritesSevenBitsAndWrapsFromTheLastColumn) {
    const ProgramRun r = run("CURSOR 239: POKE 255: POKE 129");
    ASSERT_TRUE(r.returned()) << r.describe();
    EXPECT_EQ(r.machine().display_column(239), 0x7F);
    // The raw byte is checked as well, which shows that bit 7 of the 255 never reached the
    // display.
    EXPECT_EQ(r.machine().display_raw(239) & 0x80, 0);
    // 129 is 81 hex and loses its top bit, leaving 01; it lands in column 0 because column 239 was
    // the last.
    EXPECT_EQ(r.machine().display_column(0), 0x01);
    EXPECT_EQ(r.machine().read(target::text_col), 1);
}

TEST_P(TextModules, DegDrawsItsColumnsAndContinuesBehindThem) {
    const ProgramRun r = run("CURSOR 118: DEG 0102030405: A=5");
    ASSERT_TRUE(r.returned()) << r.describe();
    const auto columns = display_columns(r.machine());
    EXPECT_EQ(columns[118], 1);
    EXPECT_EQ(columns[119], 2);
    EXPECT_EQ(columns[120], 3);  // line 1 follows line 0
    EXPECT_EQ(columns[122], 5);
    EXPECT_EQ(r.machine().read(target::text_col), 123);
    EXPECT_EQ(variable(r.machine(), 'A'), 5);
}

TEST_P(TextModules, DegBlockOf256BytesWrapsAndReturnsBehindIt) {
    // A source line cannot hold 256 hex bytes, so the block is laid behind a direct call.
    auto m = started_machine(static_cast<std::uint8_t>(GetParam()));
    std::vector<std::uint8_t> data(256);
    // Setting bit 7 in every byte makes each one depend on the masking to seven bits.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i | 0x80);
    m->set(sim::Reg::HL, 0x1234);
    const auto result = call_module_inline(*m, "deg", data);
    ASSERT_EQ(result.reason, sim::StopReason::returned);
    EXPECT_EQ(m->get(sim::Reg::HL), 0x1234);
    for (int i = 0; i < 240; ++i) {
        // 256 columns are 16 more than the display holds, so columns 0 to 15 are written twice and
        // keep the later byte. Column 3 ends with byte 243, which shows as 115.
        const int last_written = i < 16 ? i + 240 : i;
        ASSERT_EQ(m->display_column(i), last_written & 0x7F) << "column " << i;
    }
    EXPECT_EQ(m->read(target::text_col), 16);
}

struct ClsCase {
    // Bit n of the mask decides kept[n]: 5 has bits 0 and 2 set and keeps the two left quarters.
    // Bits 4 to 7 have no effect, so F6 hex acts as 6.
    int mask;
    bool kept[4];  // row 0 left, row 0 right, row 1 left, row 1 right
};

TEST_P(TextModules, ClsBlanksTheQuartersWhoseMaskBitIsZero) {
    const ClsCase cases[] = {
        {0, {false, false, false, false}}, {15, {true, true, true, true}},
        {5, {true, false, true, false}},   {1, {true, false, false, false}},
        {10, {false, true, false, true}},  {0xF6, {false, true, true, false}},
    };
    const std::string row = "ABCDEFGHIJKLMNOPQRSTUVWX";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        const ProgramRun r =
            run("\"" + row + "\"\n\"" + row + "\"\nCURSOR 7: CLS " + std::to_string(c.mask));
        ASSERT_TRUE(r.returned()) << r.describe();
        for (int line = 0; line < 2; ++line) {
            const std::string shown = display_text(r.machine(), line);
            for (int half = 0; half < 2; ++half) {
                const std::string want =
                    c.kept[line * 2 + half] ? row.substr(half * 12, 12) : std::string(12, ' ');
                EXPECT_EQ(shown.substr(static_cast<std::size_t>(half) * 12, 12), want)
                    << "line " << line << " half " << half;
            }
        }
        // CLS blanks quarters but leaves the cursor where CURSOR 7 put it.
        EXPECT_EQ(r.machine().read(target::text_col), 7);
    }
}

// The name function makes a failing test show its model, as in "model2", instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Models, TextModules, ::testing::Values(0, 1, 2),
                         [](const auto& test) { return "model" + std::to_string(test.param); });

}  // namespace
}  // namespace tobz::test
