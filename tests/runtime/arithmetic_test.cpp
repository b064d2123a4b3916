// SPDX-License-Identifier: GPL-2.0-or-later
// divide, add_a_to_hl and the shl_hl entries: results and the registers they promise to keep.
#include <gtest/gtest.h>

#include <ostream>

#include "tests/runtime/common_rig.h"

namespace tobz::common_test {
namespace {

using sim::Reg;

// Calls the module's divide, add_a_to_hl and shl_hl routines on a simulated machine and compares
// the registers they leave behind. A test loads the inputs through m(), calls the entry by name,
// and reads registers only after ASSERT_EQ has confirmed that the routine returned. Registers
// meant to survive get distinct non-zero patterns first, so a clobbered one shows up. The division
// and shift rows feed parameterized tests, and PrintTo names the failing row.
struct DivideCase {
    std::uint8_t dividend, divisor, quotient, remainder;
};

// The int casts matter: a std::uint8_t streamed directly would print as a character.
void PrintTo(const DivideCase& c, std::ostream* os) {
    *os << int(c.dividend) << "/" << int(c.divisor);
}

class Divide : public ::testing::TestWithParam<DivideCase> {};

TEST_P(Divide, QuotientInAAndLRemainderInHKeepingBCAndDE) {
    const DivideCase c = GetParam();
    Rig rig;
    rig.m().set(Reg::A, c.dividend);
    rig.m().set(Reg::H, c.divisor);
    rig.m().set(Reg::BC, 0x1357);
    rig.m().set(Reg::DE, 0x2468);
    ASSERT_EQ(rig.call("divide").reason, sim::StopReason::returned);
    EXPECT_EQ(rig.m().get(Reg::A), c.quotient);
    EXPECT_EQ(rig.m().get(Reg::H), c.remainder);
    // Division by zero has defined results in A (255) and H (0), but L is left out of the check
    // for it.
    if (c.divisor != 0) {
        EXPECT_EQ(rig.m().get(Reg::L), c.quotient);
    }
    EXPECT_EQ(rig.m().get(Reg::BC), 0x1357);
    EXPECT_EQ(rig.m().get(Reg::DE), 0x2468);
}

// Rows satisfy dividend = divisor * quotient + remainder, as in 200 = 7 * 28 + 4, except for
// divisor 0.
INSTANTIATE_TEST_SUITE_P(Cases, Divide,
                         ::testing::Values(DivideCase{200, 7, 28, 4}, DivideCase{200, 0, 255, 0},
                                           DivideCase{0, 0, 255, 0}, DivideCase{5, 9, 0, 5},
                                           DivideCase{0, 3, 0, 0}, DivideCase{255, 1, 255, 0},
                                           DivideCase{255, 255, 1, 0}, DivideCase{254, 255, 0, 254},
                                           DivideCase{7, 7, 1, 0}, DivideCase{255, 16, 15, 15}));

// Samples 86 dividends (0 to 255 by 3) against 51 divisors (1 to 251 by 5). Zero is excluded
// because a / h would be undefined in C++. A and H are reloaded on every pass since divide returns
// its results in them.
TEST(Divide, EveryDividendAndDivisorAgreesWithIntegerDivision) {
    Rig rig;
    for (int a = 0; a < 256; a += 3) {
        for (int h = 1; h < 256; h += 5) {
            rig.m().set(Reg::A, static_cast<std::uint16_t>(a));
            rig.m().set(Reg::H, static_cast<std::uint16_t>(h));
            ASSERT_EQ(rig.call("divide").reason, sim::StopReason::returned);
            ASSERT_EQ(rig.m().get(Reg::A), a / h) << a << " / " << h;
            ASSERT_EQ(rig.m().get(Reg::H), a % h) << a << " % " << h;
        }
    }
}

// The low bytes give 0xF0 + 0xF5 = 0x1E5, so 0xE5 stays in L and the carry raises H to 0x13.
// Treating A as signed (-11) would give 0x12E5 instead.
TEST(AddAToHl, AddsUnsignedAcrossThePageAndLeavesAInDE) {
    Rig rig;
    rig.m().set(Reg::HL, 0x12F0);
    rig.m().set(Reg::A, 0xF5);
    rig.m().set(Reg::BC, 0xBEEF);
    ASSERT_EQ(rig.call("add_a_to_hl").reason, sim::StopReason::returned);
    EXPECT_EQ(rig.m().get(Reg::HL), 0x13E5);
    EXPECT_EQ(rig.m().get(Reg::DE), 0x00F5);
    EXPECT_EQ(rig.m().get(Reg::A), 0xF5);
    EXPECT_EQ(rig.m().get(Reg::BC), 0xBEEF);
}

struct ShiftCase {
    const char* entry;
    std::uint16_t in, out;
};

void PrintTo(const ShiftCase& c, std::ostream* os) {
    *os << c.entry << "(0x" << std::hex << c.in << ")";
}

class ShiftHl : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(ShiftHl, ShiftsOnlyHl) {
    const ShiftCase c = GetParam();
    Rig rig;
    rig.m().set(Reg::HL, c.in);
    rig.m().set(Reg::A, 0x5A);
    rig.m().set(Reg::BC, 0x1234);
    rig.m().set(Reg::DE, 0x5678);
    ASSERT_EQ(rig.call(c.entry).reason, sim::StopReason::returned);
    EXPECT_EQ(rig.m().get(Reg::HL), c.out);
    EXPECT_EQ(rig.m().get(Reg::A), 0x5A);
    EXPECT_EQ(rig.m().get(Reg::BC), 0x1234);
    EXPECT_EQ(rig.m().get(Reg::DE), 0x5678);
}

// Bits shifted out of the top of HL are lost: 0x80FF by 1 is 0x101FE, kept as 0x01FE, and 0x0401
// by 6 is 0x10040, kept as 0x0040.
INSTANTIATE_TEST_SUITE_P(
    Entries, ShiftHl,
    ::testing::Values(ShiftCase{"shl_hl_1", 0x0003, 0x0006}, ShiftCase{"shl_hl_1", 0x80FF, 0x01FE},
                      ShiftCase{"shl_hl_2", 0x0003, 0x000C}, ShiftCase{"shl_hl_2", 0x4081, 0x0204},
                      ShiftCase{"shl_hl_6", 0x0003, 0x00C0}, ShiftCase{"shl_hl_6", 0x00FF, 0x3FC0},
                      ShiftCase{"shl_hl_6", 0x0401, 0x0040}));

}  // namespace
}  // namespace tobz::common_test
