// SPDX-License-Identifier: GPL-2.0-or-later
// Sound and timing: the T-state counts are part of the contract, so these tests measure them
// in the simulator (from a routine's first instruction to its return) along with the results.
#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>

#include "tests/runtime/common_rig.h"

namespace tobz::common_test {
namespace {

using sim::Reg;
using sim::StopReason;

constexpr std::uint8_t speaker_port = 0x18;
constexpr std::uint64_t wait_unit = 34'390;

// A note of duration H lasts about 128 * H * 240 T-states: off by at most one period (the
// counter runs one period past zero) and the 141 T-states of loop work in each period.
double note_tolerance(int half_period, std::size_t periods) {
    const int c = half_period == 0 ? 256 : half_period;
    return 240.0 * c + 141.0 * static_cast<double>(periods) + 500.0;
}

TEST(ShortDelay, Takes142TStatesAndChangesOnlyB) {
    Rig rig;
    rig.m().set(Reg::AF, 0x5AD7);
    rig.m().set(Reg::BC, 0x3344);
    rig.m().set(Reg::DE, 0x5566);
    rig.m().set(Reg::HL, 0x7788);
    const auto r = rig.call("short_delay");
    ASSERT_EQ(r.reason, StopReason::returned);
    EXPECT_EQ(r.tstates, 142u);
    EXPECT_EQ(rig.m().get(Reg::AF), 0x5AD7);  // flags included
    EXPECT_EQ(rig.m().get(Reg::BC), 0x0044);
    EXPECT_EQ(rig.m().get(Reg::DE), 0x5566);
    EXPECT_EQ(rig.m().get(Reg::HL), 0x7788);
}

// 63 T-states of entry (break test, zero test) and the final return add to the units; the last
// unit is 5 shorter because its loop falls through.
TEST(WaitUnits, EachUnitIs34390TStatesTheLast34385) {
    for (const std::uint8_t units : std::initializer_list<std::uint8_t>{1, 2, 3, 10}) {
        Rig rig;
        rig.m().set(Reg::A, units);
        rig.m().set(Reg::DE, 0xD00E);
        rig.m().set(Reg::HL, 0x4001);
        const auto r = rig.call("wait_units");
        ASSERT_EQ(r.reason, StopReason::returned);
        EXPECT_EQ(r.tstates, 63 + (units - 1) * wait_unit + (wait_unit - 5) + 10) << int(units);
        EXPECT_EQ(rig.m().get(Reg::A), units);
        EXPECT_EQ(rig.m().get(Reg::DE), 0xD00E);
        EXPECT_EQ(rig.m().get(Reg::HL), 0x4001);
    }
}

TEST(WaitUnits, ZeroUnitsReturnsAtOnce) {
    Rig rig;
    rig.m().set(Reg::A, 0);
    const auto r = rig.call("wait_units");
    ASSERT_EQ(r.reason, StopReason::returned);
    EXPECT_LT(r.tstates, 100u);
    EXPECT_EQ(rig.reads_of(0x1F).size(), 1u);
}

TEST(WaitUnits, BreakBitEndsTheProgramFromInsideNestedCallsEvenForZeroUnits) {
    for (const std::uint8_t units : std::initializer_list<std::uint8_t>{0, 200}) {
        Rig rig;
        rig.save_sp_for_next_call();
        rig.m().keys().set_break(0);
        // push hl; push hl; ld a,units; call wait_units; ld a,0x77; ret
        const std::uint16_t wait = address_of("wait_units");
        const auto r =
            rig.run_code({0xE5, 0xE5, 0x3E, units, 0xCD, static_cast<std::uint8_t>(wait & 0xFF),
                          static_cast<std::uint8_t>(wait >> 8), 0x3E, 0x77, 0xC9});
        ASSERT_EQ(r.reason, StopReason::returned) << int(units);
        EXPECT_NE(rig.m().get(Reg::A), 0x77) << "returned to the caller instead of the system";
        EXPECT_EQ(rig.m().get(Reg::SP), test_stack);
        EXPECT_LT(r.tstates, 300u);
    }
}

TEST(WaitUnits, BreakIsReadOnlyOnEntry) {
    Rig rig;
    rig.m().keys().set_break(rig.m().tstates() + 1000);
    rig.m().set(Reg::A, 2);
    const auto r = rig.call("wait_units");
    ASSERT_EQ(r.reason, StopReason::returned);
    EXPECT_EQ(r.tstates, 63 + wait_unit + (wait_unit - 5) + 10);
}

TEST(ToneHalf, EachPassIs120TStatesTheLast115AndCountsHlDown) {
    for (const int passes : {1, 2, 99, 255, 256}) {
        Rig rig;
        rig.m().set(Reg::C, static_cast<std::uint16_t>(passes & 0xFF));
        rig.m().set(Reg::HL, 0x1000);
        rig.m().set(Reg::A, 0x3C);
        rig.m().set(Reg::F, 0xC5);
        rig.m().set(Reg::DE, 0xABCD);
        const auto r = rig.call("tone_half");
        ASSERT_EQ(r.reason, StopReason::returned);
        // ld b,c (4), the passes, ret (10)
        EXPECT_EQ(r.tstates, 4 + 120u * passes - 5 + 10) << passes;
        EXPECT_EQ(rig.m().get(Reg::HL), 0x1000 - passes);
        EXPECT_EQ(rig.m().get(Reg::B), 0);
        EXPECT_EQ(rig.m().get(Reg::C), passes & 0xFF);
        EXPECT_EQ(rig.m().get(Reg::A), 0x3C);
        EXPECT_EQ(rig.m().get(Reg::F), 0xC5);
        EXPECT_EQ(rig.m().get(Reg::DE), 0xABCD);
    }
}

TEST(Tone, ZeroDurationReturnsAtOnceWithoutSound) {
    Rig rig;
    rig.m().set(Reg::A, 99);
    rig.m().set(Reg::H, 0);
    const auto r = rig.call("tone");
    ASSERT_EQ(r.reason, StopReason::returned);
    EXPECT_LT(r.tstates, 30u);
    EXPECT_TRUE(rig.writes_to(speaker_port).empty());
}

struct ToneCase {
    std::uint8_t half_period, duration;
};

void PrintTo(const ToneCase& c, std::ostream* os) {
    *os << "C=" << int(c.half_period) << " H=" << int(c.duration);
}

class Tone : public ::testing::TestWithParam<ToneCase> {};

// floor(128 * H / C) + 1 periods of 240 * C + 141 T-states, the speaker high for the first half.
TEST_P(Tone, PeriodIs240CPlus141AndCountFollowsTheDuration) {
    const ToneCase c = GetParam();
    Rig rig;
    rig.m().set(Reg::A, c.half_period);
    rig.m().set(Reg::H, c.duration);
    rig.m().set(Reg::DE, 0x1DE1);
    const auto r = rig.call("tone", 200'000'000);
    ASSERT_EQ(r.reason, StopReason::returned);
    EXPECT_EQ(rig.m().get(Reg::DE), 0x1DE1);

    const auto events = rig.events_of(speaker_port);
    const std::size_t periods = 128u * c.duration / c.half_period + 1;
    ASSERT_EQ(events.size(), 2 * periods);
    for (std::size_t k = 0; k < events.size(); ++k) {
        ASSERT_TRUE(events[k].write);
        ASSERT_EQ(events[k].value, k % 2 == 0 ? 0x80 : 0x00) << k;
        if (k >= 2) {
            ASSERT_EQ(events[k].tstate - events[k - 2].tstate, 240u * c.half_period + 141) << k;
        }
    }
    // The whole note lasts about 128 * H * 240 T-states at every pitch.
    const double nominal = 128.0 * c.duration * 240.0;
    EXPECT_NEAR(static_cast<double>(r.tstates), nominal, note_tolerance(c.half_period, periods));
}

INSTANTIATE_TEST_SUITE_P(Pitches, Tone,
                         ::testing::Values(ToneCase{1, 1}, ToneCase{7, 3}, ToneCase{99, 16},
                                           ToneCase{127, 2}, ToneCase{200, 1}, ToneCase{255, 255}));

TEST(Tone, HalfPeriodZeroKeepsTheSpeakerLowForTheDuration) {
    Rig rig;
    rig.m().set(Reg::A, 0);
    rig.m().set(Reg::H, 6);
    const auto r = rig.call("tone", 200'000'000);
    ASSERT_EQ(r.reason, StopReason::returned);
    const auto writes = rig.writes_to(speaker_port);
    EXPECT_EQ(writes, std::vector<std::uint8_t>(128 * 6 / 256 + 1, 0x00));
    EXPECT_TRUE(rig.m().speaker_edges().empty());
    EXPECT_NEAR(static_cast<double>(r.tstates), 128.0 * 6 * 240, note_tolerance(0, writes.size()));
}

// Places the characters at 0x9000 and plays them with HL and B set as module dms sets them.
sim::RunResult play(Rig& rig, const std::string& notes, std::uint16_t at = 0x9000) {
    for (std::size_t k = 0; k < notes.size(); ++k)
        rig.m().write(static_cast<std::uint16_t>(at + k), static_cast<std::uint8_t>(notes[k]));
    rig.m().set(Reg::HL, at);
    rig.m().set(Reg::B, static_cast<std::uint16_t>(notes.size() & 0xFF));
    rig.m().set(Reg::C, 0x5C);
    rig.m().set(Reg::DE, 0x0DE0);
    return rig.call("play_notes", 500'000'000);
}

TEST(PlayNotes, LengthThenNoteThenRest) {
    Rig rig;
    const auto r = play(rig, "4C<");
    ASSERT_EQ(r.reason, StopReason::returned);
    EXPECT_EQ(rig.byte("note_len"), 16);
    EXPECT_EQ(rig.m().get(Reg::HL), 0x9003);
    EXPECT_EQ(rig.m().get(Reg::B), 0);
    EXPECT_EQ(rig.m().get(Reg::C), 0x5C);
    EXPECT_EQ(rig.m().get(Reg::DE), 0x0DE0);

    // "C": half period 99 for duration 16, 128 * 16 / 99 + 1 = 21 periods.
    const auto events = rig.events_of(speaker_port);
    std::size_t highs = 0;
    std::size_t last_high = 0;
    for (std::size_t k = 0; k < events.size(); ++k) {
        if (events[k].value != 0x80) continue;
        if (highs > 0) {
            EXPECT_EQ(events[k].tstate - events[last_high].tstate, 240u * 99 + 141);
        }
        ++highs;
        last_high = k;
    }
    EXPECT_EQ(highs, 21u);
    // Its last low half, then "<": 128 * 16 / 256 + 1 = 9 periods of silence.
    EXPECT_EQ(events.size() - last_high - 1, 1u + 9u);
    const std::uint64_t rest = events.back().tstate - events[last_high + 1].tstate;
    EXPECT_NEAR(static_cast<double>(rest), 128.0 * 16 * 240, note_tolerance(0, 9));
}

TEST(PlayNotes, LengthCharactersSoundNothing) {
    Rig rig;
    ASSERT_EQ(play(rig, "0;").reason, StopReason::returned);
    EXPECT_EQ(rig.byte("note_len"), 192);
    EXPECT_TRUE(rig.writes_to(speaker_port).empty());
}

TEST(PlayNotes, ZeroLengthMakesNotesSilentAndInstant) {
    Rig rig;
    const auto r = play(rig, "CDE");
    ASSERT_EQ(r.reason, StopReason::returned);
    EXPECT_TRUE(rig.writes_to(speaker_port).empty());
    EXPECT_LT(r.tstates, 1000u);
}

TEST(PlayNotes, CountZeroPlays256Characters) {
    Rig rig;
    ASSERT_EQ(play(rig, std::string(255, '9') + "5").reason, StopReason::returned);
    EXPECT_EQ(rig.byte("note_len"), 24);
    EXPECT_EQ(rig.m().get(Reg::HL), 0x9100);
}

}  // namespace
}  // namespace tobz::common_test
