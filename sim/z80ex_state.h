// SPDX-License-Identifier: GPL-2.0-or-later
// z80ex's registers as our core's State and back, for the two places that run z80ex beside our
// core: the Cpu behind which the machine runs on it, and the lockstep tests. Include only where
// libz80ex-dev is built in.
#pragma once

#include <z80ex/z80ex.h>

#include <cstdint>
#include <utility>

#include "sim/z80/state.h"

namespace tobz::sim {

// Everything z80ex shows; it does not show MEMPTR, which stays 0.
inline z80::State z80ex_state(Z80EX_CONTEXT* ctx, std::uint64_t tstates) {
    z80::State s;
    s.af = z80ex_get_reg(ctx, regAF);
    s.bc = z80ex_get_reg(ctx, regBC);
    s.de = z80ex_get_reg(ctx, regDE);
    s.hl = z80ex_get_reg(ctx, regHL);
    s.af_ = z80ex_get_reg(ctx, regAF_);
    s.bc_ = z80ex_get_reg(ctx, regBC_);
    s.de_ = z80ex_get_reg(ctx, regDE_);
    s.hl_ = z80ex_get_reg(ctx, regHL_);
    s.ix = z80ex_get_reg(ctx, regIX);
    s.iy = z80ex_get_reg(ctx, regIY);
    s.sp = z80ex_get_reg(ctx, regSP);
    s.pc = z80ex_get_reg(ctx, regPC);
    s.i = static_cast<std::uint8_t>(z80ex_get_reg(ctx, regI));
    s.r = static_cast<std::uint8_t>((z80ex_get_reg(ctx, regR) & 0x7F) |
                                    (z80ex_get_reg(ctx, regR7) & 0x80));
    s.im = static_cast<std::uint8_t>(z80ex_get_reg(ctx, regIM));
    s.iff1 = z80ex_get_reg(ctx, regIFF1) != 0;
    s.iff2 = z80ex_get_reg(ctx, regIFF2) != 0;
    s.halted = z80ex_doing_halt(ctx) != 0;
    s.int_blocked = z80ex_nmi_possible(ctx) == 0;
    s.memptr = 0;
    s.tstates = tstates;
    return s;
}

// The registers, R's bit 7, IM and IFF; HALT, the block after EI and MEMPTR need more than a
// register write (each caller has its way).
inline void set_z80ex_registers(Z80EX_CONTEXT* ctx, const z80::State& s) {
    const std::pair<Z80_REG_T, std::uint16_t> regs[] = {
        {regAF, s.af},   {regBC, s.bc},     {regDE, s.de},    {regHL, s.hl}, {regAF_, s.af_},
        {regBC_, s.bc_}, {regDE_, s.de_},   {regHL_, s.hl_},  {regIX, s.ix}, {regIY, s.iy},
        {regSP, s.sp},   {regPC, s.pc},     {regI, s.i},      {regR, s.r},   {regR7, s.r & 0x80},
        {regIM, s.im},   {regIFF1, s.iff1}, {regIFF2, s.iff2}};
    for (const auto& [reg, value] : regs) z80ex_set_reg(ctx, reg, value);
}

}  // namespace tobz::sim
