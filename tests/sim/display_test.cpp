// SPDX-License-Identifier: GPL-2.0-or-later
// The three display controller kinds, addressed the way lcd_address does it, written with
// auto-increment and read back with one dummy read; the picture must not depend on the model.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "sim/machine.h"
#include "tests/sim/golden.h"
#include "tests/sim/snippet.h"

namespace tobz::sim {
namespace {

using test::code_at;
using test::results_at;
using test::Snippet;

// The sender's side of the addressing table: command bytes, command port, data ports.
struct Address {
    // Sent in this order to command_port before any data goes through write_port or read_port.
    std::vector<std::uint8_t> commands;
    std::uint8_t command_port, write_port, read_port;
};

// Takes logical columns 0 to 239, 120 to a text line. It holds the tests' own copy of the column
// mapping, so an expected address does not come from the simulator under test.
Address lcd_address(std::uint8_t model, int logical) {
    const int line = logical >= 120 ? 1 : 0;
    const int i = logical % 120;
    // Physical column with one hidden column after every five: i = 4 gives 4, i = 5 gives 6 and i
    // = 119 gives 142. Values such as 5, 71 and 83 never come up.
    const int p = i + i / 5;
    // The column stays below 60 and the page below 6 in all the calls below, so neither can spill
    // into the command bits it is or-ed with.
    auto two = [](int column, int page) {
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(0x40 | column),
                                         static_cast<std::uint8_t>(0x80 | page)};
    };
    // Model 0 has no hidden columns and uses i itself. Its right half is mirrored and four pages
    // up: i = 60 is controller column 59, i = 119 is column 0.
    if (model == 0)
        return i < 60 ? Address{two(i, line), 0x58, 0x5A, 0x5B}
                      : Address{two(119 - i, line + 4), 0x58, 0x5A, 0x5B};
    // Four stretches over two pairs of data ports. The first two count up; the last two count down
    // on pages four higher. Logical 60 has p = 72, so it goes to column 83 - 72 = 11 on page 4,
    // while logical 70 has p = 84 and goes to column 143 - 84 = 59.
    if (model == 1) {
        if (p < 60) return {two(p, line), 0x50, 0x56, 0x57};
        if (p < 72) return {two(p - 60, line), 0x50, 0x5A, 0x5B};
        if (p < 83) return {two(83 - p, line + 4), 0x50, 0x5A, 0x5B};
        return {two(143 - p, line + 4), 0x50, 0x56, 0x57};
    }
    // Any other model number ends up here. The physical column goes out as two nibbles, low one
    // first: 142 is 0x8E, so the bytes are 0x0E and 0x18. Reads and writes share one data port.
    return {{static_cast<std::uint8_t>(p & 0x0F), static_cast<std::uint8_t>(0x10 | (p >> 4)),
             static_cast<std::uint8_t>(0xB0 | line)},
            0x40,
            0x41,
            0x41};
}

// Checks the helper against literal bytes first, since the other tests here build both their
// programs and their probes on it.
TEST(LcdAddressReference, AgreesWithTheWorkedExamples) {
    const Address a = lcd_address(1, 120);
    EXPECT_EQ(a.commands, (std::vector<std::uint8_t>{0x40, 0x81}));
    EXPECT_EQ(a.write_port, 0x56);
    const Address b = lcd_address(1, 60);
    EXPECT_EQ(b.commands, (std::vector<std::uint8_t>{0x4B, 0x84}));
    EXPECT_EQ(b.write_port, 0x5A);
    EXPECT_EQ(lcd_address(2, 119).commands, (std::vector<std::uint8_t>{0x0E, 0x18, 0xB0}));
}

// Emits the addressing, with the busy wait the models 2 and up need.
void address(Snippet& s, std::uint8_t model, int logical) {
    const Address a = lcd_address(model, logical);
    // The jump of -6 spans the IN, the AND and the JR itself, two bytes each, so the loop reads
    // the status again until bit 7 is clear. It runs once, ahead of the first command byte.
    if (a.command_port == 0x40) s.in(0x40).raw({0xE6, 0x80, 0x20, 0xFA});  // and #0x80; jr nz,-6
    for (std::uint8_t c : a.commands) s.out(a.command_port, c);
}

// Gives a different byte for each of the 240 columns, so a swapped or misplaced column shows up.
// Flipping bit 7 on odd columns makes column 0 0x0B and column 1 0xB0. Without bit 7, columns 128
// apart look alike, which is why the raw bytes are compared too.
std::uint8_t pattern(int column) {
    return static_cast<std::uint8_t>((column * 37 + 11) ^ (column & 1 ? 0x80 : 0));
}

// Addresses each column afresh, so the result does not rest on auto-increment. No RET is added:
// callers append more code or the RET themselves.
Snippet write_all_columns(std::uint8_t model) {
    Snippet s;
    for (int i = 0; i < 240; ++i) {
        address(s, model, i);
        s.out(lcd_address(model, i).write_port, pattern(i));
    }
    return s;
}

class EveryModel : public ::testing::TestWithParam<std::uint8_t> {};

TEST_P(EveryModel, SameColumnsGiveTheSamePicture) {
    Machine m({.model = GetParam()});
    m.load(code_at, write_all_columns(GetParam()).ret().bytes);
    ASSERT_EQ(m.call(code_at).reason, StopReason::returned);
    for (int i = 0; i < 240; ++i) {
        EXPECT_EQ(m.display_column(i), pattern(i) & 0x7F) << "column " << i;
        // The raw byte keeps bit 7, which display_column leaves out.
        EXPECT_EQ(m.display_raw(i), pattern(i)) << "column " << i;
    }
    EXPECT_EQ(m.stray_port_accesses(), 0u);
}

TEST_P(EveryModel, ReadBackAfterOneDummyRead) {
    const std::uint8_t model = GetParam();
    Machine m({.model = model});
    Snippet s = write_all_columns(model);
    // Both sides of the places where the mapping changes: the hidden column after 4, the turn to
    // the mirrored half at 60, the step to the second line at 120, and both ends.
    const int probes[] = {0, 4, 5, 59, 60, 71, 72, 83, 119, 120, 180, 239};
    std::uint16_t at = results_at;
    for (int i : probes) {
        address(s, model, i);
        s.in(lcd_address(model, i).read_port);  // the dummy
        s.in_to(lcd_address(model, i).read_port, at++);
    }
    m.load(code_at, s.ret().bytes);
    ASSERT_EQ(m.call(code_at).reason, StopReason::returned);
    // Back to the start, because the results were stored in the order of the probes, one byte
    // each.
    at = results_at;
    for (int i : probes) EXPECT_EQ(m.read(at++), pattern(i)) << "column " << i;
}

TEST_P(EveryModel, ClosingCommandIsAcceptedAndChangesNoColumn) {
    const std::uint8_t model = GetParam();
    Machine m({.model = model});
    Snippet s = write_all_columns(model);
    // Only the command port is used, and that is the same for every column of a model.
    const Address a = lcd_address(model, 0);
    s.out(a.command_port, a.command_port == 0x40 ? 0x70 : 0xF8);
    m.load(code_at, s.ret().bytes);
    ASSERT_EQ(m.call(code_at).reason, StopReason::returned);
    for (int i = 0; i < 240; ++i) ASSERT_EQ(m.display_column(i), pattern(i) & 0x7F);
    EXPECT_EQ(m.stray_port_accesses(), 0u);
}

// 7 takes the same branch of lcd_address as 2, which covers model numbers above 2.
INSTANTIATE_TEST_SUITE_P(Models, EveryModel, ::testing::Values(0, 1, 2, 7));

TEST(Display, FirstReadAfterAddressingIsTheStaleLatch) {
    Machine m({.model = 0});
    Snippet s;
    s.out(0x58, 0x40 | 3).out(0x58, 0x80).out(0x5A, 0x11);  // column 3 of page 0
    // The write moved the address on to column 4, so column 3 has to be set again. Each read then
    // hands out the latch and refills it from the current column, which puts the data one read
    // behind.
    s.out(0x58, 0x40 | 3)
        .out(0x58, 0x80)
        .in_to(0x5B, results_at)
        .in_to(0x5B, results_at + 1)
        .in_to(0x5B, results_at + 2);
    m.load(code_at, s.ret().bytes);
    ASSERT_EQ(m.call(code_at).reason, StopReason::returned);
    EXPECT_EQ(m.read(results_at), 0x00);      // the latch of a fresh controller
    EXPECT_EQ(m.read(results_at + 1), 0x11);  // column 3
    EXPECT_EQ(m.read(results_at + 2), 0x00);  // column 4: the address moved on with every read
}

TEST(Display, WritesMoveOnThroughTheHiddenSixthColumn) {
    // Physical column 5 of a line lies between logical columns 4 and 5 on the models that map
    // columns, so seven writes from column 0 show six bytes.
    Machine m({.model = 2});
    Snippet s;
    s.out(0x40, 0x00).out(0x40, 0x10).out(0x40, 0xB0);
    for (std::uint8_t v = 1; v <= 7; ++v) s.out(0x41, v);
    m.load(code_at, s.ret().bytes);
    ASSERT_EQ(m.call(code_at).reason, StopReason::returned);
    // The 6 is missing because it went to physical column 5; the 7 landed on physical column 6,
    // which is logical column 5.
    const std::uint8_t want[] = {1, 2, 3, 4, 5, 7};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(m.display_column(i), want[i]) << i;
}

TEST(Display, ModelZeroRunsTheRightHalfBackwardsOnPageFourHigher) {
    Machine m({.model = 0});
    Snippet s;
    s.out(0x58, 0x40 | 0).out(0x58, 0x80 | 5);  // column 0 of page 5: line 1, logical 119
    s.out(0x5A, 0x2A).out(0x5A, 0x15);          // then controller column 1: logical 118
    m.load(code_at, s.ret().bytes);
    ASSERT_EQ(m.call(code_at).reason, StopReason::returned);
    EXPECT_EQ(m.display_column(239), 0x2A);
    EXPECT_EQ(m.display_column(238), 0x15);
}

TEST(Display, BusyBitOfTheNibbleControllerClearsAfterAFewTStates) {
    Machine m({.model = 2});
    Snippet s;
    s.out(0x40, 0x70).in_to(0x40, results_at);  // at once: busy
    // Each NOP takes 4 T-states, so these add 16 to the time of the store before them.
    for (int k = 0; k < 4; ++k) s.nop();
    s.in_to(0x40, results_at + 1);  // 4 NOPs and a store later: ready
    m.load(code_at, s.ret().bytes);
    ASSERT_EQ(m.call(code_at).reason, StopReason::returned);
    EXPECT_EQ(m.read(results_at) & 0x80, 0x80);
    EXPECT_EQ(m.read(results_at + 1) & 0x80, 0x00);
}

TEST(Display, PortsOfOtherModelsAreStrayAndReadFF) {
    Machine m({.model = 2, .port_trace = PortTrace::stray_only});
    Snippet s;
    // Of these three accesses only the last belongs to model 2, so the trace must hold the first
    // two, in program order.
    s.out(0x58, 0x40).in_to(0x5B, results_at).out(0x40, 0x00);
    m.load(code_at, s.ret().bytes);
    ASSERT_EQ(m.call(code_at).reason, StopReason::returned);
    EXPECT_EQ(m.read(results_at), 0xFF);
    EXPECT_EQ(m.stray_port_accesses(), 2u);
    ASSERT_EQ(m.port_trace().size(), 2u);
    EXPECT_EQ(m.port_trace()[0].port, 0x58);
    EXPECT_TRUE(m.port_trace()[0].write);
    EXPECT_EQ(m.port_trace()[1].port, 0x5B);
    EXPECT_FALSE(m.port_trace()[1].write);
}

TEST(Display, ArtShowsTheColumnsAsHalfBlocks) {
    Machine m({.model = 1});
    Snippet s;
    // The first five columns draw a closed box, 0x7F being a full side and 0x41 just top and
    // bottom. The other seven light one bit each and step through all seven rows as a diagonal.
    const std::uint8_t columns[] = {0x7F, 0x41, 0x41, 0x41, 0x7F, 0x01,
                                    0x02, 0x04, 0x08, 0x10, 0x20, 0x40};
    // The same columns go out twice: every third column of the second line, from 120 to 153, and
    // side by side on the first line, from 100 to 111. On model 1 the latter lie in the mirrored
    // half, so the art covers both directions.
    for (int i = 0; i < 12; ++i) {
        address(s, 1, 120 + 3 * i);
        s.out(lcd_address(1, 120 + 3 * i).write_port, columns[i]);
        address(s, 1, 100 + i);
        s.out(lcd_address(1, 100 + i).write_port, columns[i]);
    }
    m.load(code_at, s.ret().bytes);
    ASSERT_EQ(m.call(code_at).reason, StopReason::returned);
    test::expect_golden("art_columns.txt", m.screen_art());
}

}  // namespace
}  // namespace tobz::sim
