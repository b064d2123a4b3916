// SPDX-License-Identifier: GPL-2.0-or-later
// A simulated machine with the CommonModule loaded at 0x0100, for calling its routines one at a
// time. Routine and cell addresses come from target/memory_map.h by name, so a test reads
// rig.call("put_char") rather than a number.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "sim/machine.h"

namespace tobz::common_test {

inline constexpr std::uint16_t scratch_code = 0x8000;  // where run_code() places its bytes
inline constexpr std::uint16_t test_stack = 0xA000;
inline constexpr std::uint64_t call_limit = 50'000'000;

// Address of a binding label of the CommonModule; fails the test on an unknown name.
std::uint16_t address_of(std::string_view name);

// The glyph of a character code as the simulated ROM font holds it.
std::vector<std::uint8_t> rom_glyph(std::uint8_t code);

class Rig {
  public:
    explicit Rig(std::uint8_t model = 0,
                 sim::FontPlacement font = sim::FontPlacement::model_default);

    sim::Machine& m() { return m_; }
    const sim::Machine& m() const { return m_; }

    // Calls a routine by name (or address) with SP at test_stack.
    sim::RunResult call(std::string_view routine, std::uint64_t limit = call_limit);
    sim::RunResult call(std::uint16_t address, std::uint64_t limit = call_limit);
    // Places bytes at scratch_code and calls them.
    sim::RunResult run_code(std::initializer_list<std::uint8_t> bytes,
                            std::uint64_t limit = call_limit);
    // init_runtime, as every start does; fails the test unless it returns.
    void start();

    std::uint8_t byte(std::string_view cell) const;
    std::uint16_t word(std::string_view cell) const;
    void set_byte(std::string_view cell, std::uint8_t value);
    void set_word(std::string_view cell, std::uint16_t value);
    std::uint16_t word_at(std::uint16_t address) const;

    // Makes end_prog return to the sentinel of the next call(), as if the system had called us.
    void save_sp_for_next_call();

    // Port events of the trace, only those of one port (writes or reads).
    std::vector<std::uint8_t> writes_to(std::uint8_t port) const;
    std::vector<std::uint8_t> reads_of(std::uint8_t port) const;
    std::vector<sim::PortEvent> events_of(std::uint8_t port) const;
    // Display columns from..from+count-1 (wrapping at 240).
    std::vector<std::uint8_t> columns(int from, int count) const;

  private:
    sim::Machine m_;
};

}  // namespace tobz::common_test
