// SPDX-License-Identifier: GPL-2.0-or-later
// The CPU as the Machine drives it: whole instructions to a T-state end, a stop before any
// instruction the machine asks for, and the state as plain data. The machine's own core (sim/z80/)
// is the one every face uses; the tests and the benchmark also plug in z80ex through this.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/z80/state.h"

namespace tobz::sim {

class Machine;

class Cpu {
  public:
    virtual ~Cpu() = default;
    virtual z80::State state() const = 0;
    virtual void set_state(const z80::State& s) = 0;
    virtual std::uint64_t tstates() const = 0;
    virtual void set_tstates(std::uint64_t t) = 0;
    // Runs until the clock reaches end, a HALT, or Machine::stop_before asks to stop.
    virtual z80::Exit run(std::uint64_t end) = 0;
};

// Makes the CPU of a machine; the CPU reaches memory and ports through the Machine.
using CpuFactory = std::unique_ptr<Cpu> (*)(Machine& machine);

}  // namespace tobz::sim
