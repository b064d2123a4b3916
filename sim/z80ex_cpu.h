// SPDX-License-Identifier: GPL-2.0-or-later
// z80ex behind the Cpu interface: the oracle that the tests run the machine on side by side with
// our core, and the benchmark's reference. Built only where libz80ex-dev is installed, into the
// library tobz_sim_z80ex; tobz-sim itself never links it.
#pragma once

#include <memory>

#include "sim/cpu.h"

namespace tobz::sim {

std::unique_ptr<Cpu> make_z80ex_cpu(Machine& machine);

}  // namespace tobz::sim
