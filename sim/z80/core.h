// SPDX-License-Identifier: GPL-2.0-or-later
// A complete Z80 as a template over the machine's bus, so that memory and ports are reached by
// inline calls instead of a function pointer per byte. Every opcode of every prefix is decoded at
// compile time: each case of the switches below is its own instantiation of one decoder, written
// once for the opcode's x/y/z fields. T-states are counted per machine cycle, so that each write
// and port access carries the T-state at which it happens.
//
// The bus provides:
//   std::uint8_t fetch(std::uint16_t address);   opcode fetch (M1)
//   std::uint8_t read(std::uint16_t address);    memory read, and a look at the next opcode
//   void write(std::uint16_t address, std::uint8_t value, std::uint64_t tstate);
//   std::uint8_t in(std::uint16_t port, std::uint64_t tstate);
//   void out(std::uint16_t port, std::uint8_t value, std::uint64_t tstate);
//   bool stop_before(std::uint16_t pc);          asked before every instruction; true ends the run
//   bool may_push(std::uint16_t sp);             optional: asked before a push writes; false ends
//                                                the run before the instruction (Exit::stack)
#pragma once

#include <cstdint>

#include "sim/z80/state.h"
#include "sim/z80/tables.h"

#define TOBZ_Z80_INLINE [[gnu::always_inline]] inline

namespace tobz::sim::z80 {

template <class Bus>
class Core {
  public:
    State state() const;
    void set_state(const State& s);
    std::uint64_t tstates() const { return t_; }
    void set_tstates(std::uint64_t t) { t_ = t; }
    std::uint16_t pc() const { return pc_; }

    // Runs whole instructions while the clock is below end; stops early on HALT or when the bus
    // asks to stop before an instruction.
    Exit run(Bus& bus, std::uint64_t end);
    // A maskable interrupt with the byte on the data bus (IM 0: an RST, IM 2: the vector's low
    // byte). Returns its T-states, 0 when it is not accepted.
    int interrupt(Bus& bus, std::uint8_t data);
    int nmi(Bus& bus);

  private:
    // --- registers
    std::uint16_t pc_ = 0, sp_ = 0xFFFF, bc_ = 0, de_ = 0, hl_ = 0, ix_ = 0, iy_ = 0, wz_ = 0;
    std::uint8_t a_ = 0xFF, f_ = 0xFF;
    std::uint16_t af2_ = 0, bc2_ = 0, de2_ = 0, hl2_ = 0;
    std::uint8_t i_ = 0, r7_ = 0, im_ = 0;
    std::uint32_t r_ = 0;  // the refresh counter; only bits 0-6 show
    bool iff1_ = false, iff2_ = false, halted_ = false;
    bool stack_fault_ = false;  // a push was refused; run() puts PC back to its instruction
    std::uint16_t fault_pc_ = 0;
    std::uint64_t t_ = 0;
    std::uint64_t end_ = 0;             // HALT sets it to 0 so that the run loop ends
    std::uint64_t blocked_at_ = ~0ULL;  // the clock right after EI or a lone prefix
    std::uint64_t ld_a_ir_at_ = ~0ULL;  // the clock right after LD A,I or LD A,R
    static constexpr std::uint64_t never = ~0ULL;

    static constexpr std::uint8_t fc = flag_c, fn = flag_n, fp = flag_p, fx = flag_x, fh = flag_h,
                                  fy = flag_y, fz = flag_z, fs = flag_s;

    // --- small helpers
    static std::uint8_t hi(std::uint16_t w) { return static_cast<std::uint8_t>(w >> 8); }
    static std::uint8_t lo(std::uint16_t w) { return static_cast<std::uint8_t>(w); }
    static void set_hi(std::uint16_t& w, std::uint8_t v) {
        w = static_cast<std::uint16_t>((w & 0x00FF) | (v << 8));
    }
    static void set_lo(std::uint16_t& w, std::uint8_t v) {
        w = static_cast<std::uint16_t>((w & 0xFF00) | v);
    }
    static std::uint16_t word(std::uint8_t h, std::uint8_t l) {
        return static_cast<std::uint16_t>((h << 8) | l);
    }
    static std::uint8_t u8(int v) { return static_cast<std::uint8_t>(v); }
    static std::uint16_t u16(int v) { return static_cast<std::uint16_t>(v); }
    std::uint16_t af() const { return word(a_, f_); }
    void set_af(std::uint16_t v) {
        a_ = hi(v);
        f_ = lo(v);
    }

    // --- machine cycles
    TOBZ_Z80_INLINE std::uint8_t fetch_op(Bus& bus) {
        const std::uint8_t op = bus.fetch(pc_);
        pc_ = u16(pc_ + 1);
        ++r_;
        t_ += 4;
        return op;
    }
    TOBZ_Z80_INLINE std::uint8_t imm8(Bus& bus) {
        const std::uint8_t v = bus.read(pc_);
        pc_ = u16(pc_ + 1);
        t_ += 3;
        return v;
    }
    TOBZ_Z80_INLINE std::uint16_t imm16(Bus& bus) {
        const std::uint8_t l = imm8(bus);
        return word(imm8(bus), l);
    }
    TOBZ_Z80_INLINE std::uint8_t mr(Bus& bus, std::uint16_t a) {
        t_ += 3;
        return bus.read(a);
    }
    TOBZ_Z80_INLINE void mw(Bus& bus, std::uint16_t a, std::uint8_t v) {
        bus.write(a, v, t_);
        t_ += 3;
    }
    TOBZ_Z80_INLINE std::uint8_t port_in(Bus& bus, std::uint16_t port) {
        const std::uint8_t v = bus.in(port, t_ + 1);
        t_ += 4;
        return v;
    }
    TOBZ_Z80_INLINE void port_out(Bus& bus, std::uint16_t port, std::uint8_t v) {
        bus.out(port, v, t_ + 1);
        t_ += 4;
    }
    TOBZ_Z80_INLINE std::uint16_t mr16(Bus& bus, std::uint16_t a) {
        const std::uint8_t l = mr(bus, a);
        return word(mr(bus, u16(a + 1)), l);
    }
    TOBZ_Z80_INLINE void mw16(Bus& bus, std::uint16_t a, std::uint16_t v) {
        mw(bus, a, lo(v));
        mw(bus, u16(a + 1), hi(v));
    }
    // `length`: the bytes of the instruction already fetched, so that a refused push can name
    // the instruction's address without the run loop keeping it for every instruction.
    TOBZ_Z80_INLINE void push(Bus& bus, std::uint16_t v, int length = 0) {
        if constexpr (requires { bus.may_push(sp_); }) {
            if (!bus.may_push(sp_)) [[unlikely]] {
                stack_fault_ = true;
                fault_pc_ = u16(pc_ - length);
                end_ = 0;
                return;
            }
        }
        sp_ = u16(sp_ - 1);
        mw(bus, sp_, hi(v));
        sp_ = u16(sp_ - 1);
        mw(bus, sp_, lo(v));
    }
    TOBZ_Z80_INLINE std::uint16_t pop(Bus& bus) {
        const std::uint8_t l = mr(bus, sp_);
        sp_ = u16(sp_ + 1);
        const std::uint8_t h = mr(bus, sp_);
        sp_ = u16(sp_ + 1);
        return word(h, l);
    }

    // --- registers by their encoding; X picks HL (0), IX (1) or IY (2) for H, L and HL
    template <int X>
    TOBZ_Z80_INLINE std::uint16_t& xy() {
        if constexpr (X == 0) return hl_;
        if constexpr (X == 1) return ix_;
        if constexpr (X == 2) return iy_;
    }
    template <int R, int X>
    TOBZ_Z80_INLINE std::uint8_t get8() {
        if constexpr (R == 0) return hi(bc_);
        if constexpr (R == 1) return lo(bc_);
        if constexpr (R == 2) return hi(de_);
        if constexpr (R == 3) return lo(de_);
        if constexpr (R == 4) return hi(xy<X>());
        if constexpr (R == 5) return lo(xy<X>());
        if constexpr (R == 7) return a_;
    }
    template <int R, int X>
    TOBZ_Z80_INLINE void set8(std::uint8_t v) {
        if constexpr (R == 0) set_hi(bc_, v);
        if constexpr (R == 1) set_lo(bc_, v);
        if constexpr (R == 2) set_hi(de_, v);
        if constexpr (R == 3) set_lo(de_, v);
        if constexpr (R == 4) set_hi(xy<X>(), v);
        if constexpr (R == 5) set_lo(xy<X>(), v);
        if constexpr (R == 7) a_ = v;
    }
    // BC, DE, HL/IX/IY, SP
    template <int P, int X>
    TOBZ_Z80_INLINE std::uint16_t& rp() {
        if constexpr (P == 0) return bc_;
        if constexpr (P == 1) return de_;
        if constexpr (P == 2) return xy<X>();
        if constexpr (P == 3) return sp_;
    }
    template <int C>
    TOBZ_Z80_INLINE bool cond() const {
        if constexpr (C == 0) return !(f_ & fz);
        if constexpr (C == 1) return f_ & fz;
        if constexpr (C == 2) return !(f_ & fc);
        if constexpr (C == 3) return f_ & fc;
        if constexpr (C == 4) return !(f_ & fp);
        if constexpr (C == 5) return f_ & fp;
        if constexpr (C == 6) return !(f_ & fs);
        if constexpr (C == 7) return f_ & fs;
    }
    // The address of (HL) or (IX+d); the displacement costs its read and five more T-states.
    template <int X>
    TOBZ_Z80_INLINE std::uint16_t indexed(Bus& bus) {
        if constexpr (X == 0) {
            return hl_;
        } else {
            const auto d = static_cast<std::int8_t>(imm8(bus));
            t_ += 5;
            wz_ = u16(xy<X>() + d);
            return wz_;
        }
    }

    // --- arithmetic
    template <int Op>
    TOBZ_Z80_INLINE void alu(std::uint8_t v) {
        if constexpr (Op == 0 || Op == 1) {  // ADD, ADC
            const int c = Op == 1 ? (f_ & fc) : 0;
            const int r = a_ + v + c;
            f_ = u8(sz53[r & 0xFF] | ((r >> 8) & fc) | ((a_ ^ v ^ r) & fh) |
                    (((a_ ^ ~v) & (a_ ^ r) & 0x80) >> 5));
            a_ = u8(r);
        } else if constexpr (Op == 2 || Op == 3 || Op == 7) {  // SUB, SBC, CP
            const int c = Op == 3 ? (f_ & fc) : 0;
            const int r = a_ - v - c;
            const int flags =
                fn | ((r >> 8) & fc) | ((a_ ^ v ^ r) & fh) | (((a_ ^ v) & (a_ ^ r) & 0x80) >> 5);
            if constexpr (Op == 7) {
                f_ = u8(flags | (sz53[r & 0xFF] & (fs | fz)) | (v & (fx | fy)));
            } else {
                f_ = u8(flags | sz53[r & 0xFF]);
                a_ = u8(r);
            }
        } else if constexpr (Op == 4) {
            a_ &= v;
            f_ = u8(sz53p[a_] | fh);
        } else if constexpr (Op == 5) {
            a_ ^= v;
            f_ = sz53p[a_];
        } else {
            a_ |= v;
            f_ = sz53p[a_];
        }
    }
    TOBZ_Z80_INLINE std::uint8_t inc8(std::uint8_t v) {
        const std::uint8_t r = u8(v + 1);
        f_ = u8((f_ & fc) | sz53[r] | ((r & 0x0F) ? 0 : fh) | (v == 0x7F ? fp : 0));
        return r;
    }
    TOBZ_Z80_INLINE std::uint8_t dec8(std::uint8_t v) {
        const std::uint8_t r = u8(v - 1);
        f_ = u8((f_ & fc) | fn | sz53[r] | ((v & 0x0F) ? 0 : fh) | (v == 0x80 ? fp : 0));
        return r;
    }
    TOBZ_Z80_INLINE void add16(std::uint16_t& d, std::uint16_t v) {
        const int r = d + v;
        wz_ = u16(d + 1);
        f_ = u8((f_ & (fs | fz | fp)) | ((r >> 16) & fc) | ((r >> 8) & (fx | fy)) |
                (((d ^ v ^ r) >> 8) & fh));
        d = u16(r);
        t_ += 7;
    }
    TOBZ_Z80_INLINE void adc16(std::uint16_t v) {
        const int r = hl_ + v + (f_ & fc);
        wz_ = u16(hl_ + 1);
        f_ = u8(((r >> 16) & fc) | ((r >> 8) & (fs | fx | fy)) | (((hl_ ^ v ^ r) >> 8) & fh) |
                (((hl_ ^ ~v) & (hl_ ^ r) & 0x8000) >> 13) | ((r & 0xFFFF) ? 0 : fz));
        hl_ = u16(r);
        t_ += 7;
    }
    TOBZ_Z80_INLINE void sbc16(std::uint16_t v) {
        const int r = hl_ - v - (f_ & fc);
        wz_ = u16(hl_ + 1);
        f_ = u8(fn | ((r >> 16) & fc) | ((r >> 8) & (fs | fx | fy)) | (((hl_ ^ v ^ r) >> 8) & fh) |
                (((hl_ ^ v) & (hl_ ^ r) & 0x8000) >> 13) | ((r & 0xFFFF) ? 0 : fz));
        hl_ = u16(r);
        t_ += 7;
    }
    template <int Op>
    TOBZ_Z80_INLINE std::uint8_t rotate(std::uint8_t v) {
        int r = 0, c = 0;
        if constexpr (Op == 0) c = v >> 7, r = (v << 1) | c;                // RLC
        if constexpr (Op == 1) c = v & 1, r = (v >> 1) | (c << 7);          // RRC
        if constexpr (Op == 2) c = v >> 7, r = (v << 1) | (f_ & fc);        // RL
        if constexpr (Op == 3) c = v & 1, r = (v >> 1) | ((f_ & fc) << 7);  // RR
        if constexpr (Op == 4) c = v >> 7, r = v << 1;                      // SLA
        if constexpr (Op == 5) c = v & 1, r = (v >> 1) | (v & 0x80);        // SRA
        if constexpr (Op == 6) c = v >> 7, r = (v << 1) | 1;                // SLL
        if constexpr (Op == 7) c = v & 1, r = v >> 1;                       // SRL
        f_ = u8(sz53p[r & 0xFF] | c);
        return u8(r);
    }
    // BIT n: bits 3 and 5 come from `shown`, the register tested or, for memory, MEMPTR's top.
    template <int N>
    TOBZ_Z80_INLINE void bit(std::uint8_t v, std::uint8_t shown) {
        const bool set = v & (1 << N);
        f_ = u8((f_ & fc) | fh | (shown & (fx | fy)) | (set ? (N == 7 ? fs : 0) : (fz | fp)));
    }
    void daa() {
        int t = 0;
        int c = f_ & fc;
        if ((f_ & fh) || (a_ & 0x0F) > 9) t = 0x06;
        if (c || a_ > 0x99) {
            t |= 0x60;
            c = fc;
        }
        int h = 0;
        if (f_ & fn) {
            h = (f_ & fh) && (a_ & 0x0F) < 6 ? fh : 0;
            a_ = u8(a_ - t);
        } else {
            h = (a_ & 0x0F) > 9 ? fh : 0;
            a_ = u8(a_ + t);
        }
        f_ = u8(sz53p[a_] | (f_ & fn) | c | h);
    }
    std::uint8_t r_value() const { return u8((r7_ & 0x80) | (r_ & 0x7F)); }
    // The flags of INI, IND, OUTI, OUTD and their repeats: k is the byte plus the counter's
    // partner (C±1 for input, L after the step for output).
    TOBZ_Z80_INLINE void block_io_flags(std::uint8_t v, int k) {
        const std::uint8_t b = hi(bc_);
        f_ = u8(sz53[b] | ((v & 0x80) ? fn : 0) | (k > 255 ? (fh | fc) : 0) |
                (sz53p[u8((k & 7) ^ b)] & fp));
    }

    // --- the decoders
    TOBZ_Z80_INLINE void step(Bus& bus);
    template <int Op, int X>
    TOBZ_Z80_INLINE void op_main(Bus& bus);
    template <int X>
    void prefixed(Bus& bus);
    template <int Op>
    TOBZ_Z80_INLINE void op_cb(Bus& bus);
    template <int Op, int X>
    TOBZ_Z80_INLINE void op_xcb(Bus& bus, std::uint16_t a);
    template <int Op>
    TOBZ_Z80_INLINE void op_ed(Bus& bus);
    void cb(Bus& bus);
    template <int X>
    void xcb(Bus& bus);
    void ed(Bus& bus);
    template <int X>
    TOBZ_Z80_INLINE void dispatch(Bus& bus, std::uint8_t op);
    template <int Op>
    void block(Bus& bus);
    int accept_interrupt();
};

// Each case is one instantiation of a decoder for a constant opcode; the lists only spell out the
// 256 values so that the switch can jump straight to them.
#define TOBZ_Z80_C4(F, n) F(n) F(n + 1) F(n + 2) F(n + 3)
#define TOBZ_Z80_C16(F, n) \
    TOBZ_Z80_C4(F, n) TOBZ_Z80_C4(F, n + 4) TOBZ_Z80_C4(F, n + 8) TOBZ_Z80_C4(F, n + 12)
#define TOBZ_Z80_C64(F, n) \
    TOBZ_Z80_C16(F, n) TOBZ_Z80_C16(F, n + 16) TOBZ_Z80_C16(F, n + 32) TOBZ_Z80_C16(F, n + 48)
#define TOBZ_Z80_C256(F) \
    TOBZ_Z80_C64(F, 0) TOBZ_Z80_C64(F, 64) TOBZ_Z80_C64(F, 128) TOBZ_Z80_C64(F, 192)

template <class Bus>
State Core<Bus>::state() const {
    State s;
    s.af = af();
    s.bc = bc_;
    s.de = de_;
    s.hl = hl_;
    s.af_ = af2_;
    s.bc_ = bc2_;
    s.de_ = de2_;
    s.hl_ = hl2_;
    s.ix = ix_;
    s.iy = iy_;
    s.sp = sp_;
    s.pc = pc_;
    s.memptr = wz_;
    s.i = i_;
    s.r = r_value();
    s.im = im_;
    s.iff1 = iff1_;
    s.iff2 = iff2_;
    s.halted = halted_;
    s.int_blocked = blocked_at_ == t_;
    s.after_ld_a_ir = ld_a_ir_at_ == t_;
    s.tstates = t_;
    return s;
}

template <class Bus>
void Core<Bus>::set_state(const State& s) {
    set_af(s.af);
    bc_ = s.bc;
    de_ = s.de;
    hl_ = s.hl;
    af2_ = s.af_;
    bc2_ = s.bc_;
    de2_ = s.de_;
    hl2_ = s.hl_;
    ix_ = s.ix;
    iy_ = s.iy;
    sp_ = s.sp;
    pc_ = s.pc;
    wz_ = s.memptr;
    i_ = s.i;
    r_ = s.r;
    r7_ = s.r;
    im_ = s.im;
    iff1_ = s.iff1;
    iff2_ = s.iff2;
    halted_ = s.halted;
    t_ = s.tstates;
    blocked_at_ = s.int_blocked ? t_ : never;
    ld_a_ir_at_ = s.after_ld_a_ir ? t_ : never;
}

template <class Bus>
Exit Core<Bus>::run(Bus& bus, std::uint64_t end) {
    end_ = end;
    while (t_ < end_) {
        if (bus.stop_before(pc_)) return Exit::address;
        step(bus);
    }
    if (stack_fault_) [[unlikely]] {
        stack_fault_ = false;
        pc_ = fault_pc_;
        return Exit::stack;
    }
    return halted_ && end_ == 0 ? Exit::halt : Exit::budget;
}

template <class Bus>
void Core<Bus>::step(Bus& bus) {
    dispatch<0>(bus, fetch_op(bus));
}

template <class Bus>
template <int X>
void Core<Bus>::dispatch(Bus& bus, std::uint8_t op) {
#define TOBZ_Z80_MAIN(n)    \
    case n:                 \
        op_main<n, X>(bus); \
        break;
    switch (op) { TOBZ_Z80_C256(TOBZ_Z80_MAIN) }
#undef TOBZ_Z80_MAIN
}

// After DD or FD: a following DD, FD or ED makes this prefix a four T-state instruction of its own
// (the next one then decodes afresh); anything else is decoded with IX or IY for HL.
template <class Bus>
template <int X>
void Core<Bus>::prefixed(Bus& bus) {
    const std::uint8_t next = bus.read(pc_);
    if (next == 0xDD || next == 0xFD || next == 0xED) {
        blocked_at_ = t_;
        return;
    }
    dispatch<X>(bus, fetch_op(bus));
}

template <class Bus>
void Core<Bus>::cb(Bus& bus) {
#define TOBZ_Z80_CB(n) \
    case n:            \
        op_cb<n>(bus); \
        break;
    switch (fetch_op(bus)) { TOBZ_Z80_C256(TOBZ_Z80_CB) }
#undef TOBZ_Z80_CB
}

// DD CB d op: the displacement and the opcode are plain reads, the opcode's two extra T-states
// overlap the address calculation.
template <class Bus>
template <int X>
void Core<Bus>::xcb(Bus& bus) {
    const auto d = static_cast<std::int8_t>(imm8(bus));
    const std::uint8_t op = imm8(bus);
    t_ += 2;
    const std::uint16_t a = u16(xy<X>() + d);
    wz_ = a;
#define TOBZ_Z80_XCB(n)       \
    case n:                   \
        op_xcb<n, X>(bus, a); \
        break;
    switch (op) { TOBZ_Z80_C256(TOBZ_Z80_XCB) }
#undef TOBZ_Z80_XCB
}

template <class Bus>
void Core<Bus>::ed(Bus& bus) {
#define TOBZ_Z80_ED(n) \
    case n:            \
        op_ed<n>(bus); \
        break;
    switch (fetch_op(bus)) { TOBZ_Z80_C256(TOBZ_Z80_ED) }
#undef TOBZ_Z80_ED
}

template <class Bus>
template <int Op, int X>
void Core<Bus>::op_main(Bus& bus) {
    constexpr int x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7, p = y >> 1, q = y & 1;
    if constexpr (x == 0) {
        if constexpr (z == 0) {
            if constexpr (y == 0) {         // NOP
            } else if constexpr (y == 1) {  // EX AF,AF'
                const std::uint16_t t = af();
                set_af(af2_);
                af2_ = t;
            } else if constexpr (y == 2) {  // DJNZ
                t_ += 1;
                const auto d = static_cast<std::int8_t>(imm8(bus));
                set_hi(bc_, u8(hi(bc_) - 1));
                if (hi(bc_)) {
                    pc_ = u16(pc_ + d);
                    wz_ = pc_;
                    t_ += 5;
                }
            } else {  // JR, JR cc
                const auto d = static_cast<std::int8_t>(imm8(bus));
                bool taken = true;
                if constexpr (y >= 4) taken = cond<y - 4>();
                if (taken) {
                    pc_ = u16(pc_ + d);
                    wz_ = pc_;
                    t_ += 5;
                }
            }
        } else if constexpr (z == 1) {
            if constexpr (q == 0) {
                rp<p, X>() = imm16(bus);
            } else {
                add16(xy<X>(), rp<p, X>());
            }
        } else if constexpr (z == 2) {
            if constexpr (p == 0 || p == 1) {
                const std::uint16_t a = p == 0 ? bc_ : de_;
                if constexpr (q == 0) {
                    mw(bus, a, a_);
                    wz_ = word(a_, u8(a + 1));
                } else {
                    a_ = mr(bus, a);
                    wz_ = u16(a + 1);
                }
            } else if constexpr (p == 2) {
                const std::uint16_t a = imm16(bus);
                if constexpr (q == 0) {
                    mw16(bus, a, xy<X>());
                } else {
                    xy<X>() = mr16(bus, a);
                }
                wz_ = u16(a + 1);
            } else {
                const std::uint16_t a = imm16(bus);
                if constexpr (q == 0) {
                    mw(bus, a, a_);
                    wz_ = word(a_, u8(a + 1));
                } else {
                    a_ = mr(bus, a);
                    wz_ = u16(a + 1);
                }
            }
        } else if constexpr (z == 3) {
            t_ += 2;
            rp<p, X>() = u16(rp<p, X>() + (q == 0 ? 1 : -1));
        } else if constexpr (z == 4 || z == 5) {
            if constexpr (y == 6) {
                const std::uint16_t a = indexed<X>(bus);
                const std::uint8_t v = mr(bus, a);
                t_ += 1;
                mw(bus, a, z == 4 ? inc8(v) : dec8(v));
            } else {
                set8<y, X>(z == 4 ? inc8(get8<y, X>()) : dec8(get8<y, X>()));
            }
        } else if constexpr (z == 6) {
            if constexpr (y == 6) {
                if constexpr (X == 0) {
                    const std::uint8_t n = imm8(bus);
                    mw(bus, hl_, n);
                } else {
                    const auto d = static_cast<std::int8_t>(imm8(bus));
                    const std::uint8_t n = imm8(bus);
                    t_ += 2;
                    wz_ = u16(xy<X>() + d);
                    mw(bus, wz_, n);
                }
            } else {
                set8<y, X>(imm8(bus));
            }
        } else {
            if constexpr (y == 0) {  // RLCA
                a_ = u8((a_ << 1) | (a_ >> 7));
                f_ = u8((f_ & (fs | fz | fp)) | (a_ & (fx | fy | fc)));
            } else if constexpr (y == 1) {  // RRCA
                const int c = a_ & 1;
                a_ = u8((a_ >> 1) | (a_ << 7));
                f_ = u8((f_ & (fs | fz | fp)) | (a_ & (fx | fy)) | c);
            } else if constexpr (y == 2) {  // RLA
                const int c = a_ >> 7;
                a_ = u8((a_ << 1) | (f_ & fc));
                f_ = u8((f_ & (fs | fz | fp)) | (a_ & (fx | fy)) | c);
            } else if constexpr (y == 3) {  // RRA
                const int c = a_ & 1;
                a_ = u8((a_ >> 1) | (f_ << 7));
                f_ = u8((f_ & (fs | fz | fp)) | (a_ & (fx | fy)) | c);
            } else if constexpr (y == 4) {
                daa();
            } else if constexpr (y == 5) {  // CPL
                a_ = u8(~a_);
                f_ = u8((f_ & (fs | fz | fp | fc)) | fh | fn | (a_ & (fx | fy)));
            } else if constexpr (y == 6) {  // SCF
                f_ = u8((f_ & (fs | fz | fp)) | fc | (a_ & (fx | fy)));
            } else {  // CCF
                f_ = u8((f_ & (fs | fz | fp)) | ((f_ & fc) ? fh : fc) | (a_ & (fx | fy)));
            }
        }
    } else if constexpr (x == 1) {
        if constexpr (y == 6 && z == 6) {  // HALT: the CPU stays on it
            pc_ = u16(pc_ - 1);
            halted_ = true;
            end_ = 0;
        } else if constexpr (z == 6) {  // LD r,(HL) keeps H and L even after a prefix
            const std::uint16_t a = indexed<X>(bus);
            set8<y, 0>(mr(bus, a));
        } else if constexpr (y == 6) {
            const std::uint16_t a = indexed<X>(bus);
            mw(bus, a, get8<z, 0>());
        } else {
            set8<y, X>(get8<z, X>());
        }
    } else if constexpr (x == 2) {
        if constexpr (z == 6) {
            const std::uint16_t a = indexed<X>(bus);
            alu<y>(mr(bus, a));
        } else {
            alu<y>(get8<z, X>());
        }
    } else {
        if constexpr (z == 0) {  // RET cc
            t_ += 1;
            if (cond<y>()) {
                pc_ = pop(bus);
                wz_ = pc_;
            }
        } else if constexpr (z == 1) {
            if constexpr (q == 0) {
                const std::uint16_t v = pop(bus);
                if constexpr (p == 3) {
                    set_af(v);
                } else {
                    rp<p, X>() = v;
                }
            } else if constexpr (p == 0) {  // RET
                pc_ = pop(bus);
                wz_ = pc_;
            } else if constexpr (p == 1) {  // EXX
                std::uint16_t t = bc_;
                bc_ = bc2_;
                bc2_ = t;
                t = de_;
                de_ = de2_;
                de2_ = t;
                t = hl_;
                hl_ = hl2_;
                hl2_ = t;
            } else if constexpr (p == 2) {  // JP (HL)
                pc_ = xy<X>();
            } else {  // LD SP,HL
                t_ += 2;
                sp_ = xy<X>();
            }
        } else if constexpr (z == 2) {  // JP cc,nn
            wz_ = imm16(bus);
            if (cond<y>()) pc_ = wz_;
        } else if constexpr (z == 3) {
            if constexpr (y == 0) {
                wz_ = imm16(bus);
                pc_ = wz_;
            } else if constexpr (y == 1) {
                if constexpr (X == 0) {
                    cb(bus);
                } else {
                    xcb<X>(bus);
                }
            } else if constexpr (y == 2) {  // OUT (n),A
                const std::uint8_t n = imm8(bus);
                port_out(bus, word(a_, n), a_);
                wz_ = word(a_, u8(n + 1));
            } else if constexpr (y == 3) {  // IN A,(n)
                const std::uint16_t port = word(a_, imm8(bus));
                a_ = port_in(bus, port);
                wz_ = u16(port + 1);
            } else if constexpr (y == 4) {  // EX (SP),HL
                std::uint16_t& r = xy<X>();
                const std::uint8_t l = mr(bus, sp_);
                const std::uint8_t h = mr(bus, u16(sp_ + 1));
                t_ += 1;
                mw(bus, sp_, lo(r));
                mw(bus, u16(sp_ + 1), hi(r));
                t_ += 2;
                r = word(h, l);
                wz_ = r;
            } else if constexpr (y == 5) {  // EX DE,HL: never IX or IY
                const std::uint16_t t = de_;
                de_ = hl_;
                hl_ = t;
            } else if constexpr (y == 6) {
                iff1_ = iff2_ = false;
            } else {
                iff1_ = iff2_ = true;
                blocked_at_ = t_;
            }
        } else if constexpr (z == 4) {  // CALL cc,nn
            wz_ = imm16(bus);
            if (cond<y>()) {
                t_ += 1;
                push(bus, pc_, 3);
                pc_ = wz_;
            }
        } else if constexpr (z == 5) {
            if constexpr (q == 0) {
                t_ += 1;
                push(bus, p == 3 ? af() : rp<p, X>(), X == 0 ? 1 : 2);
            } else if constexpr (p == 0) {  // CALL nn
                wz_ = imm16(bus);
                t_ += 1;
                push(bus, pc_, 3);
                pc_ = wz_;
            } else if constexpr (p == 1) {
                prefixed<1>(bus);
            } else if constexpr (p == 2) {
                ed(bus);
            } else {
                prefixed<2>(bus);
            }
        } else if constexpr (z == 6) {
            alu<y>(imm8(bus));
        } else {  // RST
            t_ += 1;
            push(bus, pc_, 1);
            pc_ = y * 8;
            wz_ = pc_;
        }
    }
}

template <class Bus>
template <int Op>
void Core<Bus>::op_cb(Bus& bus) {
    constexpr int x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7;
    if constexpr (z == 6) {
        const std::uint8_t v = mr(bus, hl_);
        t_ += 1;
        if constexpr (x == 0) mw(bus, hl_, rotate<y>(v));
        if constexpr (x == 1) bit<y>(v, hi(wz_));
        if constexpr (x == 2) mw(bus, hl_, u8(v & ~(1 << y)));
        if constexpr (x == 3) mw(bus, hl_, u8(v | (1 << y)));
    } else {
        const std::uint8_t v = get8<z, 0>();
        if constexpr (x == 0) set8<z, 0>(rotate<y>(v));
        if constexpr (x == 1) bit<y>(v, v);
        if constexpr (x == 2) set8<z, 0>(u8(v & ~(1 << y)));
        if constexpr (x == 3) set8<z, 0>(u8(v | (1 << y)));
    }
}

// DD CB: every form works on (IX+d); those with a register other than (HL) also copy the result
// there, and every BIT is the memory BIT.
template <class Bus>
template <int Op, int X>
void Core<Bus>::op_xcb(Bus& bus, std::uint16_t a) {
    constexpr int x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7;
    const std::uint8_t v = mr(bus, a);
    t_ += 1;
    if constexpr (x == 1) {
        bit<y>(v, hi(a));
    } else {
        std::uint8_t r = 0;
        if constexpr (x == 0) r = rotate<y>(v);
        if constexpr (x == 2) r = u8(v & ~(1 << y));
        if constexpr (x == 3) r = u8(v | (1 << y));
        mw(bus, a, r);
        if constexpr (z != 6) set8<z, 0>(r);
    }
}

template <class Bus>
template <int Op>
void Core<Bus>::op_ed(Bus& bus) {
    constexpr int x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7, p = y >> 1, q = y & 1;
    if constexpr (x == 1) {
        if constexpr (z == 0) {  // IN r,(C); ED 70 sets only the flags
            const std::uint8_t v = port_in(bus, bc_);
            f_ = u8((f_ & fc) | sz53p[v]);
            if constexpr (y != 6) set8<y, 0>(v);
            wz_ = u16(bc_ + 1);  // z80ex counts from BC after IN B,(C) or IN C,(C) changed it
        } else if constexpr (z == 1) {  // OUT (C),r; ED 71 writes 0
            wz_ = u16(bc_ + 1);
            if constexpr (y == 6) {
                port_out(bus, bc_, 0);
            } else {
                port_out(bus, bc_, get8<y, 0>());
            }
        } else if constexpr (z == 2) {
            if constexpr (q == 0) {
                sbc16(rp<p, 0>());
            } else {
                adc16(rp<p, 0>());
            }
        } else if constexpr (z == 3) {
            const std::uint16_t a = imm16(bus);
            if constexpr (q == 0) {
                mw16(bus, a, rp<p, 0>());
            } else {
                rp<p, 0>() = mr16(bus, a);
            }
            wz_ = u16(a + 1);
        } else if constexpr (z == 4) {  // NEG
            const std::uint8_t v = a_;
            a_ = 0;
            alu<2>(v);
        } else if constexpr (z == 5) {  // RETN, RETI
            iff1_ = iff2_;
            pc_ = pop(bus);
            wz_ = pc_;
        } else if constexpr (z == 6) {
            constexpr std::uint8_t modes[] = {0, 0, 1, 2};
            im_ = modes[y & 3];
        } else {
            if constexpr (y == 0) {  // LD I,A
                t_ += 1;
                i_ = a_;
            } else if constexpr (y == 1) {  // LD R,A
                t_ += 1;
                r_ = a_;
                r7_ = a_;
            } else if constexpr (y == 2 || y == 3) {  // LD A,I / LD A,R
                t_ += 1;
                a_ = y == 2 ? i_ : r_value();
                f_ = u8((f_ & fc) | sz53[a_] | (iff2_ ? fp : 0));
                ld_a_ir_at_ = t_;
            } else if constexpr (y == 4 || y == 5) {  // RRD, RLD
                const std::uint8_t v = mr(bus, hl_);
                t_ += 4;
                std::uint8_t m = 0;
                if constexpr (y == 4) {
                    m = u8((a_ << 4) | (v >> 4));
                    a_ = u8((a_ & 0xF0) | (v & 0x0F));
                } else {
                    m = u8((v << 4) | (a_ & 0x0F));
                    a_ = u8((a_ & 0xF0) | (v >> 4));
                }
                mw(bus, hl_, m);
                wz_ = u16(hl_ + 1);
                f_ = u8((f_ & fc) | sz53p[a_]);
            }
            // ED 77 and ED 7F do nothing
        }
    } else if constexpr (x == 2 && z <= 3 && y >= 4) {
        block<Op>(bus);
    }
    // every other ED opcode is an eight T-state NOP
}

template <class Bus>
template <int Op>
void Core<Bus>::block(Bus& bus) {
    constexpr int y = (Op >> 3) & 7, z = Op & 7;
    constexpr bool down = y & 1, repeat = y >= 6;
    constexpr int dir = down ? -1 : 1;
    const std::uint16_t start = u16(pc_ - 2);
    if constexpr (z == 0) {  // LDI LDD LDIR LDDR
        const std::uint8_t v = mr(bus, hl_);
        mw(bus, de_, v);
        t_ += 2;
        hl_ = u16(hl_ + dir);
        de_ = u16(de_ + dir);
        bc_ = u16(bc_ - 1);
        const int n = v + a_;
        f_ = u8((f_ & (fs | fz | fc)) | (bc_ ? fp : 0) | (n & fx) | ((n & 0x02) << 4));
        if (repeat && bc_) {
            t_ += 5;
            pc_ = start;
            wz_ = u16(start + 1);
        }
    } else if constexpr (z == 1) {  // CPI CPD CPIR CPDR
        const std::uint8_t v = mr(bus, hl_);
        t_ += 5;
        const int r = a_ - v;
        const int h = (a_ ^ v ^ r) & fh;
        const int n = r - (h ? 1 : 0);
        hl_ = u16(hl_ + dir);
        bc_ = u16(bc_ - 1);
        wz_ = u16(wz_ + dir);
        f_ = u8((f_ & fc) | fn | (sz53[r & 0xFF] & (fs | fz)) | h | (bc_ ? fp : 0) | (n & fx) |
                ((n & 0x02) << 4));
        if (repeat && bc_ && (r & 0xFF)) {
            t_ += 5;
            pc_ = start;
            wz_ = u16(start + 1);
        }
    } else if constexpr (z == 2) {  // INI IND INIR INDR
        t_ += 1;
        const std::uint8_t v = port_in(bus, bc_);
        mw(bus, hl_, v);
        wz_ = u16(bc_ + dir);
        set_hi(bc_, u8(hi(bc_) - 1));
        hl_ = u16(hl_ + dir);
        block_io_flags(v, v + u8(lo(bc_) + dir));
        if (repeat && hi(bc_)) {
            t_ += 5;
            pc_ = start;
        }
    } else {  // OUTI OUTD OTIR OTDR
        t_ += 1;
        const std::uint8_t v = mr(bus, hl_);
        set_hi(bc_, u8(hi(bc_) - 1));
        wz_ = u16(bc_ + dir);
        port_out(bus, bc_, v);
        hl_ = u16(hl_ + dir);
        block_io_flags(v, v + lo(hl_));
        if (repeat && hi(bc_)) {
            t_ += 5;
            pc_ = start;
        }
    }
}

// What every accepted interrupt does first: it leaves HALT (returning after it) and takes an
// M1 cycle, so R counts it.
template <class Bus>
int Core<Bus>::accept_interrupt() {
    if (halted_) {
        halted_ = false;
        pc_ = u16(pc_ + 1);
    }
    ++r_;
    return 0;
}

template <class Bus>
int Core<Bus>::nmi(Bus& bus) {
    if (blocked_at_ == t_) return 0;
    accept_interrupt();
    iff1_ = false;
    t_ += 5;
    push(bus, pc_);
    pc_ = 0x0066;
    wz_ = pc_;
    return 11;
}

template <class Bus>
int Core<Bus>::interrupt(Bus& bus, std::uint8_t data) {
    if (!iff1_ || blocked_at_ == t_) return 0;
    // Accepted right after LD A,I or LD A,R, it clears P/V, as on NMOS silicon; z80ex does this
    // for INT only, not for NMI.
    if (ld_a_ir_at_ == t_) f_ = u8(f_ & ~fp);
    accept_interrupt();
    iff1_ = iff2_ = false;
    t_ += 7;
    push(bus, pc_);
    if (im_ == 2) {
        pc_ = mr16(bus, word(i_, data));
        wz_ = pc_;
        return 19;
    }
    // IM 0 takes the byte as an RST (any other instruction is taken as RST 38h); IM 1 is RST 38h.
    pc_ = im_ == 0 && (data & 0xC7) == 0xC7 ? u16(data & 0x38) : 0x0038;
    wz_ = pc_;
    return 13;
}

#undef TOBZ_Z80_C4
#undef TOBZ_Z80_C16
#undef TOBZ_Z80_C64
#undef TOBZ_Z80_C256

}  // namespace tobz::sim::z80

#undef TOBZ_Z80_INLINE
