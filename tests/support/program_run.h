// SPDX-License-Identifier: GPL-2.0-or-later
// Test harness shared by every test that runs compiled programs in the simulator.
//
// Compile and run:
//   ProgramRun run = run_basic("10 PRINT 42");            // model 0, default font, 200M T-states
//   ProgramRun run = run_basic(src, {.model = 2, .before_run = [](sim::Machine& m) {
//       m.keys().hold_key(0x52, 0, sim::forever); }});
//   ProgramRun run = run_basic(src, {.key_script = "key 0x1F 0 +1000\n"});  // the text form
//   ASSERT_TRUE(run.returned()) << run.describe();
//   run.machine()            -> the tobz::sim::Machine after the run, for any inspection
//   run.compiled             -> tobz::CompileOutcome (status, image, listing, out, err)
//   run.result               -> tobz::sim::RunResult of Machine::run_program
//   symbol_address(run, "print") -> where the linker put a module or label (from the listing)
//
// Read the machine:
//   variable(m, 'A') / variable(m, '@')   array_element(m, i)   word_at(m, address)
//   display_columns(m)   the 240 logical column bytes as seen (bits 0-6)
//   display_text(m, line) 24 characters decoded from the ROM font ("?" for a cell that matches
//                         no glyph, " " for a blank cell); line 0 or 1
//   display_art(m)       Machine::screen_art(), for failure messages
//   port_writes(m, port) / port_reads(m, port)   values in trace order
//
// Call one module directly (no compiler involved):
//   auto m = started_machine(model);  // unique_ptr; ran an empty program: RAM, display, font set
//   m->set(sim::Reg::A, 5);
//   sim::RunResult r = call_module(*m, "abs");           // module bytes at module_base
//   sim::RunResult r = call_module_inline(*m, "deg", {0x7F, 0x01});  // count byte is added
//
// Everything is per call: no state is shared between tests.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/compile_driver.h"
#include "sim/machine.h"

namespace tobz::test {

inline constexpr std::uint64_t default_run_limit = 200'000'000;
inline constexpr std::uint16_t module_base = 0x4000;    // where call_module places a module
inline constexpr std::uint16_t caller_base = 0x3000;    // where call_module_inline puts its call
inline constexpr std::uint16_t variable_base = 0x00D3;  // variable address = character + 0xD3

struct RunOptions {
    std::uint8_t model = 0;
    sim::FontPlacement font = sim::FontPlacement::model_default;
    std::uint64_t tstate_limit = default_run_limit;
    std::string key_script;  // text form of sim::KeyScript::parse (docs/simulator.md), may be empty
    std::function<void(sim::Machine&)> before_run;  // key script, RAM set-up; image already loaded
    sim::CpuFactory cpu = nullptr;                  // the machine's CPU; nullptr: our core
};

struct ProgramRun {
    CompileOutcome compiled;
    std::unique_ptr<sim::Machine> machine_ptr;  // null when the compile failed
    sim::RunResult result{};
    std::string setup_error;  // a key_script that did not parse; the program was then not run

    bool compiled_ok() const { return compiled.status == 0 && machine_ptr != nullptr; }
    // False too when the key script did not parse.
    // Compiled, and the program came back to the system (END, its closing jump, or an end
    // condition of a module).
    bool returned() const {
        return compiled_ok() && setup_error.empty() && result.reason == sim::StopReason::returned;
    }
    sim::Machine& machine() const { return *machine_ptr; }
    // Compiler messages, stop reason and the screen, for assertion messages.
    std::string describe() const;
};

ProgramRun run_basic(std::string_view source, const RunOptions& options = {});

// The address of a module or a user label ("#A" style, two characters) from the listing's
// symbol section; nullopt when the program does not have it.
std::optional<std::uint16_t> symbol_address(const ProgramRun& run, std::string_view name);

std::uint8_t variable(const sim::Machine& m, char name);
std::uint8_t array_element(const sim::Machine& m, int index);
std::uint16_t word_at(const sim::Machine& m, std::uint16_t address);
std::array<std::uint8_t, 240> display_columns(const sim::Machine& m);
std::string display_text(const sim::Machine& m, int line);
std::string display_art(const sim::Machine& m);
std::vector<std::uint8_t> port_writes(const sim::Machine& m, std::uint8_t port);
std::vector<std::uint8_t> port_reads(const sim::Machine& m, std::uint8_t port);

// A machine that has run the program "END" under the model: the CommonModule is loaded and
// init_runtime has set up RAM, display and font. The port trace is cleared; the empty program
// made no sound.
std::unique_ptr<sim::Machine> started_machine(std::uint8_t model = 0,
                                              sim::CpuFactory cpu = nullptr);

// Loads the module's bytes at module_base and calls it with the registers as they are.
sim::RunResult call_module(sim::Machine& m, std::string_view name,
                           std::uint64_t tstate_limit = 100'000'000);
// Writes "call module / count / data / ret" at caller_base and calls that: for the modules that
// take inline data. A module that returns anywhere but behind the data runs into the data bytes.
sim::RunResult call_module_inline(sim::Machine& m, std::string_view name,
                                  std::initializer_list<std::uint8_t> data,
                                  std::uint64_t tstate_limit = 100'000'000);
sim::RunResult call_module_inline(sim::Machine& m, std::string_view name,
                                  const std::vector<std::uint8_t>& data,
                                  std::uint64_t tstate_limit = 100'000'000);

}  // namespace tobz::test
