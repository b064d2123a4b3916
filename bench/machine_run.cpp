// SPDX-License-Identifier: GPL-2.0-or-later
// tobz_machine_run IMAGE.ihx TSTATES ours|z80ex: the simulator's machine on either CPU, set up as
// `tobz-sim --limit TSTATES --quiet --no-listing` sets it up (stray ports traced, no speaker
// recording), so that the benchmark compares the CPUs under the same machine. Prints the T-states
// run.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/hex.h"
#include "sim/machine.h"
#include "sim/z80ex_cpu.h"

int main(int argc, char** argv) {
    const std::string core = argc == 4 ? argv[3] : "";
    if (core != "ours" && core != "z80ex") {
        std::fprintf(stderr, "usage: tobz_machine_run IMAGE.ihx TSTATES ours|z80ex\n");
        return 2;
    }
    tobz::sim::HexImage image;
    std::string message;
    if (!tobz::sim::load_hex_file(argv[1], image, message)) {
        std::fprintf(stderr, "tobz_machine_run: %s\n", message.c_str());
        return 1;
    }
    tobz::sim::MachineConfig config;
    config.port_trace = tobz::sim::PortTrace::stray_only;
    config.record_speaker = false;
    if (core == "z80ex") config.cpu = tobz::sim::make_z80ex_cpu;
    tobz::sim::Machine machine(config);
    machine.load(image);
    const auto result = machine.run_program(std::strtoull(argv[2], nullptr, 10));
    std::printf("%llu\n", static_cast<unsigned long long>(result.tstates));
    return 0;
}
