// SPDX-License-Identifier: GPL-2.0-or-later
// The key script's text form and the order in which waits for a key take its presses.
#include "sim/keys.h"

#include <gtest/gtest.h>

namespace tobz::sim {
namespace {

TEST(KeyScriptText, EveryEntryFormAndComment) {
    KeyScript k;
    fileio::InputError error;
    ASSERT_TRUE(
        k.parse("# a comment\n"
                "key 0x41 1000 2000\n"
                "char 'A' 5000 +10   # the key of A\n"
                "char ' ' 7_000\n"
                "matrix 0x10 0x40 0x20 100 on\r\n"
                "\n"
                "break 9000\n",
                error))
        << error.message;
    EXPECT_EQ(k.key_down(1500), 0x41);
    EXPECT_EQ(k.key_down(5009), 0x34);
    EXPECT_FALSE(k.key_down(5010));
    EXPECT_EQ(k.key_down(7000 + 99'999), 0x0C);  // 100000 T-states when no end is given
    EXPECT_FALSE(k.key_down(7000 + 100'000));
    EXPECT_EQ(k.matrix(0x10, 0x40, 1'000'000'000), 0x20);
    EXPECT_EQ(k.matrix(0x13, 0x40, 1000), 0x00);
    EXPECT_FALSE(k.break_set(8999));
    EXPECT_TRUE(k.break_set(9000));
}

struct BadLine {
    const char* text;
    int line;
    const char* error;
};

class KeyScriptErrors : public ::testing::TestWithParam<BadLine> {};

TEST_P(KeyScriptErrors, NameTheLineAndTheFault) {
    KeyScript k;
    fileio::InputError error;
    EXPECT_FALSE(k.parse(GetParam().text, error));
    EXPECT_EQ(error.line, GetParam().line);
    EXPECT_EQ(error.message, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyScriptErrors,
    ::testing::Values(BadLine{"press 1 2", 1, "unknown entry (key, char, matrix or break)"},
                      BadLine{"\nkey 256 0", 2, "key code must be 0-255"},
                      BadLine{"key 0x41", 1, "expected: key CODE FROM [TO|+LENGTH|on]"},
                      BadLine{"key 0x41 500 400", 1, "bad T-state interval"},
                      BadLine{"key 0x41 5 6 7", 1, "bad T-state interval"},
                      BadLine{"char A 0", 1, "expected a character as 'x'"},
                      BadLine{"char '~' 0 on\nchar '\x0e' 0", 2, "no key gives that character"},
                      BadLine{"matrix 0x11 1 1 0", 1, "matrix port must be 0x10 or 0x13"},
                      BadLine{"break", 1, "expected: break FROM"}));

TEST(KeyScriptPresses, TakenInPressOrderEachOnceEvenWhenAddedLater) {
    KeyScript k;
    k.hold_key(0x03, 300, 400);
    k.hold_key(0x01, 100, 200);
    ASSERT_EQ(k.take_press()->code, 0x01);
    k.hold_key(0x02, 150, 250);  // added after a press was taken: comes next
    EXPECT_EQ(k.take_press()->code, 0x02);
    EXPECT_EQ(k.take_press()->code, 0x03);
    EXPECT_FALSE(k.take_press());
    k.rewind_presses();
    EXPECT_EQ(k.take_press()->at, 100u);
}

}  // namespace
}  // namespace tobz::sim
