// SPDX-License-Identifier: GPL-2.0-or-later
// Everything a Z80 holds between two instructions, as plain data: what a snapshot saves and a
// restore puts back, on any core.
#pragma once

#include <cstdint>

namespace tobz::sim::z80 {

struct State {
    std::uint16_t af = 0xFFFF, bc = 0, de = 0, hl = 0;
    std::uint16_t af_ = 0, bc_ = 0, de_ = 0, hl_ = 0;  // the alternate set
    std::uint16_t ix = 0, iy = 0, sp = 0xFFFF, pc = 0;
    std::uint16_t memptr = 0;  // the hidden register that BIT n,(HL) shows in flag bits 3 and 5
    std::uint8_t i = 0;
    std::uint8_t r = 0;  // all eight bits; the refresh counts in bits 0-6, bit 7 stays as written
    std::uint8_t im = 0;
    bool iff1 = false, iff2 = false;
    bool halted = false;  // HALT ran and no interrupt has come since
    // The last instruction was EI or a prefix: no interrupt before the next one.
    bool int_blocked = false;
    // The last instruction was LD A,I or LD A,R: an INT accepted now clears P/V.
    bool after_ld_a_ir = false;
    std::uint64_t tstates = 0;
};

// Why a run came back.
enum class Exit : std::uint8_t {
    budget,   // the clock reached the end it was given
    address,  // the bus asked to stop before the instruction at PC
    halt,     // HALT ran; PC is the HALT's own address, as the CPU fetches it again and again
    stack,    // the bus refused a push; PC is the address of the instruction that pushed
};

}  // namespace tobz::sim::z80
