// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/z80ex_cpu.h"

#include "sim/machine.h"
#include "sim/z80ex_state.h"

namespace tobz::sim {

namespace {

// z80ex steps a prefix on its own and has no "stop before": an opcode fetch that the machine
// wants to stop at is answered with a NOP, which run() then takes back (clock, PC and R).
class Z80exCpu final : public Cpu {
  public:
    // The machine is kept by reference and must outlive the CPU.
    explicit Z80exCpu(Machine& machine) : machine_(machine) {
        // Each callback gets `this` back as its user data, so the object must stay at one address
        // while the context lives. A copy would share the context and destroy it twice.
        ctx_ = z80ex_create(mem_read, this, mem_write, this, port_read, this, port_write, this,
                            int_read, this);
    }
    ~Z80exCpu() override { z80ex_destroy(ctx_); }
    Z80exCpu(const Z80exCpu&) = delete;
    Z80exCpu& operator=(const Z80exCpu&) = delete;

    z80::State state() const override;
    void set_state(const z80::State& s) override;
    std::uint64_t tstates() const override { return now_; }
    void set_tstates(std::uint64_t t) override { now_ = t; }
    z80::Exit run(std::uint64_t end) override;

  private:
    enum class Event : std::uint8_t { none, stop, maybe_halt };
    static Z80exCpu& self(void* data) { return *static_cast<Z80exCpu*>(data); }
    // now_ moves only after a step has returned, so a callback adds the T-states already spent in
    // the running step: with now_ at 100 and 7 spent, the machine is told 107.
    std::uint64_t now_in_op() const {
        return now_ + static_cast<std::uint64_t>(z80ex_op_tstate(ctx_));
    }
    static Z80EX_BYTE mem_read(Z80EX_CONTEXT*, Z80EX_WORD address, int m1, void* data) {
        Z80exCpu& cpu = self(data);
        if (m1 && cpu.machine_.stop_before(address)) {
            cpu.event_ = Event::stop;
            cpu.event_address_ = address;
            return 0x00;
        }
        const std::uint8_t value = cpu.machine_.read(address);
        // 0x76 is HALT as a plain opcode, but after the prefix CB it is BIT 6,(HL). The byte alone
        // proves nothing, so run() asks z80ex once the step is over.
        if (m1 && value == 0x76) cpu.event_ = Event::maybe_halt;
        return value;
    }
    static void mem_write(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void* data) {
        Z80exCpu& cpu = self(data);
        cpu.machine_.on_mem_write(address, value, cpu.now_in_op());
    }
    static Z80EX_BYTE port_read(Z80EX_CONTEXT*, Z80EX_WORD port, void* data) {
        Z80exCpu& cpu = self(data);
        return cpu.machine_.on_port_read(static_cast<std::uint8_t>(port), cpu.now_in_op());
    }
    static void port_write(Z80EX_CONTEXT*, Z80EX_WORD port, Z80EX_BYTE value, void* data) {
        Z80exCpu& cpu = self(data);
        cpu.machine_.on_port_write(static_cast<std::uint8_t>(port), value, cpu.now_in_op());
    }
    // The byte an interrupting device would put on the bus: RST 38h in IM 0, the low half of the
    // vector's address in IM 2.
    static Z80EX_BYTE int_read(Z80EX_CONTEXT*, void*) { return 0xFF; }

    Machine& machine_;
    Z80EX_CONTEXT* ctx_ = nullptr;
    std::uint64_t now_ = 0;
    // Set by mem_read during a step and cleared by run() right after it.
    Event event_ = Event::none;
    std::uint16_t event_address_ = 0;
};

z80::State Z80exCpu::state() const {
    return z80ex_state(ctx_, now_);
}

// z80ex leaves HALT only for an interrupt or a reset; a reset that keeps every register does it.
void Z80exCpu::set_state(const z80::State& s) {
    // The reset goes before the register writes, so that they have the last word.
    if (!s.halted && z80ex_doing_halt(ctx_)) z80ex_reset(ctx_);
    set_z80ex_registers(ctx_, s);
    now_ = s.tstates;
}

z80::Exit Z80exCpu::run(std::uint64_t end) {
    while (now_ < end) {
        // Goes on until a prefixed instruction is complete, so the budget is checked between whole
        // instructions and may be overrun: from 98 with end 100, 7 T-states leave the clock at
        // 105.
        do {
            const int t = z80ex_step(ctx_);
            now_ += static_cast<std::uint64_t>(t);
            if (event_ == Event::none) continue;
            const Event event = event_;
            event_ = Event::none;
            if (event == Event::maybe_halt) {
                if (z80ex_doing_halt(ctx_)) return z80::Exit::halt;
                continue;
            }
            now_ -= static_cast<std::uint64_t>(t);  // the NOP never ran
            z80ex_set_reg(ctx_, regPC, event_address_);
            const Z80EX_WORD r = z80ex_get_reg(ctx_, regR);
            // R counts in its low seven bits and keeps bit 7, so the step back wraps there: 0x80
            // becomes 0xFF.
            z80ex_set_reg(ctx_, regR, static_cast<Z80EX_WORD>((r & 0x80) | ((r - 1) & 0x7F)));
            return z80::Exit::address;
        } while (z80ex_last_op_type(ctx_) != 0);
    }
    return z80::Exit::budget;
}

}  // namespace

std::unique_ptr<Cpu> make_z80ex_cpu(Machine& machine) {
    return std::make_unique<Z80exCpu>(machine);
}

}  // namespace tobz::sim
