// SPDX-License-Identifier: GPL-2.0-or-later
// Our core and the z80ex oracle side by side, each with its own 64 KiB and its own record of
// writes and port accesses, so that one instruction can be run on both and every difference named.
// Used by the lockstep tests and by the long campaign.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "sim/z80/state.h"

namespace tobz::sim::z80::lockstep {

struct Access {
    char kind;  // 'W' memory write, 'I' port read, 'O' port write
    std::uint16_t address;
    std::uint8_t value;
    std::uint64_t tstate;  // absolute; interrupts' stamps are compared only where z80ex keeps them
    bool operator==(const Access&) const = default;
};

using Memory = std::array<std::uint8_t, 0x10000>;

// What a side saw during one instruction or interrupt.
struct Outcome {
    State state;
    int tstates = 0;  // spent
    std::vector<Access> accesses;
    bool int_possible = false, nmi_possible = false;
};

// The byte a port read returns: the same on both sides, different from access to access.
inline std::uint8_t port_value(std::uint16_t port, std::uint32_t count) {
    std::uint32_t h = (port * 2654435761u) ^ (count * 40503u);
    h ^= h >> 15;
    return static_cast<std::uint8_t>(h * 2246822519u >> 24);
}

class Pair {
  public:
    Pair();
    ~Pair();
    Pair(const Pair&) = delete;
    Pair& operator=(const Pair&) = delete;

    // Both sides get the same memory and state (z80ex's MEMPTR is set by running LD BC,(nn) at an
    // out-of-the-way address first, the only way into that register).
    void load(const Memory& memory);
    void poke(std::uint16_t address, std::uint8_t value);
    void set_state(const State& s);
    // One instruction (or a lone prefix) on each side.
    void step(Outcome& ours, Outcome& theirs);
    // A maskable interrupt with data on the bus, or an NMI, on each side.
    void interrupt(bool nmi, std::uint8_t data, Outcome& ours, Outcome& theirs);
    // The differences of two outcomes, empty when they agree; MEMPTR is compared through what
    // BIT 0,(HL) shows of it (bits 11 and 13), the only place it is visible.
    std::string compare(const Outcome& ours, const Outcome& theirs, bool stamps = true);
    // Runs BIT 0,(HL) at an address on both sides and gives both flag bytes.
    std::pair<std::uint8_t, std::uint8_t> memptr_probe(std::uint16_t at);
    const Memory& our_memory() const;
    const Memory& their_memory() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

State random_state(std::mt19937_64& rng);
Memory random_memory(std::mt19937_64& rng);

// A stream of random bytes run as code from a random state, with an interrupt now and then. It
// matched `matched` instructions; when that is short of the length, the stream's shortest failing
// prefix is matched + 1 instructions, and the report gives the seed, that count, the state before
// the failing instruction, its bytes and the difference.
struct StreamResult {
    std::uint64_t matched = 0;
    std::string report;
};
StreamResult run_stream(std::uint64_t seed, std::uint64_t length);
// "pc=.. af=.." for a report.
std::string describe(const State& s);
std::string bytes_at(const Memory& m, std::uint16_t address, int count);

}  // namespace tobz::sim::z80::lockstep
