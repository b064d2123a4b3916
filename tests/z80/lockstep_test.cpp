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

Memory random_memory(std::mt19937_64& rng) {
    Memory m{};
    for (auto& b : m) b = static_cast<std::uint8_t>(rng());
    return m;
}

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

// A stream of random bytes run as code from a random state; returns the number of instructions
// that matched before the first difference (all of them when none).
int run_stream(std::uint64_t seed, int length, std::string& report) {
    std::mt19937_64 rng(seed);
    Pair pair;
    pair.load(random_memory(rng));
    State s = random_state(rng);
    pair.set_state(s);
    for (int n = 0; n < length; ++n) {
        Outcome ours, theirs;
        const bool interrupt = rng() % 64 == 0;
        const State before = ours.state;
        if (interrupt) {
            const bool nmi = rng() & 1;
            pair.interrupt(nmi, 0xFF, ours, theirs);
            report = pair.compare(ours, theirs, !nmi);
        } else {
            pair.step(ours, theirs);
            report = pair.compare(ours, theirs);
        }
        if (!report.empty()) {
            report = "seed " + std::to_string(seed) + " instruction " + std::to_string(n) + " at " +
                     bytes_at(pair.their_memory(), theirs.state.pc, 4) + ":" + report;
            return n;
        }
        (void)before;
    }
    return length;
}

TEST(LockstepStreams, RandomCodeMatchesZ80ex) {
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        std::string report;
        ASSERT_EQ(run_stream(seed, 20'000, report), 20'000) << report;
    }
}

}  // namespace
}  // namespace tobz::sim::z80::lockstep
