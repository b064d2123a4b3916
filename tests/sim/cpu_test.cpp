// SPDX-License-Identifier: GPL-2.0-or-later
// The machine's run across pieces: a run cut by its limit goes on with resume() exactly as one
// uninterrupted run, a HALT stays, and a CPU state taken as a snapshot and put back repeats the
// same run (the machine's clock stays its own: Machine::tstates() leads the CPU's counter).
#include <gtest/gtest.h>

#include "sim/machine.h"
#include "tests/sim/snippet.h"

namespace tobz::sim::test {
namespace {

// A counting loop that beeps the speaker: ld b,200; loop: ld a,b; out (0x18),a; djnz loop; ret.
Snippet beeper() {
    return Snippet{}.ld_b(200).raw({0x78}).out(0x18).raw({0x10, 0xFB}).ret();
}

TEST(CpuRuns, ResumeAfterTheLimitEndsAsOneRunDoes) {
    Machine whole, pieces;
    whole.load(code_at, beeper().bytes);
    pieces.load(code_at, beeper().bytes);
    const RunResult one = whole.call(code_at);
    ASSERT_EQ(one.reason, StopReason::returned);

    RunResult part = pieces.call(code_at, 1000);
    ASSERT_EQ(part.reason, StopReason::tstate_limit);
    std::uint64_t spent = part.tstates;
    while (part.reason == StopReason::tstate_limit) {
        part = pieces.resume(777);
        spent += part.tstates;
    }
    EXPECT_EQ(part.reason, StopReason::returned);
    EXPECT_EQ(spent, one.tstates);
    EXPECT_EQ(pieces.tstates(), whole.tstates());
    ASSERT_EQ(pieces.speaker_edges().size(), whole.speaker_edges().size());
    for (std::size_t k = 0; k < whole.speaker_edges().size(); ++k)
        EXPECT_EQ(pieces.speaker_edges()[k].tstate, whole.speaker_edges()[k].tstate);
    EXPECT_EQ(pieces.get(Reg::SP), whole.get(Reg::SP));
}

TEST(CpuRuns, ResumeOnAHaltStaysThere) {
    Machine m;
    m.load(code_at, Snippet{}.nop().halt().bytes);
    const RunResult r = m.call(code_at);
    ASSERT_EQ(r.reason, StopReason::halt);
    EXPECT_EQ(r.pc, code_at + 1);
    const RunResult again = m.resume();
    EXPECT_EQ(again.reason, StopReason::halt);
    EXPECT_EQ(again.pc, code_at + 1);
    EXPECT_EQ(again.tstates, 4u);  // the HALT runs once more
}

TEST(CpuRuns, ASnapshotPutBackRepeatsTheRun) {
    Machine m;
    m.load(code_at, beeper().bytes);
    ASSERT_EQ(m.call(code_at, 1500).reason, StopReason::tstate_limit);
    const z80::State snapshot = m.cpu().state();
    const std::size_t edges = m.speaker_edges().size();
    const RunResult first = m.resume();
    const z80::State after = m.cpu().state();

    m.cpu().set_state(snapshot);  // registers and all; the clock stays the machine's
    const RunResult second = m.resume();
    EXPECT_EQ(second.tstates, first.tstates);
    EXPECT_EQ(m.cpu().state().pc, after.pc);
    EXPECT_EQ(m.cpu().state().af, after.af);
    EXPECT_EQ(m.cpu().state().bc, after.bc);
    EXPECT_EQ(m.cpu().state().r, after.r);
    EXPECT_GT(m.speaker_edges().size(), edges);
}

}  // namespace
}  // namespace tobz::sim::test
