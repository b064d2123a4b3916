// SPDX-License-Identifier: GPL-2.0-or-later
// Display access: lcd_address for every model family, put_column and read_column through the
// simulated controllers, and the two pure helpers of the pixel graphics.
#include <gtest/gtest.h>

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

// Checks how the display routines turn a logical column from 0 to 239 into controller commands,
// ports and stored bytes. The lcd_address rows pin exact command sequences, while the EveryModel
// tests write or read columns and compare them with the simulator's view of the display. Most of
// these tests store the model number in the module's own cell before calling, since they do not
// run init_runtime. The shift_pattern and pixel_address tests need only registers.
struct AddressCase {
    std::uint8_t model;
    std::uint8_t column;
    Bytes commands;
    std::uint8_t command_port, write_port, read_port;
};

void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << "model " << int(c.model) << " column " << int(c.column);
}

class LcdAddress : public ::testing::TestWithParam<AddressCase> {};

// The port checks compare complete write lists, so an extra or reordered command on the command
// port fails as well.
TEST_P(LcdAddress, SendsTheCommandsAndReturnsThePortsKeepingAfDeHl) {
    const AddressCase c = GetParam();
    Rig rig(c.model);
    // The Rig argument configures only the simulated hardware; the routine looks at this cell.
    rig.set_byte("model", c.model);
    // A holds the column and F a fixed flag pattern, so column 119 gives AF = 0x7793. Comparing
    // all of AF afterwards covers both halves.
    rig.m().set(Reg::AF, static_cast<std::uint16_t>(c.column << 8 | 0x93));
    rig.m().set(Reg::DE, 0x1122);
    rig.m().set(Reg::HL, 0x3344);
    ASSERT_EQ(rig.call("lcd_address").reason, StopReason::returned);
    EXPECT_EQ(rig.writes_to(c.command_port), c.commands);
    EXPECT_EQ(rig.m().get(Reg::C), c.write_port);
    EXPECT_EQ(rig.m().get(Reg::B), c.read_port);
    EXPECT_EQ(rig.m().get(Reg::AF), c.column << 8 | 0x93);
    EXPECT_EQ(rig.m().get(Reg::DE), 0x1122);
    EXPECT_EQ(rig.m().get(Reg::HL), 0x3344);
    EXPECT_EQ(rig.m().stray_port_accesses(), 0u);
    if (c.model >= 2) {
        // On these models commands and status share port 0x40, so the first event there must be a
        // read.
        const auto events = rig.events_of(0x40);
        ASSERT_FALSE(events.empty());
        EXPECT_FALSE(events.front().write) << "the busy bit is polled before the first command";
    }
}

// On model 0, column 60 is sent as 0x40 + (119 - 60) = 0x7B, the same as column 59, and only the
// page differs. From model 2 on, the rows fit i + i / 5 with i = column % 120: column 119 gives
// 119 + 23 = 142 = 0x8E, sent as low nibble 0x0E and high nibble 0x18. Columns from 120 on use the
// next page.
INSTANTIATE_TEST_SUITE_P(Examples, LcdAddress,
                         ::testing::Values(
                             // model 0: i itself; 60-119 backwards on the page 4 higher
                             AddressCase{0, 0, {0x40, 0x80}, 0x58, 0x5A, 0x5B},
                             AddressCase{0, 59, {0x7B, 0x80}, 0x58, 0x5A, 0x5B},
                             AddressCase{0, 60, {0x7B, 0x84}, 0x58, 0x5A, 0x5B},
                             AddressCase{0, 119, {0x40, 0x84}, 0x58, 0x5A, 0x5B},
                             AddressCase{0, 120, {0x40, 0x81}, 0x58, 0x5A, 0x5B},
                             AddressCase{0, 239, {0x40, 0x85}, 0x58, 0x5A, 0x5B},
                             // model 1: p = column_map[i] over two controllers
                             AddressCase{1, 120, {0x40, 0x81}, 0x50, 0x56, 0x57},
                             AddressCase{1, 60, {0x4B, 0x84}, 0x50, 0x5A, 0x5B},
                             AddressCase{1, 49, {0x7A, 0x80}, 0x50, 0x56, 0x57},
                             AddressCase{1, 50, {0x40, 0x80}, 0x50, 0x5A, 0x5B},
                             AddressCase{1, 59, {0x4A, 0x80}, 0x50, 0x5A, 0x5B},
                             AddressCase{1, 69, {0x41, 0x84}, 0x50, 0x5A, 0x5B},
                             AddressCase{1, 70, {0x7B, 0x84}, 0x50, 0x56, 0x57},
                             AddressCase{1, 119, {0x41, 0x84}, 0x50, 0x56, 0x57},
                             AddressCase{1, 239, {0x41, 0x85}, 0x50, 0x56, 0x57},
                             // other models: nibble commands and a page command on 0x40
                             AddressCase{2, 119, {0x0E, 0x18, 0xB0}, 0x40, 0x41, 0x41},
                             AddressCase{2, 120, {0x00, 0x10, 0xB1}, 0x40, 0x41, 0x41},
                             AddressCase{2, 5, {0x06, 0x10, 0xB0}, 0x40, 0x41, 0x41},
                             AddressCase{7, 239, {0x0E, 0x18, 0xB1}, 0x40, 0x41, 0x41}));

// The parameter serves both as the simulated hardware model and as the value of the model cell;
// the two must agree.
class EveryModel : public ::testing::TestWithParam<std::uint8_t> {};

// put_column over all 240 logical columns lands each byte where the simulator's picture expects
// it, so the column mapping agrees with the controllers' for every model.
TEST_P(EveryModel, PutColumnFillsAllColumnsInOrderAndWrapsTheCursor) {
    const std::uint8_t model = GetParam();
    Rig rig(model);
    rig.set_byte("model", model);
    rig.set_byte("text_col", 0);
    // Bit 7 is set in each value so that the test can see it dropped. Column 1 gives 37 + 11 =
    // 0x30, passed as 0xB0 and expected back as 0x30. Neighbouring columns always differ, so a
    // shift by one is noticed.
    auto value = [](int c) { return static_cast<std::uint8_t>(((c * 37 + 11) & 0x7F) | 0x80); };
    for (int c = 0; c < 240; ++c) {
        rig.m().set(Reg::A, value(c));
        rig.m().set(Reg::DE, 0x5EED);
        // HL changes with the column, so a value left over from an earlier call cannot pass as a
        // preserved one.
        rig.m().set(Reg::HL, static_cast<std::uint16_t>(0x4000 + c));
        ASSERT_EQ(rig.call("put_column").reason, StopReason::returned);
        ASSERT_EQ(rig.m().get(Reg::DE), 0x5EED);
        ASSERT_EQ(rig.m().get(Reg::HL), 0x4000 + c);
        // After column 239 the cursor must be (239 + 1) % 240 = 0.
        ASSERT_EQ(rig.byte("text_col"), (c + 1) % 240);
    }
    // Reading back in a second pass, after all writes, also catches a late write that landed on an
    // earlier column.
    for (int c = 0; c < 240; ++c) {
        EXPECT_EQ(rig.m().display_column(c), value(c) & 0x7F) << "column " << c;
        EXPECT_EQ(rig.m().display_raw(c), value(c) & 0x7F) << "bit 7 is written as 0, column " << c;
    }
    EXPECT_EQ(rig.m().stray_port_accesses(), 0u);
}

TEST_P(EveryModel, ReadColumnReturnsTheByteWithBit7AsTheDisplayHoldsIt) {
    const std::uint8_t model = GetParam();
    Rig rig(model);
    rig.set_byte("model", model);
    // The columns include both sides of the changes at 59/60 and 119/120, where the address
    // sequence switches direction, page or controller on some models.
    for (const std::uint8_t column :
         std::initializer_list<std::uint8_t>{0, 59, 60, 71, 72, 119, 120, 179, 239}) {
        // ld a,column; call lcd_address; ld b,0xC0|low bits; out (c),b; ret
        const std::uint16_t lcd = address_of("lcd_address");
        // put_column writes bit 7 as 0, so the byte is planted by direct output instead. Column 71
        // is 0x47, whose low six bits give 0x07 and a stored byte of 0xC7.
        const auto stored = static_cast<std::uint8_t>(0xC0 | (column & 0x3F));
        // The snippet relies on lcd_address returning the write port in C. B, which then holds the
        // read port, is free to carry the data byte.
        ASSERT_EQ(
            rig.run_code({0x3E, column, 0xCD, static_cast<std::uint8_t>(lcd & 0xFF),
                          static_cast<std::uint8_t>(lcd >> 8), 0x06, stored, 0xED, 0x41, 0xC9})
                .reason,
            StopReason::returned);
        rig.m().set(Reg::A, column);
        rig.m().set(Reg::DE, 0x0D0E);
        rig.m().set(Reg::HL, 0x0A0B);
        ASSERT_EQ(rig.call("read_column").reason, StopReason::returned);
        EXPECT_EQ(rig.m().get(Reg::A), stored) << int(column);
        EXPECT_EQ(rig.m().get(Reg::B), stored);
        // C must be left holding the read port. On model 1, positions 50 to 69 of either line
        // belong to the other controller: column 179 is position 59, hence 0x5B.
        EXPECT_EQ(rig.m().get(Reg::C), model == 0 ? 0x5B
                                       : model == 1
                                           ? (column % 120 >= 50 && column % 120 < 70 ? 0x5B : 0x57)
                                           : 0x41);
        EXPECT_EQ(rig.m().get(Reg::DE), 0x0D0E);
        EXPECT_EQ(rig.m().get(Reg::HL), 0x0A0B);
    }
}

// The two system byte writes must come in the order 2, then 0.
TEST_P(EveryModel, ClearDisplayBlanksThroughTheRomAndSendsTheClosingCommand) {
    const std::uint8_t model = GetParam();
    Rig rig(model);
    rig.set_byte("model", model);
    ASSERT_EQ(rig.call("clear_display").reason, StopReason::returned);
    const auto& system_writes = rig.m().system_byte_writes();
    ASSERT_EQ(system_writes.size(), 2u);
    EXPECT_EQ(system_writes[0].value, 2);
    EXPECT_EQ(system_writes[1].value, 0);
    const std::uint8_t port = model == 0 ? 0x58 : model == 1 ? 0x50 : 0x40;
    // The list has one element, so the closing command must be the only write traced on this port.
    EXPECT_EQ(rig.writes_to(port), Bytes{static_cast<std::uint8_t>(model <= 1 ? 0xF8 : 0x70)});
    // The second fill writes code 0 into all 48 cells.
    const auto blank = rom_glyph(0x00);
    // Glyphs are five columns wide and repeat across the display, so column 7 is compared with
    // glyph byte 2. Bit 7 is masked out of the expected value.
    for (int c = 0; c < 240; ++c) EXPECT_EQ(rig.m().display_column(c), blank[c % 5] & 0x7F) << c;
}

// The generator yields names such as model2; std::to_string prints the parameter as a number.
INSTANTIATE_TEST_SUITE_P(Models, EveryModel, ::testing::Values(0, 1, 2, 3),
                         [](const auto& model) { return "model" + std::to_string(model.param); });

// 239 is the last valid cursor: the byte must still be written there before the cursor wraps.
TEST(PutColumn, CursorAt239WritesThereAndMovesTo0) {
    Rig rig;
    rig.set_byte("text_col", 239);
    rig.m().set(Reg::A, 0x2A);
    ASSERT_EQ(rig.call("put_column").reason, StopReason::returned);
    EXPECT_EQ(rig.m().display_column(239), 0x2A);
    EXPECT_EQ(rig.byte("text_col"), 0);
}

TEST(PutColumn, CursorFrom240WritesNothingAndStays) {
    // A new Rig per cursor keeps the port trace free of earlier calls, so an empty trace proves
    // that not even a status read took place.
    for (const std::uint8_t cursor : std::initializer_list<std::uint8_t>{240, 241, 250, 255}) {
        Rig rig;
        rig.set_byte("text_col", cursor);
        rig.m().set(Reg::A, 0x7F);
        ASSERT_EQ(rig.call("put_column").reason, StopReason::returned);
        EXPECT_TRUE(rig.m().port_trace().empty()) << int(cursor);
        EXPECT_EQ(rig.byte("text_col"), cursor);
    }
}

// Another test source defines a different ShiftCase in the same named namespace; the unnamed
// namespace keeps the two types apart.
struct ShiftCase {
    std::uint8_t pattern, rows, upper, lower;
};

// std::dec restores decimal output before the row count is printed.
void PrintTo(const ShiftCase& c, std::ostream* os) {
    *os << "0x" << std::hex << int(c.pattern) << std::dec << " by " << int(c.rows);
}

class ShiftPattern : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(ShiftPattern, SplitsTheShiftedPatternOverTheLinesKeepingBcDe) {
    const ShiftCase c = GetParam();
    Rig rig;
    rig.m().set(Reg::A, c.pattern);
    rig.m().set(Reg::D, c.rows);
    rig.m().set(Reg::E, 0x3E);
    rig.m().set(Reg::BC, 0xB0C0);
    ASSERT_EQ(rig.call("shift_pattern").reason, StopReason::returned);
    EXPECT_EQ(rig.m().get(Reg::L), c.upper);
    EXPECT_EQ(rig.m().get(Reg::H), c.lower);
    // shift_pattern hands the row count back in A as well as keeping it in D.
    EXPECT_EQ(rig.m().get(Reg::A), c.rows);
    EXPECT_EQ(rig.m().get(Reg::D), c.rows);
    EXPECT_EQ(rig.m().get(Reg::E), 0x3E);
    EXPECT_EQ(rig.m().get(Reg::BC), 0xB0C0);
}

// The shifted pattern is cut into two groups of seven bits: 0x7F by 3 is 0x3F8, giving 0x78 in the
// upper line and 0x07 in the lower. Bit 7 of the input is dropped first, so 0xAA by 1 gives 0x54
// and nothing below. From 14 rows on both results are empty, even for counts as large as 255.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShiftPattern,
    ::testing::Values(ShiftCase{0x7F, 3, 0x78, 0x07}, ShiftCase{0x7F, 0, 0x7F, 0x00},
                      ShiftCase{0xFF, 0, 0x7F, 0x00}, ShiftCase{0x01, 6, 0x40, 0x00},
                      ShiftCase{0x01, 7, 0x00, 0x01}, ShiftCase{0x7F, 7, 0x00, 0x7F},
                      ShiftCase{0x7F, 13, 0x00, 0x40}, ShiftCase{0x7F, 14, 0x00, 0x00},
                      ShiftCase{0x55, 120, 0x00, 0x00}, ShiftCase{0x7F, 255, 0x00, 0x00},
                      ShiftCase{0xAA, 1, 0x54, 0x00}));

// In rows with inside false, column and mask are placeholders that are not compared.
struct PixelCase {
    std::uint8_t x, y;
    bool inside;
    std::uint8_t column, mask;
};

void PrintTo(const PixelCase& c, std::ostream* os) {
    *os << "x=" << int(c.x) << " y=" << int(c.y);
}

class PixelAddress : public ::testing::TestWithParam<PixelCase> {};

TEST_P(PixelAddress, ColumnAndMaskOrCarryClearOutside) {
    const PixelCase c = GetParam();
    Rig rig;
    rig.m().set(Reg::A, c.x);
    rig.m().set(Reg::H, c.y);
    rig.m().set(Reg::DE, 0xDEDE);
    ASSERT_EQ(rig.call("pixel_address").reason, StopReason::returned);
    // Bit 0 of F is the carry flag: set means the point lies on the display. A and H are checked
    // only in that case.
    EXPECT_EQ((rig.m().get(Reg::F) & 0x01) != 0, c.inside);
    if (c.inside) {
        EXPECT_EQ(rig.m().get(Reg::A), c.column);
        EXPECT_EQ(rig.m().get(Reg::H), c.mask);
    }
    EXPECT_EQ(rig.m().get(Reg::DE), 0xDEDE);
}

// The expected column is x + 120 * (y / 7) and the mask is 1 << (y % 7): x=5, y=10 gives column
// 125 and mask 0x08. The first values outside are x=120 and y=14, and each is tested with the
// other coordinate still valid.
INSTANTIATE_TEST_SUITE_P(
    Cases, PixelAddress,
    ::testing::Values(PixelCase{0, 0, true, 0, 0x01}, PixelCase{0, 7, true, 120, 0x01},
                      PixelCase{119, 13, true, 239, 0x40}, PixelCase{119, 6, true, 119, 0x40},
                      PixelCase{5, 10, true, 125, 0x08}, PixelCase{120, 0, false, 0, 0},
                      PixelCase{0, 14, false, 0, 0}, PixelCase{255, 255, false, 0, 0},
                      PixelCase{119, 14, false, 0, 0}));

}  // namespace
}  // namespace tobz::common_test
