// SPDX-License-Identifier: GPL-2.0-or-later
// The fuzzer's bytes choose a program from the dialect's grammar (program_gen.h). It must
// compile, compile the same again, and run in the simulator without a machine fault until it
// ends or meets the T-state bound.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "driver/compile_driver.h"
#include "sim/machine.h"
#include "tests/differential/support/entropy.h"
#include "tests/differential/support/program_gen.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& source, const std::string& detail) {
    std::fprintf(stderr, "fuzz_program: %s\n%s\n--- source\n%s", what, detail.c_str(),
                 source.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tobz::harness::ByteEntropy rng(std::span<const std::uint8_t>(data, size));
    tobz::harness::ProgramOptions options;
    options.main_lines = 1 + static_cast<int>(rng.below(16));
    options.subroutines = static_cast<int>(rng.below(4));
    std::string source = tobz::harness::generate_program(rng, options);

    tobz::CompileOutcome a = tobz::compile_text(source);
    if (a.status != 0) fail("a generated program does not compile", source, a.err);
    tobz::CompileOutcome b = tobz::compile_text(source);
    if (a.listing != b.listing || a.image != b.image || a.out != b.out)
        fail("a second compilation differs", source, "");

    tobz::sim::MachineConfig config;
    config.port_trace = tobz::sim::PortTrace::off;
    config.record_speaker = false;
    tobz::sim::Machine machine(config);
    machine.load(0x0100, a.image);
    tobz::sim::RunResult r = machine.run_program(5'000'000);
    using tobz::sim::StopReason;
    if (r.reason == StopReason::halt || r.reason == StopReason::rom_window_exec ||
        r.reason == StopReason::unknown_rom_entry) {
        char detail[96];
        std::snprintf(detail, sizeof detail, "%s at pc %04x", tobz::sim::describe(r.reason), r.pc);
        fail("machine fault", source, detail);
    }
    return 0;
}
