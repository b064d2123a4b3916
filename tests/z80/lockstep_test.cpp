// SPDX-License-Identifier: GPL-2.0-or-later
// Our Z80 core against z80ex: every opcode of every prefix from many random states, interrupts,
// and random instruction streams. A difference is reported with the state, the bytes and both
// outcomes, so it can be replayed from that line alone.
#include "tests/z80/lockstep.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

namespace tobz::sim::z80::lockstep {
namespace {

// The prefix bytes of each opcode table; the opcode goes after them (DDCB: after the displacement).
struct Table {
    const char* name;
    std::uint8_t prefix[2];
    int prefix_length;
    bool displacement_first;
};
constexpr Table tables[] = {
    {"base", {0, 0}, 0, false},      {"CB", {0xCB, 0}, 1, false}, {"ED", {0xED, 0}, 1, false},
    {"DD", {0xDD, 0}, 1, false},     {"FD", {0xFD, 0}, 1, false}, {"DDCB", {0xDD, 0xCB}, 2, true},
    {"FDCB", {0xFD, 0xCB}, 2, true},
};

int states_per_opcode() {
    const char* env = std::getenv("TOBZ_LOCKSTEP_STATES");
    return env ? std::atoi(env) : 48;
}

class OpcodeTable : public ::testing::TestWithParam<Table> {};

TEST_P(OpcodeTable, EveryOpcodeMatchesZ80exFromRandomStates) {
    const Table& table = GetParam();
    std::mt19937_64 rng(0x5EED0000u + static_cast<unsigned>(table.prefix[0] + table.prefix[1]));
    Pair pair;
    pair.load(random_memory(rng));
    int failures = 0;
    const int states = states_per_opcode();
    for (int op = 0; op < 256 && failures < 10; ++op) {
        for (int k = 0; k < states && failures < 10; ++k) {
            State s = random_state(rng);
            s.halted = k % 16 == 15;
            s.int_blocked = k % 16 == 7;
            std::uint16_t at = s.pc;
            for (int b = 0; b < table.prefix_length; ++b) pair.poke(at++, table.prefix[b]);
            if (table.displacement_first) pair.poke(at++, static_cast<std::uint8_t>(rng()));
            pair.poke(at++, static_cast<std::uint8_t>(op));
            pair.set_state(s);
            Outcome ours, theirs;
            pair.step(ours, theirs);
            std::string diff = pair.compare(ours, theirs);
            if (diff.empty() && !ours.state.halted && !ours.state.int_blocked) {
                const auto [f_ours, f_theirs] =
                    pair.memptr_probe(static_cast<std::uint16_t>(s.pc + 0x4000));
                if ((f_ours ^ f_theirs) & 0x28)
                    diff = " MEMPTR bits 11/13 differ: BIT 0,(HL) gives F " +
                           std::to_string(f_ours) + " here, " + std::to_string(f_theirs) +
                           " on z80ex";
            }
            if (diff.empty()) continue;
            ++failures;
            ADD_FAILURE() << table.name << " " << std::hex << op << " from " << describe(s)
                          << " bytes " << bytes_at(pair.their_memory(), s.pc, 5) << ":" << diff;
            pair.load(pair.their_memory());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lockstep, OpcodeTable, ::testing::ValuesIn(tables),
                         [](const auto& table_info) { return std::string(table_info.param.name); });

TEST(LockstepInterrupts, IntAndNmiMatchZ80exInEveryModeAndAfterHalt) {
    std::mt19937_64 rng(0x1A7E);
    Pair pair;
    pair.load(random_memory(rng));
    int failures = 0;
    for (int k = 0; k < 6000 && failures < 10; ++k) {
        State s = random_state(rng);
        s.halted = k % 3 == 0;
        s.int_blocked = k % 7 == 0;
        const bool nmi = k % 5 == 0;
        auto data = static_cast<std::uint8_t>(rng());
        if (s.im == 0) data |= 0xC7;  // IM 0 takes an RST from the bus
        pair.set_state(s);
        Outcome ours, theirs;
        if (k % 4 == 1 && !s.halted && !s.int_blocked) {  // right after LD A,I or LD A,R
            pair.poke(s.pc, 0xED);
            pair.poke(static_cast<std::uint16_t>(s.pc + 1), k % 8 == 1 ? 0x57 : 0x5F);
            pair.step(ours, theirs);
        }
        pair.interrupt(nmi, data, ours, theirs);
        // z80ex stamps an NMI's pushes from the previous instruction's count; compare them bare
        std::string diff = pair.compare(ours, theirs, !nmi);
        if (diff.empty() && ours.tstates) {
            const auto [f_ours, f_theirs] =
                pair.memptr_probe(static_cast<std::uint16_t>(s.pc + 0x4000));
            if ((f_ours ^ f_theirs) & 0x28) diff = " MEMPTR bits 11/13 differ";
        }
        if (diff.empty()) continue;
        ++failures;
        ADD_FAILURE() << (nmi ? "NMI" : "INT") << " data " << std::hex << int(data) << " from "
                      << describe(s) << ":" << diff;
        pair.load(pair.their_memory());
    }
}

// The long share (tests/z80/CMakeLists.txt labels it lockstep_long) runs many more streams.
#ifndef TOBZ_LOCKSTEP_STREAMS
#define TOBZ_LOCKSTEP_STREAMS 40
#endif

TEST(LockstepStreams, RandomCodeMatchesZ80ex) {
    for (std::uint64_t seed = 1; seed <= TOBZ_LOCKSTEP_STREAMS; ++seed) {
        const StreamResult r = run_stream(seed, 20'000);
        ASSERT_EQ(r.matched, 20'000u) << r.report;
    }
}

}  // namespace
}  // namespace tobz::sim::z80::lockstep
