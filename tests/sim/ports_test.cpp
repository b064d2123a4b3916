// SPDX-License-Identifier: GPL-2.0-or-later
// The machine's own ports: keyboard matrix and break bit from the key script, the speaker's
// edges, port 0x67, and the trace of stray ports.
#include <gtest/gtest.h>

#include "sim/machine.h"
#include "tests/sim/snippet.h"

namespace tobz::sim {
namespace {

using test::code_at;
using test::results_at;
using test::Snippet;

// Port 0x11 selects the lines, and ports 0x10 and 0x13 then show the held keys of those lines.
// Each select is followed by a read of both ports, so a bit under the wrong line or on the wrong
// port fails. With 0x28 both lines are selected, and port 0x10 still gives just 0x10 because the
// other key belongs to port 0x13.
TEST(Keyboard, MatrixBitsShowOnlyUnderTheirLine) {
    Machine m;
    m.keys().hold_matrix(0x10, 0x20, 0x10, 0, forever);
    m.keys().hold_matrix(0x13, 0x08, 0x01, 0, forever);
    Snippet s;
    s.out(0x11, 0x20).in_to(0x10, results_at).in_to(0x13, results_at + 1);
    s.out(0x11, 0x08).in_to(0x10, results_at + 2).in_to(0x13, results_at + 3);
    s.out(0x11, 0x28).in_to(0x10, results_at + 4);  // two lines at once: their bits together
    m.load(code_at, s.ret().bytes);
    ASSERT_EQ(m.call(code_at).reason, StopReason::returned);
    EXPECT_EQ(m.read(results_at), 0x10);
    EXPECT_EQ(m.read(results_at + 1), 0x00);
    EXPECT_EQ(m.read(results_at + 2), 0x00);
    EXPECT_EQ(m.read(results_at + 3), 0x01);
    EXPECT_EQ(m.read(results_at + 4), 0x10);
}

// The select takes 18 T-states and each in_to takes 11 + 13 = 24. The hold from 30 to 60 therefore
// covers the second read alone. Changing an instruction in the snippet moves every later read, and
// the interval must then be moved with it.
TEST(Keyboard, MatrixBitsFollowTheirInterval) {
    Machine m;
    m.keys().hold_matrix(0x10, 0x40, 0x20, 30, 60);
    Snippet s;
    s.out(0x11, 0x40);  // 7 + 11
    for (int k = 0; k < 5; ++k)
        s.in_to(0x10, static_cast<std::uint16_t>(results_at + k));  // 24 each
    m.load(code_at, s.ret().bytes);
    ASSERT_EQ(m.call(code_at).reason, StopReason::returned);
    // The reads fall at about T-state 26, 50, 74, 98, 122.
    EXPECT_EQ(m.read(results_at), 0x00);
    EXPECT_EQ(m.read(results_at + 1), 0x20);
    EXPECT_EQ(m.read(results_at + 2), 0x00);
}

// The first read falls within the opening instruction, long before 100. That read and its store
// take 24 T-states and the 30 NOPs 120, so the second begins at 144, with the break bit set. The
// bit is bit 7, hence 0x80.
TEST(Keyboard, BreakBitIsSetFromItsTStateOn) {
    Machine m;
    m.keys().set_break(100);
    Snippet s;
    s.in_to(0x1F, results_at);
    for (int k = 0; k < 30; ++k) s.nop();
    s.in_to(0x1F, results_at + 1);
    m.load(code_at, s.ret().bytes);
    ASSERT_EQ(m.call(code_at).reason, StopReason::returned);
    EXPECT_EQ(m.read(results_at), 0x00);
    EXPECT_EQ(m.read(results_at + 1), 0x80);
}

// The level starts low, so the first write of 0x80 is an edge. The second repeats it, 0x00 is a
// falling edge, 0x7F leaves bit 7 clear, and 0xFF rises again: three edges from five writes.
TEST(Speaker, EdgesOfBit7WithTheirTStates) {
    Machine m;
    Snippet s;
    s.out(0x18, 0x80).out(0x18, 0x80).out(0x18, 0x00).out(0x18, 0x7F).out(0x18, 0xFF);
    m.load(code_at, s.ret().bytes);
    ASSERT_EQ(m.call(code_at).reason, StopReason::returned);
    const auto& e = m.speaker_edges();
    ASSERT_EQ(e.size(), 3u);  // a repeated level and bits 0-6 make no edge
    EXPECT_TRUE(e[0].high);
    EXPECT_FALSE(e[1].high);
    EXPECT_TRUE(e[2].high);
    // ld a,n (7) and out (n),a (11) per write: edges two writes apart lie 36 T-states apart.
    EXPECT_EQ(e[1].tstate - e[0].tstate, 36u);
    EXPECT_EQ(e[2].tstate - e[1].tstate, 36u);
}

// The writes would give two edges and two trace entries with the recorders on, so empty lists show
// that both switches work.
TEST(Speaker, RecordingCanBeSwitchedOff) {
    Machine m({.port_trace = PortTrace::off, .record_speaker = false});
    m.load(code_at, Snippet{}.out(0x18, 0x80).out(0x18, 0x00).ret().bytes);
    ASSERT_EQ(m.call(code_at).reason, StopReason::returned);
    EXPECT_TRUE(m.speaker_edges().empty());
    EXPECT_TRUE(m.port_trace().empty());
}

// Loading A before each out is no port access, so three port instructions give three entries. The
// write flag tells the directions apart, and the T-states must rise strictly.
TEST(PortTrace, RecordsEveryAccessInOrderWithItsTState) {
    Machine m;
    m.load(code_at, Snippet{}.out(0x11, 0x40).in(0x10).out(0x19, 4).ret().bytes);
    ASSERT_EQ(m.call(code_at).reason, StopReason::returned);
    const auto& t = m.port_trace();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].port, 0x11);
    EXPECT_EQ(t[0].value, 0x40);
    EXPECT_TRUE(t[0].write);
    EXPECT_EQ(t[1].port, 0x10);
    EXPECT_FALSE(t[1].write);
    EXPECT_EQ(t[2].port, 0x19);
    EXPECT_LT(t[0].tstate, t[1].tstate);
    EXPECT_LT(t[1].tstate, t[2].tstate);
    m.clear_port_trace();
    EXPECT_TRUE(m.port_trace().empty());
}

// The counter does not depend on the trace: one read of 0x77 and one write to 0x20 make two. The
// value 0xFF is what the read yields where no device answers.
TEST(PortTrace, StrayPortsReadFFAndAreCountedEvenWithTheTraceOff) {
    Machine m({.port_trace = PortTrace::off});
    m.load(code_at, Snippet{}.in_to(0x77, results_at).out(0x20, 1).ret().bytes);
    ASSERT_EQ(m.call(code_at).reason, StopReason::returned);
    EXPECT_EQ(m.read(results_at), 0xFF);
    EXPECT_EQ(m.stray_port_accesses(), 2u);
    EXPECT_TRUE(m.port_trace().empty());
}

// The same write is made on both machines. Model 2 latches the value and counts nothing stray;
// model 0 treats the port as unknown, and the access goes to the stray counter.
TEST(Port67, BelongsToModelTwoOnly) {
    Machine two({.model = 2});
    two.load(code_at, Snippet{}.out(0x67, 1).ret().bytes);
    ASSERT_EQ(two.call(code_at).reason, StopReason::returned);
    EXPECT_EQ(two.port67(), 1);
    EXPECT_EQ(two.stray_port_accesses(), 0u);
    Machine zero({.model = 0});
    zero.load(code_at, Snippet{}.out(0x67, 1).ret().bytes);
    ASSERT_EQ(zero.call(code_at).reason, StopReason::returned);
    EXPECT_EQ(zero.stray_port_accesses(), 1u);
}

}  // namespace
}  // namespace tobz::sim
