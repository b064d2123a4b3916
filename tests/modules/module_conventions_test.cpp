// SPDX-License-Identifier: GPL-2.0-or-later
// The rules every module keeps, checked on each of the 40 called alone: it returns to its
// caller (behind its inline data), with SP where it was, without executing an IX or IY
// instruction, without writing into its own bytes or touching a port no model uses, and the 16
// expression modules with DE unchanged.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "runtime/runtime_tables.h"
#include "target/memory_map.h"
#include "target/modules.h"
#include "tests/support/program_run.h"

namespace tobz::test {
namespace {

// One row sets up one call. The a and h values are loaded into A and H before it; the other
// registers get markers chosen by the tests.
struct ModuleSetup {
    const char* name;
    std::uint8_t a, h;
    // Empty means a plain call. A value, whatever its length, means the bytes are handed to
    // call_module_inline, and the module has to return behind them.
    std::optional<std::vector<std::uint8_t>> inline_data;
    bool expression;
    bool needs_key;  // stop and input wait for a press
};

// The rows stand in the order of target::module_specs, because the tests use a row's index to find
// the module's length and its compiled bytes. A row put elsewhere would have its module checked
// against another one's data.
const ModuleSetup setups[] = {
    {"abs", 0x85, 0, {}, true, false},
    {"aread", 0, 0, {}, true, false},
    {"array", 3, 0, {}, true, false},
    {"array_get", 3, 0, {}, false, false},
    {"array_set", 3, 0, {{1, 2}}, false, false},
    {"beep", 5, 0, {}, false, false},
    {"chr", 0x41, 0, {}, false, false},
    {"clear", 9, 0, {}, false, false},
    {"cls", 0x05, 0, {}, false, false},
    {"cos", 0, 3, {}, false, false},
    {"cursor", 17, 0, {}, false, false},
    {"deg", 0, 0, {{0x7F, 0x01}}, false, false},
    {"dim", 4, 0, {}, false, false},
    {"div", 200, 7, {}, true, false},
    {"dms", 0, 0, {{'4', 'C'}}, false, false},
    {"exp", 3, 0, {}, true, false},
    {"grad", 0, 0, {{0x7F, 0x3E}}, false, false},
    {"inkey", 0, 0, {}, true, true},
    {"input", 0, 0, {}, true, true},
    {"int", 0, 0, {}, true, false},
    {"log", 8, 0, {}, true, false},
    {"lprint", 7, 0, {}, false, false},
    {"mod", 200, 7, {}, true, false},
    {"mul", 13, 11, {}, true, false},
    {"on", 2, 3, {}, false, false},
    {"pause", 2, 0, {}, false, true},
    {"peek", 5, 0, {}, true, false},
    {"pi", 5, 3, {}, true, false},
    {"poke", 0x55, 0, {}, false, false},
    {"print", 123, 0, {}, false, false},
    {"printstr", 0, 0, {{'H', 'I'}}, false, false},
    {"read", 0, 0, {}, true, false},
    {"rnd", 10, 0, {}, true, false},
    {"sgn", 0x90, 0, {}, true, false},
    {"sin", 20, 2, {}, false, false},
    {"stop", 0, 0, {}, false, true},
    {"troff", 5, 3, {}, false, false},
    {"tron", 5, 3, {}, false, false},
    {"val", 0, 0, {}, false, false},
    {"wait", 1, 0, {}, false, false},
};

// Looks at every instruction the CPU starts inside the module's bytes.
class PrefixWatch : public sim::Machine::Observer {
  public:
    // Only a reference to the machine is kept, so the machine has to outlive the watch.
    PrefixWatch(const sim::Machine& m, std::uint16_t length) : m_(m), length_(length) {}
    void step(std::uint16_t pc, std::uint64_t) override {
        // The upper bound is exclusive. Instructions of the caller, or of routines outside the
        // module, are left out, since the rule is about the module's own code.
        if (pc < module_base || pc >= module_base + length_) return;
        const std::uint8_t opcode = m_.read(pc);
        // On the Z80, DD starts the IX instructions and FD the IY ones. Only the first byte of an
        // instruction is looked at, so a DD inside an operand or inline data does not count.
        if (opcode == 0xDD || opcode == 0xFD) index_register_at.push_back(pc);
    }
    // An instruction in a loop adds its address each time it is started; a module that keeps the
    // rule leaves this empty.
    std::vector<std::uint16_t> index_register_at;

  private:
    const sim::Machine& m_;
    std::uint16_t length_;
};

TEST(ModuleConventions, TheTableCoversEveryModule) {
    // The sizes are asserted first because the loop indexes module_specs with the row count of
    // setups.
    ASSERT_EQ(std::size(setups), std::size(target::module_specs));
    for (std::size_t i = 0; i < std::size(setups); ++i)
        EXPECT_EQ(setups[i].name, target::module_specs[i].name);
}

TEST(ModuleConventions, EachModuleReturnsBalancedWithoutIndexRegisters) {
    for (std::size_t i = 0; i < std::size(setups); ++i) {
        const ModuleSetup& s = setups[i];
        SCOPED_TRACE(s.name);
        // A new machine for each row, so that memory, display and cursor left by one module cannot
        // influence the next.
        auto m = started_machine();
        if (s.needs_key) {
            // Held from a little later, so that stop first sees all keys up.
            const std::uint64_t now = m->tstates();
            // Key times are absolute T-states, hence the offset from the machine's current count.
            m->keys().hold_key(0x41, now + 2'000, now + 4'000);
            m->keys().rewind_presses();
        }
        PrefixWatch watch(*m, target::module_specs[i].length);
        m->set_observer(&watch);
        m->set(sim::Reg::A, s.a);
        m->set(sim::Reg::H, s.h);
        // The marker values all differ, so a register that comes back holding another one's value
        // is noticed too. DE is set for every row but checked only for expression modules.
        m->set(sim::Reg::DE, 0x1357);
        m->set(sim::Reg::IX, 0x2468);
        m->set(sim::Reg::IY, 0x369C);
        m->set(sim::Reg::HL_, 0x4321);  // a text routine's alternate AF may change, HL' not
        // Taken before the call, so it is the level SP must be back at once the return address has
        // been popped.
        const std::uint16_t sp = m->get(sim::Reg::SP);
        const sim::RunResult r = s.inline_data ? call_module_inline(*m, s.name, *s.inline_data)
                                               : call_module(*m, s.name);
        m->set_observer(nullptr);
        // Entry i + 1 belongs to row i: "abs" is row 0 here and entry 1 in module_table.
        const auto& block = runtime::module_table[i + 1];
        // Compares the module in memory after the run with its compiled bytes. This comes before
        // the check of the stop reason, so a module that damaged itself and then ran astray is
        // reported by the damaged byte.
        for (std::uint16_t k = 0; k < block.length; ++k)
            ASSERT_EQ(m->read(static_cast<std::uint16_t>(module_base + k)), block.bytes[k])
                << "the module wrote into its own byte " << k;
        EXPECT_EQ(m->stray_port_accesses(), 0u);
        ASSERT_EQ(r.reason, sim::StopReason::returned) << sim::describe(r.reason);
        EXPECT_EQ(m->get(sim::Reg::SP), sp);
        // These values alone would miss a module that saves IX or IY, uses it and restores it; the
        // watch catches that case.
        EXPECT_EQ(m->get(sim::Reg::IX), 0x2468);
        EXPECT_EQ(m->get(sim::Reg::IY), 0x369C);
        EXPECT_EQ(m->get(sim::Reg::HL_), 0x4321);
        EXPECT_TRUE(watch.index_register_at.empty());
        if (s.expression) {
            EXPECT_EQ(m->get(sim::Reg::DE), 0x1357);
        }
    }
}

TEST(ModuleConventions, InlineModulesGiveTheCallerItsHLBack) {
    for (const ModuleSetup& s : setups) {
        if (!s.inline_data) continue;
        SCOPED_TRACE(s.name);
        auto m = started_machine();
        m->set(sim::Reg::A, s.a);
        // HL is overwritten whole, so the row's h plays no part here.
        m->set(sim::Reg::HL, 0xCAFE);
        ASSERT_EQ(call_module_inline(*m, s.name, *s.inline_data).reason, sim::StopReason::returned);
        EXPECT_EQ(m->get(sim::Reg::HL), 0xCAFE);
    }
}

TEST(ModuleConventions, ACountByteOfFFCarries256Bytes) {
    const std::vector<std::uint8_t> letters(256, 'A');
    {
        auto m = started_machine();
        m->set(sim::Reg::HL, 0x1111);
        ASSERT_EQ(call_module_inline(*m, "printstr", letters).reason, sim::StopReason::returned);
        EXPECT_EQ(m->get(sim::Reg::HL), 0x1111);
        // Each letter takes 5 columns and the display has 240: 256 letters are 1280 columns, five
        // full displays and 80 more, so the cursor ends at 80.
        EXPECT_EQ(m->read(target::text_col), (256 * 5) % 240);
    }
    {
        std::vector<std::uint8_t> bytes(256);
        // The values run down from 255 to 0, so every element gets a different one, and none but
        // element 128 away from its mirror can hide a shift or a skipped byte.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(255 - i);
        auto m = started_machine();
        // A is the first element to fill; from 0, the 256 bytes cover elements 0 to 255 exactly.
        m->set(sim::Reg::A, 0);
        ASSERT_EQ(call_module_inline(*m, "array_set", bytes).reason, sim::StopReason::returned);
        for (int i = 0; i < 256; ++i) ASSERT_EQ(array_element(*m, i), 255 - i) << i;
        EXPECT_EQ(m->read(target::vstack), 0);  // nothing past the last element
    }
    {
        auto m = started_machine();
        m->write(target::graph_x, 0);
        m->write(target::graph_y, 0);
        ASSERT_EQ(call_module_inline(*m, "grad", std::vector<std::uint8_t>(256, 0x01)).reason,
                  sim::StopReason::returned);
        // The 256 columns start at the left of the upper line. They fill its 120 columns and must
        // not spill into columns 120 to 239, which are the lower line.
        for (int x = 0; x < 120; ++x) {
            ASSERT_EQ(m->display_column(x), 0x01) << x;
            ASSERT_EQ(m->display_column(x + 120), 0x00) << x;
        }
    }
    {
        auto m = started_machine();
        ASSERT_EQ(call_module_inline(*m, "dms", std::vector<std::uint8_t>(256, '1')).reason,
                  sim::StopReason::returned);
        // The digit 1 sets the note length to 6 and plays nothing, so 256 of them leave just that
        // length and no speaker edge.
        EXPECT_EQ(m->read(target::note_len), 6);
        EXPECT_TRUE(m->speaker_edges().empty());
    }
}

}  // namespace
}  // namespace tobz::test
