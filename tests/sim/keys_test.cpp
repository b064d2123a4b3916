// SPDX-License-Identifier: GPL-2.0-or-later
// The key script's text form and the order in which waits for a key take its presses.
#include "sim/keys.h"

#include <gtest/gtest.h>

namespace tobz::sim {
namespace {

// One script holds the accepted forms together: hex and decimal numbers, underscores in digits, a
// trailing comment, a blank line and a CRLF line end. The assertions then query the single parsed
// script, so no entry may disturb another. The holds are kept apart in time so that each key_down
// answer can come from one entry only.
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
    // The entry char 'A' is stored as a key code, 0x34, not as the character code 0x41. Its +10 is
    // a length, so the hold runs from 5000 to 5010. The end is exclusive: 5009 is the last T-state
    // with the key down.
    EXPECT_EQ(k.key_down(5009), 0x34);
    EXPECT_FALSE(k.key_down(5010));
    EXPECT_EQ(k.key_down(7000 + 99'999), 0x0C);  // 100000 T-states when no end is given
    EXPECT_FALSE(k.key_down(7000 + 100'000));
    // An entry ending in "on" has no end, so the bit still shows a thousand million T-states
    // later.
    EXPECT_EQ(k.matrix(0x10, 0x40, 1'000'000'000), 0x20);
    // The same line asked for on the other port gives 0: a matrix entry answers only for the port
    // it names.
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

// Parsing must fail as a whole and leave both a line number and a message in error. The messages
// are compared in full, so rewording one in the parser means changing its case here.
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

// Presses are ordered by the T-state at which the hold begins, not by the order of the hold_key
// calls: 0x01 at 100 comes before 0x03 at 300 although it was added second.
TEST(KeyScriptPresses, TakenInPressOrderEachOnceEvenWhenAddedLater) {
    KeyScript k;
    k.hold_key(0x03, 300, 400);
    k.hold_key(0x01, 100, 200);
    ASSERT_EQ(k.take_press()->code, 0x01);
    k.hold_key(0x02, 150, 250);  // added after a press was taken: comes next
    EXPECT_EQ(k.take_press()->code, 0x02);
    EXPECT_EQ(k.take_press()->code, 0x03);
    EXPECT_FALSE(k.take_press());
    // Rewinding makes the presses already taken available again, so the next one is the earliest
    // of all three, at 100.
    k.rewind_presses();
    EXPECT_EQ(k.take_press()->at, 100u);
}

// The tstates field counts only where ok is true; for refused texts the test does not look at the
// output value.
struct TimeCase {
    const char* text;
    std::uint64_t clock;
    bool ok;
    std::uint64_t tstates;
};

class KeyScriptTimes : public ::testing::TestWithParam<TimeCase> {};

TEST_P(KeyScriptTimes, SecondsBecomeTStatesAtTheClock) {
    std::uint64_t t = 0;
    EXPECT_EQ(parse_time(GetParam().text, GetParam().clock, t), GetParam().ok);
    if (GetParam().ok) {
        EXPECT_EQ(t, GetParam().tstates);
    }
}

// A suffixed time is multiplied by the clock: 200ms at 4'000'000 gives 800'000. A bare number is
// already in T-states and ignores the clock. 0.0000001s would be 0.4 T-states and becomes 0, which
// still counts as success. The row of twenty nines is larger than 64 bits can hold and must be
// refused, not wrapped.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyScriptTimes,
    ::testing::Values(TimeCase{"1.5s", 4'000'000, true, 6'000'000},
                      TimeCase{"200ms", 4'000'000, true, 800'000},
                      TimeCase{"0.1s", 3'580'000, true, 358'000},
                      TimeCase{"1_000ms", 1'000'000, true, 1'000'000},
                      TimeCase{"0.0000001s", 4'000'000, true, 0},  // rounded down
                      TimeCase{"1234", 4'000'000, true, 1234},
                      TimeCase{"0x10", 4'000'000, true, 16}, TimeCase{"s", 4'000'000, false, 0},
                      TimeCase{"1.2.3s", 4'000'000, false, 0}, TimeCase{"-1s", 4'000'000, false, 0},
                      TimeCase{"99999999999999999999s", 4'000'000, false, 0}));

// At 1'000'000 T-states a second, 1s +200ms becomes 1'000'000 to 1'200'000, and 0.5s 0.75s becomes
// 500'000 to 750'000. The second entry begins before the first, so entries need not be in time
// order.
TEST(KeyScriptText, TimesInSecondsAtTheGivenClock) {
    KeyScript k;
    fileio::InputError error;
    ASSERT_TRUE(k.parse("char 'A' 1s +200ms\nkey 2 0.5s 0.75s\nbreak 2s\n", error, 1'000'000))
        << error.message;
    EXPECT_FALSE(k.key_down(999'999));
    EXPECT_EQ(k.key_down(1'000'000), 0x34);
    EXPECT_FALSE(k.key_down(1'200'000));
    EXPECT_EQ(k.key_down(749'999), 2);
    EXPECT_FALSE(k.break_set(1'999'999));
    EXPECT_TRUE(k.break_set(2'000'000));
}

// Two records are kept apart here: the hold, which key_down and held_count see, and the press,
// which take_press consumes. Releasing at 200 replaces the open end, so 199 is the last T-state
// down. By 300 both holds are over and may be dropped, but the press of 0x35 must stay until a
// wait takes it.
TEST(KeyScriptLive, ReleaseEndsTheHoldAndForgettingKeepsUntakenPresses) {
    KeyScript k;
    k.hold_key(0x34, 100, forever);
    k.hold_key(0x35, 150, 160);
    k.release_key(0x34, 200);
    EXPECT_EQ(k.key_down(199), 0x34);
    EXPECT_FALSE(k.key_down(200));
    ASSERT_EQ(k.take_press()->code, 0x34);
    k.forget_ended(300);
    EXPECT_EQ(k.held_count(), 0u);
    EXPECT_EQ(k.take_press()->code, 0x35);  // ended, but no wait had taken it yet
    EXPECT_FALSE(k.take_press());
    k.hold_matrix(0x10, 1, 2, 0, forever);
    k.release_matrix(0x10, 1, 2, 50);
    EXPECT_EQ(k.matrix(0x10, 1, 49), 2);
    EXPECT_EQ(k.matrix(0x10, 1, 50), 0);
}

}  // namespace
}  // namespace tobz::sim
