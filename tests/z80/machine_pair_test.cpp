// SPDX-License-Identifier: GPL-2.0-or-later
// The whole machine on our core and on z80ex, side by side: every example (with its key script,
// under each display model), every golden program that compiles, the benchmark programs, every
// RuntimeModule called alone and every CommonModule entry. Both runs must end the same way at the
// same T-state, with the same registers, RAM, controller memory, speaker edges, port trace and
// system-byte writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "sim/machine.h"
#include "sim/z80ex_cpu.h"
#include "target/memory_map.h"
#include "target/modules.h"
#include "tests/support/program_run.h"

namespace tobz::test {
namespace {

namespace fs = std::filesystem;
// Each case here runs twice, once on our core and once with sim::make_z80ex_cpu, and differences()
// turns the two finished machines into one string that must be empty. Program tests reach it
// through expect_same_program_run(), which compiles and runs a source on each core. The module and
// binding test starts the machines itself, gives both the same registers and key press, and calls
// one entry on each. A pair must get the same model, limits and input, since anything unequal
// there would show up as a difference between the cores.
const fs::path source_dir = TOBZ_SOURCE_DIR;

// Opened in binary so that line ends reach the caller unchanged. A file that cannot be opened
// gives an empty string, the same as an empty file.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

template <class T>
void compare_field(std::ostringstream& out, const char* name, const T& ours, const T& theirs) {
    // Needs only operator== of T, and names the field without its values, so T need not be
    // printable.
    if (!(ours == theirs)) out << " " << name << " differs;";
}

// Entries are matched by position, so the same accesses in another order count as a difference, as
// does a shift of a single T-state.
bool same_ports(const std::vector<sim::PortEvent>& a, const std::vector<sim::PortEvent>& b) {
    // Checked first because the loop indexes b by the size of a.
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (a[k].tstate != b[k].tstate || a[k].port != b[k].port || a[k].value != b[k].value ||
            a[k].write != b[k].write)
            return false;
    return true;
}

bool same_edges(const std::vector<sim::SpeakerEdge>& a, const std::vector<sim::SpeakerEdge>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (a[k].tstate != b[k].tstate || a[k].high != b[k].high) return false;
    return true;
}

bool same_system_bytes(const std::vector<sim::SystemByteWrite>& a,
                       const std::vector<sim::SystemByteWrite>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (a[k].tstate != b[k].tstate || a[k].value != b[k].value) return false;
    return true;
}

// Empty when the two machines and their last runs agree in everything observable.
std::string differences(const sim::Machine& ours, const sim::RunResult& our_run,
                        const sim::Machine& theirs, const sim::RunResult& their_run) {
    // Each check adds a piece that starts with a space and ends with a semicolon, so one failure
    // lists all the fields that differ rather than just the first.
    std::ostringstream out;
    if (our_run.reason != their_run.reason)
        out << " stop " << sim::describe(our_run.reason) << " against "
            << sim::describe(their_run.reason) << ";";
    compare_field(out, "run T-states", our_run.tstates, their_run.tstates);
    compare_field(out, "stop address", our_run.pc, their_run.pc);
    compare_field(out, "clock", ours.tstates(), theirs.tstates());
    constexpr sim::Reg regs[] = {sim::Reg::AF,  sim::Reg::BC,  sim::Reg::DE,  sim::Reg::HL,
                                 sim::Reg::IX,  sim::Reg::IY,  sim::Reg::SP,  sim::Reg::PC,
                                 sim::Reg::AF_, sim::Reg::BC_, sim::Reg::DE_, sim::Reg::HL_};
    // The number printed is the value of the sim::Reg enumerator, not the position in regs.
    for (const sim::Reg r : regs)
        if (ours.get(r) != theirs.get(r)) out << " register " << static_cast<int>(r) << " differs;";
    compare_field(out, "IFF1", ours.interrupts_enabled(), theirs.interrupts_enabled());
    // The counter is wider than an address: a 16-bit one would wrap from 0xFFFF to 0 and the loop
    // would never end.
    for (std::uint32_t a = 0; a < 0x10000; ++a) {
        if (ours.read(static_cast<std::uint16_t>(a)) == theirs.read(static_cast<std::uint16_t>(a)))
            continue;
        // Only the lowest differing address is named. The stream goes back to decimal because the
        // counts further down are written to it too.
        out << " memory differs from 0x" << std::hex << a << std::dec << ";";
        break;
    }
    const sim::Display& d1 = ours.display();
    const sim::Display& d2 = theirs.display();
    // The chip count comes from our display alone, so both machines must have been built for the
    // same model.
    for (int chip = 0; chip < d1.controller_count(); ++chip)
        for (int page = 0; page < sim::DisplayController::pages; ++page)
            for (int column = 0; column < sim::DisplayController::max_columns; ++column)
                if (d1.controller(chip).at(page, column) != d2.controller(chip).at(page, column)) {
                    out << " controller " << chip << " memory differs;";
                    // The break leaves only the column loop; moving page to its limit ends the
                    // page loop as well, giving one message per chip at most.
                    page = sim::DisplayController::pages;
                    break;
                }
    // Equal counts in this message mean that the time or level of some edge differs, not their
    // number.
    if (!same_edges(ours.speaker_edges(), theirs.speaker_edges()))
        out << " speaker edges differ (" << ours.speaker_edges().size() << " against "
            << theirs.speaker_edges().size() << ");";
    if (!same_ports(ours.port_trace(), theirs.port_trace()))
        out << " port trace differs (" << ours.port_trace().size() << " against "
            << theirs.port_trace().size() << ");";
    if (!same_system_bytes(ours.system_byte_writes(), theirs.system_byte_writes()))
        out << " system-byte writes differ;";
    compare_field(out, "ROM bank", ours.rom_bank(), theirs.rom_bank());
    compare_field(out, "port 67", ours.port67(), theirs.port67());
    compare_field(out, "stray ports", ours.stray_port_accesses(), theirs.stray_port_accesses());
    return out.str();
}

// Takes options by value, so the core can be switched between the two runs without touching the
// caller's copy.
void expect_same_program_run(const std::string& source, RunOptions options,
                             const std::string& what) {
    SCOPED_TRACE(what);
    options.cpu = nullptr;
    const ProgramRun ours = run_basic(source, options);
    options.cpu = sim::make_z80ex_cpu;
    const ProgramRun theirs = run_basic(source, options);
    // A failed ASSERT returns from this function only, so the caller's loop goes on to its next
    // program.
    ASSERT_EQ(ours.compiled_ok(), theirs.compiled_ok());
    // A source that compiles on neither side passes here with nothing compared.
    if (!ours.compiled_ok()) return;
    EXPECT_EQ(differences(ours.machine(), ours.result, theirs.machine(), theirs.result), "")
        << ours.describe();
}

TEST(MachinePair, ExamplesRunTheSameOnBothCoresUnderEachModel) {
    for (const auto& entry : fs::directory_iterator(source_dir / "examples")) {
        if (entry.path().extension() != ".bas") continue;
        fs::path keys = entry.path();
        // For example, demo.bas is paired with demo.keys in the same folder; without such a file
        // key_script keeps its default.
        keys.replace_extension(".keys");
        for (const int model : {0, 1, 2, 5}) {
            RunOptions options;
            options.model = static_cast<std::uint8_t>(model);
            if (fs::exists(keys)) options.key_script = read_file(keys);
            options.tstate_limit = 300'000'000;
            expect_same_program_run(
                read_file(entry.path()), options,
                entry.path().filename().string() + " model " + std::to_string(model));
        }
    }
}

TEST(MachinePair, GoldenAndBenchmarkProgramsRunTheSameOnBothCores) {
    int programs = 0;
    for (const char* folder : {"tests/golden", "bench/programs"}) {
        for (const auto& entry : fs::directory_iterator(source_dir / folder)) {
            if (entry.path().extension() != ".bas") continue;
            RunOptions options;
            options.tstate_limit = 20'000'000;
            options.key_script = "char 'Y' 100000\n";  // for programs that wait for a key
            expect_same_program_run(read_file(entry.path()), options, entry.path().string());
            ++programs;
        }
    }
    // Keeps the test from passing on nearly empty folders: at least 21 .bas files must be found,
    // counting those that do not compile.
    EXPECT_GT(programs, 20);
}

// Every module called alone, and every CommonModule entry called with the same registers on both.
TEST(MachinePair, RuntimeEntriesRunTheSameOnBothCores) {
    auto setup = [](sim::Machine& m) {
        m.set(sim::Reg::AF, 0x4242);
        m.set(sim::Reg::BC, 0x0305);
        m.set(sim::Reg::DE, 0x0102);
        m.set(sim::Reg::HL, 0x0C0D);
        // The times are offsets from the machine's own clock, so the press falls at the same
        // moment on both sides only when their clocks agree after starting.
        m.keys().hold_key(0x41, m.tstates() + 2'000, m.tstates() + 400'000);
        m.keys().rewind_presses();
    };
    for (const auto& spec : target::module_specs) {
        SCOPED_TRACE(std::string(spec.name));
        // New machines for each module, so that nothing one call leaves behind reaches the next.
        auto ours = started_machine(0);
        auto theirs = started_machine(0, sim::make_z80ex_cpu);
        setup(*ours);
        setup(*theirs);
        const sim::RunResult a = call_module(*ours, spec.name, 20'000'000);
        const sim::RunResult b = call_module(*theirs, spec.name, 20'000'000);
        // EXPECT rather than ASSERT, so one differing module does not hide those after it; the
        // trace above supplies the module's name.
        EXPECT_EQ(differences(*ours, a, *theirs, b), "");
    }
    for (const auto& binding : target::binding_addresses) {
        SCOPED_TRACE(std::string(binding.name));
        auto ours = started_machine(2);
        auto theirs = started_machine(2, sim::make_z80ex_cpu);
        setup(*ours);
        setup(*theirs);
        // Bindings are called by address, not by name as the modules are, and with a quarter of
        // their T-state limit.
        const sim::RunResult a = ours->call(binding.address, 5'000'000);
        const sim::RunResult b = theirs->call(binding.address, 5'000'000);
        EXPECT_EQ(differences(*ours, a, *theirs, b), "");
    }
}

}  // namespace
}  // namespace tobz::test
