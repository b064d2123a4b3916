// SPDX-License-Identifier: GPL-2.0-or-later
// portable_run: the core alone on a flat 64 KiB, running a million instructions of pseudo-random
// code from a fixed state, then printing a digest of registers, memory, port accesses and T-states.
// scripts/check-wasm.sh builds it natively and with emscripten and requires the same line from
// both: the core needs nothing of the host beyond standard C++.
#include <cstdint>
#include <cstdio>

#include "sim/z80/core.h"

namespace {

struct FlatBus {
    std::uint8_t memory[0x10000];
    std::uint64_t digest = 1469598103934665603ULL;
    void mix(std::uint64_t v) { digest = (digest ^ v) * 1099511628211ULL; }
    std::uint8_t fetch(std::uint16_t a) { return memory[a]; }
    std::uint8_t read(std::uint16_t a) { return memory[a]; }
    void write(std::uint16_t a, std::uint8_t v, std::uint64_t t) {
        memory[a] = v;
        mix((std::uint64_t{a} << 40) ^ (std::uint64_t{v} << 32) ^ t);
    }
    std::uint8_t in(std::uint16_t port, std::uint64_t t) {
        mix(port ^ (t << 16));
        return static_cast<std::uint8_t>(port ^ t);
    }
    void out(std::uint16_t port, std::uint8_t v, std::uint64_t t) {
        mix(port ^ (std::uint64_t{v} << 16) ^ (t << 24));
    }
    bool stop_before(std::uint16_t) { return false; }
};

FlatBus bus;

}  // namespace

int main() {
    std::uint32_t seed = 12345;
    for (auto& b : bus.memory) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    tobz::sim::z80::Core<FlatBus> core;
    tobz::sim::z80::State s;
    s.sp = 0x8000;
    s.pc = 0x1234;
    core.set_state(s);
    std::uint64_t instructions = 0;
    for (; instructions < 1'000'000; ++instructions) {
        core.run(bus, core.tstates() + 1);
        if (instructions % 997 == 0) core.interrupt(bus, 0xFF);
        if (core.state().halted) {
            s = core.state();
            s.halted = false;
            s.pc = static_cast<std::uint16_t>(s.pc + 1);
            core.set_state(s);
        }
    }
    s = core.state();
    const std::uint16_t regs[] = {s.af, s.bc, s.de, s.hl, s.af_,    s.bc_, s.de_, s.hl_,
                                  s.ix, s.iy, s.sp, s.pc, s.memptr, s.i,   s.r,   s.im};
    for (const std::uint16_t r : regs) bus.mix(r);
    for (const std::uint8_t b : bus.memory) bus.mix(b);
    std::printf("%llu instructions, %llu T-states, digest %016llx\n",
                static_cast<unsigned long long>(instructions),
                static_cast<unsigned long long>(core.tstates()),
                static_cast<unsigned long long>(bus.digest));
    return 0;
}
