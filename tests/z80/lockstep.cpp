// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/z80/lockstep.h"

#include <z80ex/z80ex.h>

#include <cstdio>
#include <iterator>

#include "sim/z80/core.h"
#include "sim/z80ex_state.h"

namespace tobz::sim::z80::lockstep {

namespace {

// Runs our Z80 core and z80ex side by side and turns any difference into text. Each core has a
// Side with its own memory and access log; port input depends on the port and a running read
// count, so both get the same values while they read alike. A caller loads memory, sets the state,
// then steps or interrupts, which fills an Outcome for each core for compare. MEMPTR stays out of
// that comparison and is tested through memptr_probe. run_stream chains all this from one seed and
// stops at the first mismatch.
struct Side {
    Memory memory{};
    std::vector<Access> accesses;
    std::uint32_t port_reads = 0;
    std::uint64_t base = 0;  // z80ex: the clock before the current step
};

// Connects our core to its Side. Writes and port accesses are logged with the clock the core
// passes in. Memory reads are not logged, so a wrong read shows only through its effect on
// registers or later accesses.
struct OurBus {
    Side& side;
    std::uint8_t fetch(std::uint16_t a) { return side.memory[a]; }
    std::uint8_t read(std::uint16_t a) { return side.memory[a]; }
    void write(std::uint16_t a, std::uint8_t v, std::uint64_t t) {
        side.memory[a] = v;
        side.accesses.push_back({'W', a, v, t});
    }
    std::uint8_t in(std::uint16_t port, std::uint64_t t) {
        const std::uint8_t v = port_value(port, side.port_reads++);
        side.accesses.push_back({'I', port, v, t});
        return v;
    }
    void out(std::uint16_t port, std::uint8_t v, std::uint64_t t) {
        side.accesses.push_back({'O', port, v, t});
    }
    // The core is never asked to stop early, so only the clock target given to run ends it.
    bool stop_before(std::uint16_t) { return false; }
};

Side& side_of(void* data) {
    return *static_cast<Side*>(data);
}
// The unused int tells opcode fetches from data reads; memory answers both alike.
Z80EX_BYTE ex_read(Z80EX_CONTEXT*, Z80EX_WORD a, int, void* data) {
    return side_of(data).memory[a];
}
void ex_write(Z80EX_CONTEXT* cpu, Z80EX_WORD a, Z80EX_BYTE v, void* data) {
    Side& s = side_of(data);
    s.memory[a] = v;
    // z80ex_op_tstate counts from the start of the current step, so base turns it into a clock
    // value: base 1000 and 7 give 1007.
    s.accesses.push_back({'W', a, v, s.base + static_cast<std::uint64_t>(z80ex_op_tstate(cpu))});
}
Z80EX_BYTE ex_in(Z80EX_CONTEXT* cpu, Z80EX_WORD port, void* data) {
    Side& s = side_of(data);
    const std::uint8_t v = port_value(port, s.port_reads++);
    s.accesses.push_back({'I', port, v, s.base + static_cast<std::uint64_t>(z80ex_op_tstate(cpu))});
    return v;
}
void ex_out(Z80EX_CONTEXT* cpu, Z80EX_WORD port, Z80EX_BYTE v, void* data) {
    Side& s = side_of(data);
    s.accesses.push_back({'O', port, v, s.base + static_cast<std::uint64_t>(z80ex_op_tstate(cpu))});
}
// Here data points to the byte int_data and not to a Side as in the other callbacks.
Z80EX_BYTE ex_int_data(Z80EX_CONTEXT*, void* data) {
    return *static_cast<std::uint8_t*>(data);
}

}  // namespace

// The bus refers to ours, and the z80ex context holds pointers to theirs and int_data, so an Impl
// has to stay at one address. Pair keeps it behind a unique_ptr for its whole life.
struct Pair::Impl {
    Side ours, theirs;
    Core<OurBus> core;
    OurBus bus{ours};
    Z80EX_CONTEXT* ctx = nullptr;
    std::uint8_t int_data = 0xFF;
    // The running T-state total for z80ex, which supplies base for its stamps and the time in its
    // State.
    std::uint64_t clock = 0;

    Impl() {
        ctx = z80ex_create(ex_read, &theirs, ex_write, &theirs, ex_in, &theirs, ex_out, &theirs,
                           ex_int_data, &int_data);
    }
    ~Impl() { z80ex_destroy(ctx); }

    State their_state() const { return sim::z80ex_state(ctx, clock); }
    void set_their_registers(const State& s) { sim::set_z80ex_registers(ctx, s); }
    void fill(Outcome& o, Side& side, const State& s, int t) {
        o.state = s;
        o.tstates = t;
        o.accesses = std::move(side.accesses);
        // A moved-from vector has no guaranteed content; clearing it makes the next step start
        // with an empty log.
        side.accesses.clear();
    }
};

Pair::Pair() : impl_(std::make_unique<Impl>()) {}
Pair::~Pair() = default;

void Pair::load(const Memory& memory) {
    impl_->ours.memory = memory;
    impl_->theirs.memory = memory;
}

// Writes both memories, since a change on one side alone would turn up as a difference later.
void Pair::poke(std::uint16_t address, std::uint8_t value) {
    impl_->ours.memory[address] = value;
    impl_->theirs.memory[address] = value;
}

const Memory& Pair::our_memory() const {
    return impl_->ours.memory;
}
const Memory& Pair::their_memory() const {
    return impl_->theirs.memory;
}

// Our core takes the state in one call. On z80ex, MEMPTR, HALT and the block after EI are reached
// by running an instruction. Each of these disturbs registers, so the registers are set again
// after it.
void Pair::set_state(const State& s) {
    Impl& p = *impl_;
    p.clock = s.tstates;
    p.core.set_state(s);
    // z80ex: leave HALT by a reset, then load MEMPTR through LD BC,(memptr-1) run at an address
    // away from PC, with the bytes it touches put back on its side only.
    if (z80ex_doing_halt(p.ctx)) z80ex_reset(p.ctx);
    const auto scratch = static_cast<std::uint16_t>(s.pc + 0x8000);
    // LD BC,(nn) leaves nn + 1 in MEMPTR. For 0x1234 the operand is 0x1233, stored as 33 12; for 0
    // it wraps to 0xFFFF.
    const auto source = static_cast<std::uint16_t>(s.memptr - 1);
    std::uint8_t saved[4];
    for (int k = 0; k < 4; ++k) saved[k] = p.theirs.memory[(scratch + k) & 0xFFFF];
    const std::uint8_t code[] = {0xED, 0x4B, static_cast<std::uint8_t>(source),
                                 static_cast<std::uint8_t>(source >> 8)};
    for (int k = 0; k < 4; ++k) p.theirs.memory[(scratch + k) & 0xFFFF] = code[k];
    z80ex_set_reg(p.ctx, regPC, scratch);
    // z80ex takes a prefix byte as a step of its own and reports a nonzero type for it, so ED 4B
    // needs two steps.
    do {
        z80ex_step(p.ctx);
    } while (z80ex_last_op_type(p.ctx) != 0);
    for (int k = 0; k < 4; ++k) p.theirs.memory[(scratch + k) & 0xFFFF] = saved[k];
    p.theirs.accesses.clear();
    // The load has changed BC, PC and R, so the registers are set only now.
    p.set_their_registers(s);
    if (s.halted) {  // z80ex only enters HALT by running one: run it where PC points
        const std::uint8_t kept = p.theirs.memory[s.pc];
        p.theirs.memory[s.pc] = 0x76;
        z80ex_step(p.ctx);
        p.theirs.memory[s.pc] = kept;
        p.set_their_registers(s);
    }
    if (s.int_blocked) {  // the same for the block after EI: run an EI with IFF as wanted after
        const std::uint8_t kept = p.theirs.memory[s.pc];
        p.theirs.memory[s.pc] = 0xFB;
        z80ex_step(p.ctx);
        p.theirs.memory[s.pc] = kept;
        // EI has switched both IFFs on and advanced PC and R; the wanted values go back while the
        // block stays.
        p.set_their_registers(s);
    }
}

void Pair::step(Outcome& ours, Outcome& theirs) {
    Impl& p = *impl_;
    const std::uint64_t start = p.core.tstates();
    // A target one T-state ahead is passed by any single instruction, so exactly one runs.
    p.core.run(p.bus, start + 1);
    const int our_t = static_cast<int>(p.core.tstates() - start);
    p.fill(ours, p.ours, p.core.state(), our_t);
    ours.int_possible = ours.state.iff1 && !ours.state.int_blocked;
    ours.nmi_possible = !ours.state.int_blocked;
    int t = 0;
    for (;;) {
        // The stamps count from the start of a step, so base has to move on with every prefix.
        p.theirs.base = p.clock;
        const int step = z80ex_step(p.ctx);
        p.clock += static_cast<std::uint64_t>(step);
        t += step;
        // A DD-prefixed LD HL,nn takes steps of 4 and 10 T-states, 14 in all. The second test ends
        // a chain of prefixes once z80ex has used as much time as our core.
        if (z80ex_last_op_type(p.ctx) == 0 || t >= our_t) break;
    }
    p.fill(theirs, p.theirs, p.their_state(), t);
    theirs.int_possible = z80ex_int_possible(p.ctx) != 0;
    theirs.nmi_possible = z80ex_nmi_possible(p.ctx) != 0;
    // Read back from z80ex's own answer, the reverse of how nmi_possible is worked out for our
    // side.
    theirs.state.int_blocked = !theirs.nmi_possible;
    theirs.state.memptr = ours.state.memptr;  // compared through the probe
}

// Offers an interrupt to both cores in place of an instruction. z80ex returns 0 T-states for one
// it refuses, so if only one core accepts, the times differ. The two possible flags are not filled
// in here and stay as the caller passed them.
void Pair::interrupt(bool nmi, std::uint8_t data, Outcome& ours, Outcome& theirs) {
    Impl& p = *impl_;
    const std::uint64_t start = p.core.tstates();
    const int our_t = nmi ? p.core.nmi(p.bus) : p.core.interrupt(p.bus, data);
    (void)start;
    p.fill(ours, p.ours, p.core.state(), our_t);
    // Has to be set before z80ex_int, which may fetch the byte through ex_int_data.
    p.int_data = data;
    p.theirs.base = p.clock;
    const int t = nmi ? z80ex_nmi(p.ctx) : z80ex_int(p.ctx);
    p.clock += static_cast<std::uint64_t>(t);
    p.fill(theirs, p.theirs, p.their_state(), t);
    theirs.state.int_blocked = ours.state.int_blocked = false;
    theirs.state.memptr = ours.state.memptr;
}

// Runs BIT 0,(HL), CB 46, at the given address on both cores. This instruction copies bits 5 and 3
// of MEMPTR's high byte into F, so a MEMPTR of 0x2800 sets both. The two F bytes are returned for
// the caller to compare. The cores have then moved on by an extra instruction, so set_state has to
// come before further steps.
std::pair<std::uint8_t, std::uint8_t> Pair::memptr_probe(std::uint16_t at) {
    Impl& p = *impl_;
    State s = p.core.state();
    // The bytes are kept from our side and later put back on both, so the memories have to agree
    // here.
    const std::uint8_t kept[2] = {p.ours.memory[at], p.ours.memory[(at + 1) & 0xFFFF]};
    poke(at, 0xCB);
    poke(static_cast<std::uint16_t>(at + 1), 0x46);
    s.pc = at;
    s.halted = false;
    s.int_blocked = false;
    p.core.set_state(s);
    p.core.run(p.bus, s.tstates + 1);
    if (z80ex_doing_halt(p.ctx)) {
        // leaving HALT by reset would lose MEMPTR: such states skip the probe
        poke(at, kept[0]);
        poke(static_cast<std::uint16_t>(at + 1), kept[1]);
        // An equal pair, so a skipped probe reads as a match.
        return {0, 0};
    }
    z80ex_set_reg(p.ctx, regPC, at);
    do {
        z80ex_step(p.ctx);
    } while (z80ex_last_op_type(p.ctx) != 0);
    p.ours.accesses.clear();
    p.theirs.accesses.clear();
    poke(at, kept[0]);
    poke(static_cast<std::uint16_t>(at + 1), kept[1]);
    return {p.core.state().af & 0xFF, z80ex_get_reg(p.ctx, regAF) & 0xFF};
}

namespace {

// Equal values add nothing, so compare returns an empty string exactly when everything it looks at
// agrees.
void add_field(std::string& out, const char* name, unsigned ours, unsigned theirs) {
    if (ours == theirs) return;
    char line[96];
    std::snprintf(line, sizeof line, " %s ours %X z80ex %X;", name, ours, theirs);
    out += line;
}

std::string access_list(const std::vector<Access>& list) {
    std::string out;
    for (const Access& a : list) {
        char item[48];
        // A write of 2A to 4000 at clock 1007 reads " W4000=2A@1007".
        std::snprintf(item, sizeof item, " %c%04X=%02X@%llu", a.kind, a.address, a.value,
                      static_cast<unsigned long long>(a.tstate));
        out += item;
    }
    return out.empty() ? " none" : out;
}

}  // namespace

// Leaves out MEMPTR and int_blocked; a differing block after EI shows in the two possible flags
// instead. Without stamps, accesses still have to agree in kind, address, value and order, but not
// in time.
std::string Pair::compare(const Outcome& o, const Outcome& t, bool stamps) {
    std::string out;
    const State &a = o.state, &b = t.state;
    add_field(out, "AF", a.af, b.af);
    add_field(out, "BC", a.bc, b.bc);
    add_field(out, "DE", a.de, b.de);
    add_field(out, "HL", a.hl, b.hl);
    add_field(out, "AF'", a.af_, b.af_);
    add_field(out, "BC'", a.bc_, b.bc_);
    add_field(out, "DE'", a.de_, b.de_);
    add_field(out, "HL'", a.hl_, b.hl_);
    add_field(out, "IX", a.ix, b.ix);
    add_field(out, "IY", a.iy, b.iy);
    add_field(out, "SP", a.sp, b.sp);
    add_field(out, "PC", a.pc, b.pc);
    add_field(out, "I", a.i, b.i);
    add_field(out, "R", a.r, b.r);
    add_field(out, "IM", a.im, b.im);
    add_field(out, "IFF1", a.iff1, b.iff1);
    add_field(out, "IFF2", a.iff2, b.iff2);
    add_field(out, "halted", a.halted, b.halted);
    add_field(out, "T", static_cast<unsigned>(o.tstates), static_cast<unsigned>(t.tstates));
    add_field(out, "int-possible", o.int_possible, t.int_possible);
    add_field(out, "nmi-possible", o.nmi_possible, t.nmi_possible);
    bool same = o.accesses.size() == t.accesses.size();
    for (std::size_t k = 0; same && k < o.accesses.size(); ++k) {
        Access x = o.accesses[k], y = t.accesses[k];
        if (!stamps) x.tstate = y.tstate = 0;
        same = x == y;
    }
    if (!same)
        out += " accesses ours" + access_list(o.accesses) + " z80ex" + access_list(t.accesses);
    return out;
}

State random_state(std::mt19937_64& rng) {
    // Keeps the low 16 bits of a draw. The draws follow the order of the statements, so reordering
    // them changes the state a seed gives.
    auto w = [&] { return static_cast<std::uint16_t>(rng()); };
    State s;
    s.af = w();
    s.bc = w();
    s.de = w();
    s.hl = w();
    s.af_ = w();
    s.bc_ = w();
    s.de_ = w();
    s.hl_ = w();
    s.ix = w();
    s.iy = w();
    s.sp = w();
    s.pc = w();
    s.memptr = w();
    s.i = static_cast<std::uint8_t>(rng());
    s.r = static_cast<std::uint8_t>(rng());
    s.im = static_cast<std::uint8_t>(rng() % 3);
    s.iff1 = rng() & 1;
    s.iff2 = rng() & 1;
    // The shift leaves 40 bits, so the clock has ample room before it could overflow.
    s.tstates = rng() >> 24;
    return s;
}

Memory random_memory(std::mt19937_64& rng) {
    Memory m{};
    for (auto& b : m) b = static_cast<std::uint8_t>(rng());
    return m;
}

// The seed fixes memory, state and the choice of interrupts, so a reported failure can be repeated
// from it.
StreamResult run_stream(std::uint64_t seed, std::uint64_t length) {
    std::mt19937_64 rng(seed);
    Pair pair;
    pair.load(random_memory(rng));
    State before = random_state(rng);
    pair.set_state(before);
    StreamResult result;
    for (; result.matched < length; ++result.matched) {
        Outcome ours, theirs;
        // Taken before the step, because the instruction may overwrite its own bytes.
        const std::string bytes = bytes_at(pair.their_memory(), before.pc, 4);
        std::string diff;
        // About one round in 64 offers an interrupt, and half of those are NMIs.
        if (rng() % 64 == 0) {
            const bool nmi = rng() & 1;
            pair.interrupt(nmi, 0xFF, ours, theirs);
            // The stamps count for INT and are ignored for NMI.
            diff = pair.compare(ours, theirs, !nmi);
            if (!diff.empty()) diff = (nmi ? " NMI:" : " INT:") + diff;
        } else {
            pair.step(ours, theirs);
            diff = pair.compare(ours, theirs);
        }
        if (!diff.empty()) {
            result.report = "seed " + std::to_string(seed) + ", shortest failing prefix " +
                            std::to_string(result.matched + 1) + " instructions; before it " +
                            describe(before) + ", bytes " + bytes + ":" + diff;
            return result;
        }
        before = ours.state;
    }
    return result;
}

// MEMPTR is printed as wz. The primed registers and the clock are left out.
std::string describe(const State& s) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "pc=%04X af=%04X bc=%04X de=%04X hl=%04X ix=%04X iy=%04X sp=%04X wz=%04X i=%02X "
                  "r=%02X im=%d iff=%d%d%s%s",
                  s.pc, s.af, s.bc, s.de, s.hl, s.ix, s.iy, s.sp, s.memptr, s.i, s.r, s.im, s.iff1,
                  s.iff2, s.halted ? " halted" : "", s.int_blocked ? " blocked" : "");
    return text;
}

std::string bytes_at(const Memory& m, std::uint16_t address, int count) {
    std::string out;
    for (int k = 0; k < count; ++k) {
        char b[4];
        // The address wraps, so four bytes from FFFE are FFFE, FFFF, 0000 and 0001. Two digits, a
        // blank and the closing null just fill b.
        std::snprintf(b, sizeof b, "%02X ", m[(address + k) & 0xFFFF]);
        out += b;
    }
    return out;
}

}  // namespace tobz::sim::z80::lockstep
