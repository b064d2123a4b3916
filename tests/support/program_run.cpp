// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/program_run.h"

#include <cstdio>
#include <sstream>

#include "runtime/runtime_tables.h"
#include "target/memory_map.h"
#include "target/modules.h"

namespace tobz::test {
namespace {

// Runs BASIC source or single runtime modules on a simulated machine and reads the results back.
// run_basic compiles, loads, prepares and runs a program, and the ProgramRun it returns owns the
// machine. For modules, started_machine gives a machine that has already run a one-statement
// program, and call_module or call_module_inline copies a module to module_base and calls it
// there. The remaining functions read variables, memory, display and port trace from a machine
// without changing it, so they fit after either kind of run.
std::unique_ptr<sim::Machine> make_machine(std::uint8_t model, sim::FontPlacement font,
                                           sim::CpuFactory cpu) {
    sim::MachineConfig config;
    config.model = model;
    config.font = font;
    config.cpu = cpu;
    return std::make_unique<sim::Machine>(config);
}

// The id is the position in module_specs counted from 1, with 0 for a name not found. load_module
// uses it as an index into module_table, so the two tables must keep the same order.
int module_id(std::string_view name) {
    int id = 1;
    for (const auto& spec : target::module_specs) {
        if (spec.name == name) return id;
        ++id;
    }
    return 0;
}

void load_module(sim::Machine& m, std::string_view name) {
    const int id = module_id(name);
    if (id == 0) return;  // an unknown name leaves zeros at module_base: NOPs into the sentinel
    const auto& block = runtime::module_table[id];
    m.load(module_base, std::span<const std::uint8_t>(block.bytes, block.length));
}

}  // namespace

std::string ProgramRun::describe() const {
    std::ostringstream text;
    text << "compile status " << compiled.status;
    if (!compiled.err.empty()) text << ", stderr: " << compiled.err;
    if (!setup_error.empty()) text << ", key script: " << setup_error;
    // There is no machine when compiling failed. After a bad key script there is one, but it has
    // not run, so the stop shown is only the initial result.
    if (machine_ptr) {
        char pc[8];
        std::snprintf(pc, sizeof pc, "%04X", result.pc);
        text << "; stop: " << sim::describe(result.reason) << " at 0x" << pc << " after "
             << result.tstates << " T-states\n"
             << machine_ptr->screen_art();
    }
    return text.str();
}

ProgramRun run_basic(std::string_view source, const RunOptions& options) {
    ProgramRun run;
    run.compiled = compile_text(source);
    if (run.compiled.status != 0) return run;
    run.machine_ptr = make_machine(options.model, options.font, options.cpu);
    run.machine_ptr->load(target::load_address, run.compiled.image);
    // As tobz-sim loads an image: a stack that runs into the program stops the run.
    run.machine_ptr->set_stack_floor(
        static_cast<std::uint16_t>(target::load_address + run.compiled.image.size()));
    fileio::InputError error;
    // A script that does not parse ends here, before the program runs; the caller sees it in
    // setup_error.
    if (!options.key_script.empty() && !run.machine_ptr->keys().parse(options.key_script, error)) {
        run.setup_error = "line " + std::to_string(error.line) + ": " + error.message;
        return run;
    }
    // The hook comes after the image and keys are in place and right before the run, so what it
    // changes in memory is what the program meets.
    if (options.before_run) options.before_run(*run.machine_ptr);
    run.result = run.machine_ptr->run_program(options.tstate_limit);
    return run;
}

std::optional<std::uint16_t> symbol_address(const ProgramRun& run, std::string_view name) {
    const std::string& listing = run.compiled.listing;
    // The leading "; " and the tab after the name make the whole name match, so asking for AB does
    // not find ABC or CAB. The search starts at the symbols heading, which keeps earlier lines of
    // the listing out.
    const std::string wanted = "; " + std::string(name) + "\t0x";
    const auto symbols = listing.find("; Symbols\n");
    if (symbols == std::string::npos) return std::nullopt;
    const auto at = listing.find(wanted, symbols);
    if (at == std::string::npos) return std::nullopt;
    return static_cast<std::uint16_t>(
        std::stoul(listing.substr(at + wanted.size(), 4), nullptr, 16));
}

// The character code itself is the offset from variable_base, so @ (0x40) lies one byte below A
// (0x41). Small letters are folded first.
std::uint8_t variable(const sim::Machine& m, char name) {
    const char upper = (name >= 'a' && name <= 'z') ? static_cast<char>(name - 'a' + 'A') : name;
    return m.read(static_cast<std::uint16_t>(variable_base + static_cast<unsigned char>(upper)));
}

// The index wraps to a byte: 256 reads element 0 and -1 element 255.
std::uint8_t array_element(const sim::Machine& m, int index) {
    return m.read(static_cast<std::uint16_t>(target::array_area + (index & 0xFF)));
}

// Low byte first; the address wraps, so the high byte for 0xFFFF is read from 0.
std::uint16_t word_at(const sim::Machine& m, std::uint16_t address) {
    return static_cast<std::uint16_t>(m.read(address) |
                                      (m.read(static_cast<std::uint16_t>(address + 1)) << 8));
}

std::array<std::uint8_t, 240> display_columns(const sim::Machine& m) {
    std::array<std::uint8_t, 240> columns{};
    for (int i = 0; i < 240; ++i) columns[static_cast<std::size_t>(i)] = m.display_column(i);
    return columns;
}

// Reads one line, counted from 0, as 24 cells of five columns by looking each cell up in the font
// the machine's own cells point to. Text that does not start on a multiple of five columns is not
// recognised. Trailing blanks are kept, so the result is always 24 characters.
std::string display_text(const sim::Machine& m, int line) {
    const auto bank = m.read(target::font_bank);
    const auto rom = m.rom(bank);
    // font_base is an address inside the ROM window; subtracting the window's start gives the
    // offset in the bank. The glyph of A then begins 0x41*5 = 325 bytes further on.
    const auto base = static_cast<std::size_t>(word_at(m, target::font_base) - target::rom_window);
    std::string text;
    for (int cell = 0; cell < 24; ++cell) {
        std::array<std::uint8_t, 5> glyph{};
        bool blank = true;
        for (int k = 0; k < 5; ++k) {
            glyph[static_cast<std::size_t>(k)] =
                static_cast<std::uint8_t>(m.display_column(line * 120 + cell * 5 + k) & 0x7F);
            blank = blank && glyph[static_cast<std::size_t>(k)] == 0;
        }
        char shown = blank ? ' ' : '?';
        // The first code with the same five columns wins. A cell that matches nothing and a
        // printed question mark both come out as ?.
        for (int code = 0x21; !blank && code < 0x7F && shown == '?'; ++code) {
            bool same = true;
            for (std::size_t k = 0; k < 5 && same; ++k) {
                const std::size_t at = base + static_cast<std::size_t>(code) * 5 + k;
                same = at < rom.size() && (rom[at] & 0x7F) == glyph[k];
            }
            if (same) shown = static_cast<char>(code);
        }
        text.push_back(shown);
    }
    return text;
}

std::string display_art(const sim::Machine& m) {
    return m.screen_art();
}

// Values come in the order they were written, from the start of the trace or its last clearing.
std::vector<std::uint8_t> port_writes(const sim::Machine& m, std::uint8_t port) {
    std::vector<std::uint8_t> values;
    for (const auto& event : m.port_trace())
        if (event.write && event.port == port) values.push_back(event.value);
    return values;
}

std::vector<std::uint8_t> port_reads(const sim::Machine& m, std::uint8_t port) {
    std::vector<std::uint8_t> values;
    for (const auto& event : m.port_trace())
        if (!event.write && event.port == port) values.push_back(event.value);
    return values;
}

std::unique_ptr<sim::Machine> started_machine(std::uint8_t model, sim::CpuFactory cpu) {
    auto machine = make_machine(model, sim::FontPlacement::model_default, cpu);
    const CompileOutcome outcome = compile_text("END\n");
    machine->load(target::load_address, outcome.image);
    machine->run_program(default_run_limit);
    // Drops the port accesses of the start-up run, so a test sees only those of the module it
    // calls.
    machine->clear_port_trace();
    return machine;
}

sim::RunResult call_module(sim::Machine& m, std::string_view name, std::uint64_t tstate_limit) {
    load_module(m, name);
    return m.call(module_base, tstate_limit);
}

sim::RunResult call_module_inline(sim::Machine& m, std::string_view name,
                                  const std::vector<std::uint8_t>& data,
                                  std::uint64_t tstate_limit) {
    load_module(m, name);
    // Builds a small caller: a call to module_base, the data length less one, the data, and a
    // return. The call's return address points at the length byte, which is how the module can
    // find its data, and it must return past the data to reach the final return. Three bytes of
    // data give a length byte of 2; data must have 1 to 256 bytes to fit.
    std::vector<std::uint8_t> caller{0xCD, static_cast<std::uint8_t>(module_base & 0xFF),
                                     static_cast<std::uint8_t>(module_base >> 8),
                                     static_cast<std::uint8_t>(data.size() - 1)};
    caller.insert(caller.end(), data.begin(), data.end());
    caller.push_back(0xC9);
    m.load(caller_base, caller);
    return m.call(caller_base, tstate_limit);
}

// Lets a test write the bytes as a braced list; they are copied into a vector for the overload
// above.
sim::RunResult call_module_inline(sim::Machine& m, std::string_view name,
                                  std::initializer_list<std::uint8_t> data,
                                  std::uint64_t tstate_limit) {
    return call_module_inline(m, name, std::vector<std::uint8_t>(data), tstate_limit);
}

}  // namespace tobz::test
