// SPDX-License-Identifier: GPL-2.0-or-later
// Text output: glyph choice of put_char, the ROM bank switch around it, the cursor's wrap and
// suppression, print_number's digits and put_spaces.
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "tests/runtime/common_rig.h"

namespace tobz::common_test {
namespace {

using sim::Reg;
using sim::StopReason;
using Bytes = std::vector<std::uint8_t>;

// Clears bit 7 of every column so that an expected glyph can be compared with what is read from
// the display: 0xC4 becomes 0x44. The glyph is taken by value, so the caller's copy keeps its bit.
Bytes visible(Bytes glyph) {
    for (auto& b : glyph) b &= 0x7F;
    return glyph;
}

// Appends the glyphs in reading order, giving one run of columns to compare with several
// neighbouring cells. The cast to an unsigned byte keeps a character above 0x7F from turning into
// a negative code.
Bytes text_glyphs(const std::string& text) {
    Bytes out;
    for (const char ch : text) {
        const auto g = visible(rom_glyph(static_cast<std::uint8_t>(ch)));
        out.insert(out.end(), g.begin(), g.end());
    }
    return out;
}

// Copies all 240 columns, so a test can prove by one comparison that nothing anywhere on the
// display changed.
std::array<std::uint8_t, 240> screen(const Rig& rig) {
    std::array<std::uint8_t, 240> out{};
    for (int c = 0; c < 240; ++c) out[c] = rig.m().display_raw(c);
    return out;
}

// Sets only A. The cursor stays where the last call left it, so repeated calls on one rig fill
// successive cells.
sim::RunResult put_char(Rig& rig, std::uint8_t code) {
    rig.m().set(Reg::A, code);
    return rig.call("put_char");
}

struct GlyphCase {
    std::uint8_t code;
    Bytes glyph;  // the five columns expected, before bit 7 is cleared
};

void PrintTo(const GlyphCase& c, std::ostream* os) {
    *os << "code 0x" << std::hex << int(c.code);
}

// Takes the expected columns from the ROM glyph of another code: rom(0xF1, 0xF2) says that code
// 0xF1 must look like the ROM's 0xF2.
GlyphCase rom(std::uint8_t code, std::uint8_t drawn) {
    return {code, rom_glyph(drawn)};
}

class PutCharGlyph : public ::testing::TestWithParam<GlyphCase> {};

// The cursor starts at 10, not 0, so a routine that ignored text_col would draw in the wrong
// place. Columns 10-14 take the glyph and the cursor ends at 15.
TEST_P(PutCharGlyph, DrawsTheGlyphOfTheTableAndMovesTheCursorBy5) {
    const GlyphCase c = GetParam();
    Rig rig;
    rig.start();
    rig.set_byte("text_col", 10);
    rig.m().set(Reg::DE, 0x0E0D);
    ASSERT_EQ(put_char(rig, c.code).reason, StopReason::returned);
    EXPECT_EQ(rig.columns(10, 5), visible(c.glyph)) << std::hex << int(c.code);
    EXPECT_EQ(rig.byte("text_col"), 15);
    EXPECT_EQ(rig.m().get(Reg::DE), 0x0E0D);
}

// Many codes sit on either side of a boundary, such as 0x5F/0x60/0x61, 0x7A/0x7B, 0x9F/0xA0 and
// 0xDF/0xE0, where an off-by-one in a range test would pick the wrong glyph.
INSTANTIATE_TEST_SUITE_P(Codes, PutCharGlyph,
                         ::testing::Values(
                             // the ROM glyph of the code itself
                             rom(0x20, 0x20), rom(0x30, 0x30), rom(0x41, 0x41), rom(0x5F, 0x5F),
                             rom(0x61, 0x61), rom(0x7A, 0x7A), rom(0xA0, 0xA0), rom(0xC5, 0xC5),
                             rom(0xDF, 0xDF),
                             // no glyph of their own: a blank
                             rom(0x60, 0x20), rom(0x7B, 0x20), rom(0x9F, 0x20), rom(0xE0, 0x20),
                             rom(0xEF, 0x20), rom(0xFE, 0x20), rom(0xFF, 0x20),
                             // substitutes from the ROM
                             rom(0xF0, 0x30), rom(0xF1, 0xF2), rom(0xF2, 0xF3), rom(0xF3, 0xF4),
                             rom(0xF4, 0xF1), rom(0xF5, 0xE8), rom(0xF6, 0xE9), rom(0xF7, 0xEA),
                             rom(0xF8, 0xEB), rom(0xF9, 0x10), rom(0xFD, 0x7E),
                             // the built-in glyphs
                             GlyphCase{0xFA, {0x63, 0x41, 0x41, 0x41, 0x63}},
                             GlyphCase{0xFB, {0x41, 0x3F, 0x01, 0x3F, 0x41}},
                             GlyphCase{0xFC, {0x10, 0x20, 0x7F, 0x01, 0x01}}));

TEST(PutChar, RomGlyphsSwitchTheFontBankInAndTheCallersBackWithInterruptsOn) {
    for (const std::uint8_t code : std::initializer_list<std::uint8_t>{0x41, 0xF5, 0xFA, 0xFF}) {
        Rig rig;
        rig.start();
        rig.m().clear_port_trace();
        // ld a,2; out (0x19),a; di; ld a,code; call put_char; ret
        const std::uint16_t at = address_of("put_char");
        // Interrupts are disabled before the call, so finding them enabled afterwards shows that
        // put_char itself turned them on. The bank is selected before A is loaded with the code
        // because the OUT needs A as well.
        ASSERT_EQ(rig.run_code({0x3E, 0x02, 0xD3, 0x19, 0xF3, 0x3E, code, 0xCD,
                                static_cast<std::uint8_t>(at & 0xFF),
                                static_cast<std::uint8_t>(at >> 8), 0xC9})
                      .reason,
                  StopReason::returned);
        // The first 0x02 is the test's own OUT; put_char adds the other two writes, font bank in
        // and caller's bank back. The single read is how it learns which bank to restore.
        EXPECT_EQ(rig.writes_to(0x19), (Bytes{0x02, rig.byte("font_bank"), 0x02}))
            << std::hex << int(code);
        EXPECT_EQ(rig.reads_of(0x19), Bytes{0x02});
        EXPECT_EQ(rig.m().rom_bank(), 0x02);
        EXPECT_TRUE(rig.m().interrupts_enabled());
    }
}

// Code n draws the five bytes at array_area + 5 * n, so 0x1F uses offsets 155-159. The fourth
// byte, 0xC4, has bit 7 set to check that it is dropped on the display.
TEST(PutChar, ControlCodesDrawArrayElementsWithoutTouchingBankOrInterrupts) {
    for (const std::uint8_t code : std::initializer_list<std::uint8_t>{0x00, 0x03, 0x1F}) {
        // Both states are needed: a routine that disabled interrupts and then enabled them again
        // would still pass with interrupts on at the start.
        for (const bool interrupts : {false, true}) {
            Rig rig;
            rig.start();
            const Bytes glyph{0x11, 0x22, 0x33, 0xC4, 0x55};
            for (int k = 0; k < 5; ++k)
                rig.m().write(static_cast<std::uint16_t>(address_of("array_area") + 5 * code + k),
                              glyph[k]);
            rig.m().clear_port_trace();
            // di or ei; ld a,code; call put_char; ret
            const std::uint16_t at = address_of("put_char");
            ASSERT_EQ(rig.run_code({static_cast<std::uint8_t>(interrupts ? 0xFB : 0xF3), 0x3E, code,
                                    0xCD, static_cast<std::uint8_t>(at & 0xFF),
                                    static_cast<std::uint8_t>(at >> 8), 0xC9})
                          .reason,
                      StopReason::returned);
            EXPECT_EQ(rig.columns(0, 5), visible(glyph)) << int(code);
            EXPECT_TRUE(rig.events_of(0x19).empty());
            EXPECT_EQ(rig.m().interrupts_enabled(), interrupts);
        }
    }
}

TEST(PutChar, ControlCodesAreBlankAfterStart) {
    Rig rig;
    rig.start();
    rig.set_byte("text_col", 40);
    ASSERT_EQ(put_char(rig, 0x1F).reason, StopReason::returned);
    EXPECT_EQ(rig.columns(40, 5), Bytes(5, 0x00));
}

// 238 + 5 = 243, which is 3 past the end: the glyph covers columns 238, 239, 0, 1 and 2.
TEST(PutChar, WrapsFromTheEndOfLine1ToTheTopLeft) {
    Rig rig;
    rig.start();
    rig.set_byte("text_col", 238);
    ASSERT_EQ(put_char(rig, 'H').reason, StopReason::returned);
    EXPECT_EQ(rig.columns(238, 5), text_glyphs("H"));
    EXPECT_EQ(rig.byte("text_col"), 3);
}

TEST(PutChar, RunsOnFromLine0IntoLine1) {
    Rig rig;
    rig.start();
    rig.set_byte("text_col", 117);
    ASSERT_EQ(put_char(rig, 'W').reason, StopReason::returned);
    EXPECT_EQ(rig.columns(117, 5), text_glyphs("W"));
    EXPECT_EQ(rig.byte("text_col"), 122);
}

// 240 is the first suppressed position and 255 the last. The cursor must also stay put: adding 5
// to 255 in a byte would give 4 and make output visible again.
TEST(TextOutput, CursorFrom240SuppressesEverything) {
    for (const std::uint8_t cursor : std::initializer_list<std::uint8_t>{240, 248, 255}) {
        Rig rig;
        rig.start();
        rig.set_byte("text_col", cursor);
        const auto before = screen(rig);
        rig.m().clear_port_trace();
        ASSERT_EQ(put_char(rig, 'A').reason, StopReason::returned);
        ASSERT_EQ(put_char(rig, 0x05).reason, StopReason::returned);
        rig.m().set(Reg::A, 0x7F);
        ASSERT_EQ(rig.call("put_column").reason, StopReason::returned);
        rig.m().set(Reg::A, 255);
        ASSERT_EQ(rig.call("print_number").reason, StopReason::returned);
        EXPECT_EQ(screen(rig), before) << int(cursor);
        EXPECT_EQ(rig.byte("text_col"), cursor);
        // Output to the display would show up here as another port. The bank port is allowed
        // because put_char may still fetch a ROM glyph while suppressed.
        for (const auto& e : rig.m().port_trace())
            EXPECT_EQ(e.port, 0x19) << "only the bank switch";
    }
}

struct NumberCase {
    std::uint8_t value;
    const char* digits;
};

void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << int(c.value);
}

class PrintNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(PrintNumber, DrawsTheDigitsWithoutLeadingZeros) {
    const NumberCase c = GetParam();
    Rig rig;
    rig.start();
    rig.m().set(Reg::A, c.value);
    rig.m().set(Reg::DE, 0xD1D2);
    ASSERT_EQ(rig.call("print_number").reason, StopReason::returned);
    const std::string digits = c.digits;
    // Fifteen columns hold three digits, the longest result. For a shorter number the rest must be
    // untouched, so it is filled up with the cleared pattern; the digits end on a multiple of 5,
    // so k % 5 starts at that glyph's first column.
    EXPECT_EQ(rig.columns(0, 15), [&] {
        Bytes expected = text_glyphs(digits);
        const auto cleared = visible(rom_glyph(0x00));  // what start left behind the digits
        for (std::size_t k = expected.size(); k < 15; ++k) expected.push_back(cleared[k % 5]);
        return expected;
    }());
    EXPECT_EQ(rig.byte("text_col"), 5 * digits.size());
    EXPECT_EQ(rig.m().get(Reg::DE), 0xD1D2);
}

// Zeros inside or at the end of a number must be drawn although leading ones are not: 105 and 200
// check this, and 0 must still give one digit.
INSTANTIATE_TEST_SUITE_P(Values, PrintNumber,
                         ::testing::Values(NumberCase{0, "0"}, NumberCase{7, "7"},
                                           NumberCase{10, "10"}, NumberCase{50, "50"},
                                           NumberCase{99, "99"}, NumberCase{100, "100"},
                                           NumberCase{105, "105"}, NumberCase{200, "200"},
                                           NumberCase{255, "255"}));

// Column 55 is cell 11, so A to D fill cells 11-14 and the spaces replace B and C. A and D
// surviving shows that neither edge is overrun.
TEST(PutSpaces, BlanksTheCellsAndKeepsAfBcDe) {
    Rig rig;
    rig.start();
    rig.set_byte("text_col", 55);
    for (const char ch : std::string("ABCD"))
        ASSERT_EQ(put_char(rig, static_cast<std::uint8_t>(ch)).reason, StopReason::returned);
    rig.m().set(Reg::AF, 0x0A5C);
    rig.m().set(Reg::BC, 0x0201);
    rig.m().set(Reg::DE, 0x000C);  // row 0, cells 12 and 13: columns 60-69
    ASSERT_EQ(rig.call("put_spaces").reason, StopReason::returned);
    EXPECT_EQ(rig.columns(55, 20), text_glyphs("A  D"));
    EXPECT_EQ(rig.m().get(Reg::AF), 0x0A5C);
    EXPECT_EQ(rig.m().get(Reg::BC), 0x0201);
    EXPECT_EQ(rig.m().get(Reg::DE), 0x000C);
}

}  // namespace
}  // namespace tobz::common_test
