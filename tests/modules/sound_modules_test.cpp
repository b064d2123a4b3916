// SPDX-License-Identifier: GPL-2.0-or-later
// Sound and timing modules: sin, dms, wait, beep. Speaker edges and T-state counts are the
// observable results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "target/memory_map.h"
#include "tests/support/program_run.h"

namespace tobz::test {
namespace {

// A period has one rising edge, so the number of edges is the number of periods and the distance
// between neighbours is a full period, not a half.
std::vector<std::uint64_t> rising_edges(const sim::Machine& m) {
    std::vector<std::uint64_t> at;
    for (const auto& edge : m.speaker_edges())
        if (edge.high) at.push_back(edge.tstate);
    return at;
}

struct ToneCase {
    int half_period, duration;
    std::size_t periods;  // floor(128 * duration / half_period) + 1, none for a rest
};

TEST(SoundModules, SinPlaysPeriodsOfTheHalfPeriodForTheDuration) {
    // For SIN 99,16: 128 * 16 = 2048, divided by 99 gives 20, plus 1 makes 21 periods. A half
    // period of 0 is a rest and a duration of 0 plays nothing, so both have no edges.
    const ToneCase cases[] = {{10, 1, 13}, {99, 16, 21}, {255, 2, 2},
                              {1, 1, 129}, {0, 5, 0},    {10, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "SIN " << c.half_period << "," << c.duration);
        // The A=1 behind the tone shows that the program went on after it.
        const ProgramRun r = run_basic("SIN " + std::to_string(c.half_period) + "," +
                                       std::to_string(c.duration) + ": A=1");
        ASSERT_TRUE(r.returned()) << r.describe();
        EXPECT_EQ(variable(r.machine(), 'A'), 1);
        const auto edges = rising_edges(r.machine());
        // Asserted before the distances are measured. With no edges or a single one the loop below
        // has nothing to compare.
        ASSERT_EQ(edges.size(), c.periods);
        // A period of half period C lasts 240 * C + 141 T-states.
        for (std::size_t i = 1; i < edges.size(); ++i)
            ASSERT_EQ(edges[i] - edges[i - 1], 240u * static_cast<unsigned>(c.half_period) + 141u);
    }
}

// The length of a tone: floor(128 * H / C) + 1 periods of 240 * C + 141 T-states, a half period
// of 0 counting as 256.
double tone_tstates(int half_period, int duration) {
    // Meant for durations above 0: for 0 the formula still gives one period, while SIN plays none.
    const int c = half_period == 0 ? 256 : half_period;
    // The division is done in int so that it rounds down before the 1 is added. For 50 and 4: 512
    // / 50 is 10, so 11 periods of 12,141 T-states, 133,551 in all.
    return static_cast<double>((128 * duration / c + 1) * (240 * c + 141));
}

TEST(SoundModules, ToneLengthFollowsPeriodsAndARestCountsAs256) {
    // A tone of duration 0 is the baseline. Subtracting its T-states removes the start, the
    // operands and the end of the program, which both runs share.
    const ProgramRun none = run_basic("SIN 50,0");
    ASSERT_TRUE(none.returned()) << none.describe();
    const struct { int half_period, duration; } cases[] = {{50, 4}, {0, 4}, {7, 20}, {255, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "SIN " << c.half_period << "," << c.duration);
        const ProgramRun r =
            run_basic("SIN " + std::to_string(c.half_period) + "," + std::to_string(c.duration));
        ASSERT_TRUE(r.returned()) << r.describe();
        const auto spent = static_cast<double>(r.machine().tstates() - none.machine().tstates());
        // The tolerance is well below the shortest period among the cases, 240 * 7 + 141 = 1821
        // T-states, so one period too many or too few is still noticed.
        EXPECT_NEAR(spent, tone_tstates(c.half_period, c.duration), 500.0);
        if (c.half_period == 0) {
            // A rest takes its time but must keep the speaker low, so every value written to the
            // port is 0.
            for (const auto value : port_writes(r.machine(), 0x18)) EXPECT_EQ(value, 0x00);
        }
    }
}

TEST(SoundModules, DmsSetsTheLengthPlaysNotesAndRests) {
    // "4" sets the note length 16, "C" plays half period 99 for it, "<" rests as long.
    const ProgramRun r = run_basic("DMS \"4C<\": A=3");
    ASSERT_TRUE(r.returned()) << r.describe();
    EXPECT_EQ(variable(r.machine(), 'A'), 3);
    EXPECT_EQ(r.machine().read(target::note_len), 16);
    const auto edges = rising_edges(r.machine());
    // All 21 periods come from the "C", floor(128 * 16 / 99) + 1; the length digit and the rest
    // add no edge.
    ASSERT_EQ(edges.size(), 21u);
    EXPECT_EQ(edges[1] - edges[0], 240u * 99u + 141u);

    // The two programs differ by one "<", so the difference of their times is one rest: 128 * 16 /
    // 256 + 1 = 9 periods of 61,581 T-states.
    const ProgramRun rest = run_basic("DMS \"4<\"");
    const ProgramRun longer = run_basic("DMS \"4<<\"");
    ASSERT_TRUE(rest.returned() && longer.returned());
    EXPECT_TRUE(rising_edges(rest.machine()).empty());
    EXPECT_NEAR(static_cast<double>(longer.machine().tstates() - rest.machine().tstates()),
                tone_tstates(0, 16), 500.0);
}

TEST(SoundModules, DmsWithoutALengthIsSilentAndInstant) {
    // note_len is 0 in a fresh image and no start sets it.
    const ProgramRun r = run_basic("DMS \"CDE\": A=1");
    ASSERT_TRUE(r.returned()) << r.describe();
    EXPECT_EQ(variable(r.machine(), 'A'), 1);
    // With length 0 the three notes play no period, just as SIN with a duration of 0.
    EXPECT_TRUE(rising_edges(r.machine()).empty());
}

TEST(SoundModules, WaitGrowsByOneUnitPerCount) {
    const ProgramRun four = run_basic("WAIT 4");
    const ProgramRun five = run_basic("WAIT 5");
    const ProgramRun zero = run_basic("WAIT 0");
    const ProgramRun one = run_basic("WAIT 1");
    ASSERT_TRUE(four.returned() && five.returned() && zero.returned() && one.returned());
    // Between 4 and 5 the only difference is one more unit, so the count is exact. Between 0 and 1
    // it is checked only to within 100 T-states.
    EXPECT_EQ(five.machine().tstates() - four.machine().tstates(), 34'390u);
    EXPECT_GE(one.machine().tstates() - zero.machine().tstates(), 34'385u);
    EXPECT_LT(one.machine().tstates() - zero.machine().tstates(), 34'385u + 100u);
}

TEST(SoundModules, WaitEndsTheProgramOnBreakEvenForZero) {
    RunOptions broken;
    // Break is set before the first instruction runs, so the WAIT finds it already down.
    broken.before_run = [](sim::Machine& m) { m.keys().set_break(0); };
    for (const char* source : {"A=1: WAIT 0: A=2", "A=1: WAIT 200: A=2"}) {
        SCOPED_TRACE(source);
        const ProgramRun r = run_basic(source, broken);
        ASSERT_TRUE(r.returned()) << r.describe();
        EXPECT_EQ(variable(r.machine(), 'A'), 1);
        // WAIT 200 in full would take about 6.9 million T-states; staying below 100,000 shows that
        // Break cut it short within the first three units.
        EXPECT_LT(r.machine().tstates(), 100'000u);
    }
    // The same program without Break reaches A=2, so the A=1 above is due to Break and not to WAIT
    // 0 itself.
    const ProgramRun zero = run_basic("A=1: WAIT 0: A=2");
    ASSERT_TRUE(zero.returned()) << zero.describe();
    EXPECT_EQ(variable(zero.machine(), 'A'), 2);
}

TEST(SoundModules, BeepComputesItsOperandAndDoesNothing) {
    const ProgramRun with_beep = run_basic("A=1: BEEP 5: A=2");
    ASSERT_TRUE(with_beep.returned()) << with_beep.describe();
    EXPECT_EQ(variable(with_beep.machine(), 'A'), 2);
    const auto beep = symbol_address(with_beep, "beep");
    ASSERT_TRUE(beep.has_value());
    // C9 is the Z80's ret: the whole module is a return, and the operand has been computed by the
    // time it is called.
    EXPECT_EQ(with_beep.machine().read(*beep), 0xC9);
    EXPECT_TRUE(with_beep.machine().speaker_edges().empty());
}

}  // namespace
}  // namespace tobz::test
