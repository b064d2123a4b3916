// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/runtime/common_rig.h"

#include <gtest/gtest.h>

#include <span>

#include "runtime/runtime_tables.h"
#include "sim/font.h"
#include "target/memory_map.h"

namespace tobz::common_test {

// Turns names into addresses and wraps the simulated machine so that tests can call routines,
// access RAM cells and inspect port traffic. The constructor loads the module image, and calls by
// name, by address or from raw bytes all end in the one overload that sets SP. Registers are set
// and read by the test through m(), around the call. Checking the stop reason is left to the
// caller, except in start().
std::uint16_t address_of(std::string_view name) {
    for (const auto& entry : target::binding_addresses)
        if (entry.name == name) return entry.address;
    if (name == "image_entry") return target::load_address;
    // ADD_FAILURE does not stop the test, so the caller goes on with address 0.
    ADD_FAILURE() << "no binding address for " << name;
    return 0;
}

// The font is built once, on first use. A glyph takes five bytes, so code 0x41 starts at offset
// 325.
std::vector<std::uint8_t> rom_glyph(std::uint8_t code) {
    static const auto font = sim::make_font();
    const auto* first = font.data() + 5 * code;
    return {first, first + 5};
}

Rig::Rig(std::uint8_t model, sim::FontPlacement font)
    : m_(sim::MachineConfig{.model = model, .font = font}) {
    m_.load(target::load_address, std::span<const std::uint8_t>(runtime::common_module));
}

sim::RunResult Rig::call(std::string_view routine, std::uint64_t limit) {
    return call(address_of(routine), limit);
}

// Resetting SP here gives each call the same stack, whatever the previous routine left on it.
// Other registers are not set here.
sim::RunResult Rig::call(std::uint16_t address, std::uint64_t limit) {
    m_.set(sim::Reg::SP, test_stack);
    return m_.call(address, limit);
}

// The bytes must end in a return, or the run stops for another reason. A later call overwrites the
// same scratch area.
sim::RunResult Rig::run_code(std::initializer_list<std::uint8_t> bytes, std::uint64_t limit) {
    m_.load(scratch_code, std::span<const std::uint8_t>(bytes.begin(), bytes.size()));
    return call(scratch_code, limit);
}

// A failing ASSERT_EQ leaves only start(); the calling test continues.
void Rig::start() {
    const auto r = call("init_runtime");
    ASSERT_EQ(r.reason, sim::StopReason::returned) << sim::describe(r.reason);
}

std::uint8_t Rig::byte(std::string_view cell) const {
    return m_.read(address_of(cell));
}

std::uint16_t Rig::word(std::string_view cell) const {
    return word_at(address_of(cell));
}

void Rig::set_byte(std::string_view cell, std::uint8_t value) {
    m_.write(address_of(cell), value);
}

// Words are stored low byte first: 0x4321 becomes 0x21, then 0x43.
void Rig::set_word(std::string_view cell, std::uint16_t value) {
    const std::uint16_t at = address_of(cell);
    m_.write(at, static_cast<std::uint8_t>(value & 0xFF));
    m_.write(static_cast<std::uint16_t>(at + 1), static_cast<std::uint8_t>(value >> 8));
}

// The cast makes the second address wrap from 0xFFFF to 0.
std::uint16_t Rig::word_at(std::uint16_t address) const {
    return static_cast<std::uint16_t>(m_.read(address) |
                                      (m_.read(static_cast<std::uint16_t>(address + 1)) << 8));
}

// With SP reset to 0xA000, the return address of the next call lies at 0x9FFE.
void Rig::save_sp_for_next_call() {
    set_word("saved_sp", test_stack - 2);
}

std::vector<sim::PortEvent> Rig::events_of(std::uint8_t port) const {
    std::vector<sim::PortEvent> out;
    for (const auto& e : m_.port_trace())
        if (e.port == port) out.push_back(e);
    return out;
}

std::vector<std::uint8_t> Rig::writes_to(std::uint8_t port) const {
    std::vector<std::uint8_t> out;
    for (const auto& e : events_of(port))
        if (e.write) out.push_back(e.value);
    return out;
}

std::vector<std::uint8_t> Rig::reads_of(std::uint8_t port) const {
    std::vector<std::uint8_t> out;
    for (const auto& e : events_of(port))
        if (!e.write) out.push_back(e.value);
    return out;
}

// from must not be negative, because % would then give a negative column. From 235 with count 10
// this reads 235 to 239, then 0 to 4.
std::vector<std::uint8_t> Rig::columns(int from, int count) const {
    std::vector<std::uint8_t> out;
    for (int k = 0; k < count; ++k) out.push_back(m_.display_column((from + k) % 240));
    return out;
}

}  // namespace tobz::common_test
