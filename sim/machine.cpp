// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/machine.h"

#include <z80ex/z80ex.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "sim/font.h"
#include "sim/hex.h"

namespace tobz::sim {

namespace {

constexpr std::uint16_t system_byte_address = 0x790D;
constexpr std::uint16_t rom_window = 0xC000;
constexpr std::uint16_t rom_model_query = 0xBFD0;
constexpr std::uint16_t rom_fill_cells = 0xBFEE;
constexpr std::uint16_t rom_key_down = 0xBE53;
constexpr std::uint16_t rom_key_char = 0xBE56;
constexpr std::uint16_t rom_key_wait = 0xBCFD;
constexpr std::uint16_t model_codes = 0x0378;  // the CommonModule's 00 01 02

Z80EX_BYTE mem_read(Z80EX_CONTEXT*, Z80EX_WORD addr, int m1, void* self) {
    return static_cast<Machine*>(self)->on_mem_read(addr, m1 != 0);
}
void mem_write(Z80EX_CONTEXT*, Z80EX_WORD addr, Z80EX_BYTE value, void* self) {
    static_cast<Machine*>(self)->on_mem_write(addr, value);
}
Z80EX_BYTE port_read(Z80EX_CONTEXT*, Z80EX_WORD port, void* self) {
    return static_cast<Machine*>(self)->on_port_read(static_cast<std::uint8_t>(port));
}
void port_write(Z80EX_CONTEXT*, Z80EX_WORD port, Z80EX_BYTE value, void* self) {
    static_cast<Machine*>(self)->on_port_write(static_cast<std::uint8_t>(port), value);
}
Z80EX_BYTE int_read(Z80EX_CONTEXT*, void*) {
    return 0xFF;
}

bool port_of_machine(std::uint8_t model, std::uint8_t port) {
    switch (port) {
        case 0x10:
        case 0x11:
        case 0x13:
        case 0x18:
        case 0x19:
        case 0x1F:
            return true;
        case 0x67:
            return model == 2;
        default:
            return false;  // the display's ports are the Display's to claim
    }
}

int font_bank_of(const MachineConfig& config) {
    const int home = config.model == 0 ? 1 : 4;
    switch (config.font) {
        case FontPlacement::model_default:
            return home;
        case FontPlacement::other_bank:
            return home == 1 ? 4 : 1;
        case FontPlacement::none:
            return -1;
    }
    return -1;
}

}  // namespace

struct Machine::Cpu {
    Z80EX_CONTEXT* ctx = nullptr;
    ~Cpu() {
        if (ctx) z80ex_destroy(ctx);
    }
};

Machine::Machine(MachineConfig config)
    : config_(config), cpu_(std::make_unique<Cpu>()), display_(config.model) {
    build_roms();
    absent_bank_.fill(0xFF);
    window_ = absent_bank_.data();
    select_bank(0);
    for (int page = rom_entry_area >> 8; page < 256; ++page) m1_flags_[page] = page_trap;
    cpu_->ctx = z80ex_create(mem_read, this, mem_write, this, port_read, this, port_write, this,
                             int_read, this);
    set(Reg::SP, default_stack_top);
    ram_[model_cell] = config_.model;
}

Machine::~Machine() = default;

// Every bank is 16 KiB of 0xFF except the font bank, whose glyphs start at the window's base.
void Machine::build_roms() {
    roms_.resize(rom_banks);
    for (auto& bank : roms_) bank.fill(0xFF);
    const int font_bank = font_bank_of(config_);
    if (font_bank < 0) return;
    const auto font = make_font();
    std::copy(font.begin(), font.end(), roms_[font_bank].begin() + (font_glyphs - 0xC000));
}

std::span<const std::uint8_t> Machine::rom(int bank) const {
    if (bank < 0 || bank >= rom_banks) return absent_bank_;
    return roms_[bank];
}

void Machine::select_bank(std::uint8_t bank) {
    bank_ = bank;
    window_ = bank < rom_banks ? roms_[bank].data() : absent_bank_.data();
}

void Machine::load(std::uint16_t address, std::span<const std::uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size() && address + i < rom_window; ++i)
        ram_[address + i] = bytes[i];
}

void Machine::load(const HexImage& image) {
    for (const auto& segment : image.segments) load(segment.address, segment.bytes);
}

std::uint8_t Machine::read(std::uint16_t address) const {
    return address < rom_window ? ram_[address] : window_[address - rom_window];
}

void Machine::write(std::uint16_t address, std::uint8_t value) {
    if (address < rom_window) ram_[address] = value;
}

namespace {

struct RegMap {
    Z80_REG_T reg;
    int part;  // 0 whole, 1 high byte, 2 low byte
};

RegMap map_reg(Reg r) {
    switch (r) {
        case Reg::A:
            return {regAF, 1};
        case Reg::F:
            return {regAF, 2};
        case Reg::B:
            return {regBC, 1};
        case Reg::C:
            return {regBC, 2};
        case Reg::D:
            return {regDE, 1};
        case Reg::E:
            return {regDE, 2};
        case Reg::H:
            return {regHL, 1};
        case Reg::L:
            return {regHL, 2};
        case Reg::AF:
            return {regAF, 0};
        case Reg::BC:
            return {regBC, 0};
        case Reg::DE:
            return {regDE, 0};
        case Reg::HL:
            return {regHL, 0};
        case Reg::IX:
            return {regIX, 0};
        case Reg::IY:
            return {regIY, 0};
        case Reg::SP:
            return {regSP, 0};
        case Reg::PC:
            return {regPC, 0};
        case Reg::AF_:
            return {regAF_, 0};
        case Reg::BC_:
            return {regBC_, 0};
        case Reg::DE_:
            return {regDE_, 0};
        case Reg::HL_:
            return {regHL_, 0};
    }
    return {regAF, 0};
}

}  // namespace

std::uint16_t Machine::get(Reg r) const {
    const RegMap m = map_reg(r);
    const std::uint16_t v = z80ex_get_reg(cpu_->ctx, m.reg);
    if (m.part == 1) return v >> 8;
    if (m.part == 2) return v & 0xFF;
    return v;
}

void Machine::set(Reg r, std::uint16_t value) {
    const RegMap m = map_reg(r);
    std::uint16_t v = value;
    if (m.part) {
        const std::uint16_t old = z80ex_get_reg(cpu_->ctx, m.reg);
        v = m.part == 1 ? static_cast<std::uint16_t>((old & 0x00FF) | ((value & 0xFF) << 8))
                        : static_cast<std::uint16_t>((old & 0xFF00) | (value & 0xFF));
    }
    z80ex_set_reg(cpu_->ctx, m.reg, v);
}

bool Machine::interrupts_enabled() const {
    return z80ex_get_reg(cpu_->ctx, regIFF1) != 0;
}

std::uint64_t Machine::now_in_op() const {
    return now_ + static_cast<std::uint64_t>(z80ex_op_tstate(cpu_->ctx));
}

// An opcode fetch in a trapped page is answered with a NOP, so the CPU does nothing there; the
// run loop then takes the step back and acts for the address. Pages without a flag lie below the
// ROM window, so their fetches read RAM straight away.
std::uint8_t Machine::on_mem_read(std::uint16_t address, bool m1) {
    if (!m1) return address < rom_window ? ram_[address] : window_[address - rom_window];
    if (m1_flags_[address >> 8]) return flagged_fetch(address);
    const std::uint8_t op = ram_[address];
    if (op == 0x76) {
        event_ = Event::maybe_halt;
        event_address_ = address;
    }
    return op;
}

std::uint8_t Machine::flagged_fetch(std::uint16_t address) {
    if (m1_flags_[address >> 8] & page_trap) {
        event_ = Event::trap;
        event_address_ = address;
        return 0x00;
    }
    if (static_cast<std::uint16_t>(address - watch_low_) < watch_length_) last_watched_ = address;
    const std::uint8_t op = ram_[address];
    if (op == 0x76) {
        event_ = Event::maybe_halt;
        event_address_ = address;
    }
    return op;
}

void Machine::on_mem_write(std::uint16_t address, std::uint8_t value) {
    if (address >= rom_window) return;
    ram_[address] = value;
    if (address == system_byte_address) system_byte_.push_back({now_in_op(), value});
}

void Machine::trace_port(std::uint8_t port, std::uint8_t value, bool write, bool stray) {
    if (stray && !stray_count_++) first_stray_ = PortEvent{now_in_op(), port, value, write};
    if (config_.port_trace == PortTrace::all ||
        (stray && config_.port_trace == PortTrace::stray_only))
        ports_.push_back({now_in_op(), port, value, write});
}

std::uint8_t Machine::on_port_read(std::uint8_t port) {
    const std::uint64_t t = now_in_op();
    std::uint8_t value = 0xFF;
    bool known = true;
    switch (port) {
        case 0x10:
        case 0x13:
            value = keys_.matrix(port, key_line_, t);
            break;
        case 0x19:
            value = bank_;
            break;
        case 0x1F:
            value = keys_.break_set(t) ? 0x80 : 0x00;
            break;
        default:
            known = port_of_machine(config_.model, port) || display_.in(port, t, value);
            if (!known) value = 0xFF;
    }
    trace_port(port, value, false, !known);
    return value;
}

void Machine::on_port_write(std::uint8_t port, std::uint8_t value) {
    bool known = true;
    switch (port) {
        case 0x11:
            key_line_ = value;
            break;
        case 0x18: {
            const bool high = (value & 0x80) != 0;
            if (high != speaker_high_ && config_.record_speaker)
                speaker_.push_back({now_in_op(), high});
            speaker_high_ = high;
            break;
        }
        case 0x19:
            select_bank(value);
            break;
        default:
            if (port == 0x67 && config_.model == 2)
                port67_ = value;
            else
                known = display_.out(port, value, now_in_op());
    }
    trace_port(port, value, true, !known);
}

std::vector<SpeakerEdge> Machine::take_speaker_edges() {
    return std::exchange(speaker_, {});
}

std::uint8_t Machine::display_column(int logical_column) const {
    return display_raw(logical_column) & 0x7F;
}

std::uint8_t Machine::display_raw(int logical_column) const {
    if (logical_column < 0 || logical_column >= 240) return 0;
    return display_.column_byte(logical_column);
}

std::array<std::uint8_t, 240> Machine::screen() const {
    std::array<std::uint8_t, 240> columns{};
    for (int i = 0; i < 240; ++i) columns[i] = display_column(i);
    return columns;
}

std::string Machine::screen_art() const {
    return render_art(screen());
}

void Machine::watch_range(std::uint16_t low, std::uint16_t high) {
    for (auto& flags : m1_flags_) flags = static_cast<std::uint8_t>(flags & ~page_watch);
    watch_low_ = low;
    watch_length_ = high > low ? static_cast<std::uint16_t>(high - low) : 0;
    last_watched_.reset();
    if (!watch_length_) return;
    for (unsigned page = low >> 8; page <= static_cast<unsigned>(high - 1) >> 8; ++page)
        m1_flags_[page] = static_cast<std::uint8_t>(m1_flags_[page] | page_watch);
}

std::optional<std::uint16_t> Machine::last_watched_fetch() const {
    return last_watched_;
}

RunResult Machine::run_program(std::uint64_t tstate_limit) {
    set(Reg::SP, default_stack_top);
    z80ex_set_reg(cpu_->ctx, regIFF1, 1);
    z80ex_set_reg(cpu_->ctx, regIFF2, 1);
    return call(0x0100, tstate_limit);
}

// z80ex leaves HALT only for an interrupt or a reset; a reset that keeps every register lets a
// machine that stopped on HALT be called again.
void Machine::leave_halt() {
    Z80EX_CONTEXT* const ctx = cpu_->ctx;
    if (!z80ex_doing_halt(ctx)) return;
    constexpr Z80_REG_T regs[] = {regAF,  regBC,  regDE, regHL, regAF_,  regBC_,
                                  regDE_, regHL_, regIX, regIY, regPC,   regSP,
                                  regI,   regR,   regR7, regIM, regIFF1, regIFF2};
    Z80EX_WORD saved[std::size(regs)];
    for (std::size_t i = 0; i < std::size(regs); ++i) saved[i] = z80ex_get_reg(ctx, regs[i]);
    z80ex_reset(ctx);
    for (std::size_t i = 0; i < std::size(regs); ++i) z80ex_set_reg(ctx, regs[i], saved[i]);
}

RunResult Machine::call(std::uint16_t address, std::uint64_t tstate_limit) {
    leave_halt();
    auto sp = static_cast<std::uint16_t>(get(Reg::SP) - 2);
    write(sp, sentinel_address & 0xFF);
    write(static_cast<std::uint16_t>(sp + 1), sentinel_address >> 8);
    set(Reg::SP, sp);
    set(Reg::PC, address);
    return resume(tstate_limit);
}

// The body of call without its push: live mode cuts one run into slices and continues each from
// where the last one stopped. After a key_wait stop PC is still at 0xBCFD, so resuming tries the
// wait again with the presses added since. A machine stopped on HALT is not resumed: that is a
// fault, and the run is over.
RunResult Machine::resume(std::uint64_t tstate_limit) {
    const std::uint64_t start = now_;
    const std::uint64_t end = tstate_limit > forever - start ? forever : start + tstate_limit;
    for (;;) {
        const int t = observer_ ? step_observed(end) : step_until_event(end);
        if (t == 0) return {StopReason::tstate_limit, now_ - start, get(Reg::PC)};
        RunResult stop{StopReason::returned, 0, event_address_};
        if (handle_event(t, stop)) continue;
        stop.tstates = now_ - start;
        return stop;
    }
}

// The hot loop: nothing but the step, the clock and the event flag. Returns the T-states of the
// step that raised an event, or 0 when the clock reached end first.
int Machine::step_until_event(std::uint64_t end) {
    Z80EX_CONTEXT* const ctx = cpu_->ctx;
    while (now_ < end) {
        const int t = z80ex_step(ctx);
        now_ += static_cast<std::uint64_t>(t);
        if (event_ != Event::none) return t;
    }
    return 0;
}

int Machine::step_observed(std::uint64_t end) {
    Z80EX_CONTEXT* const ctx = cpu_->ctx;
    while (now_ < end) {
        observer_->step(get(Reg::PC), now_);
        const int t = z80ex_step(ctx);
        now_ += static_cast<std::uint64_t>(t);
        if (event_ != Event::none) return t;
    }
    return 0;
}

// Returns true when the run goes on; otherwise `stop` says why it ends.
bool Machine::handle_event(int step_tstates, RunResult& stop) {
    const Event event = event_;
    event_ = Event::none;
    if (event == Event::maybe_halt) {
        if (!z80ex_doing_halt(cpu_->ctx)) return true;
        stop.reason = StopReason::halt;
        return false;
    }
    now_ -= static_cast<std::uint64_t>(step_tstates);  // the stand-in NOP never ran
    set(Reg::PC, event_address_);
    if (event_address_ == sentinel_address) {
        stop.reason = StopReason::returned;
        return false;
    }
    if (event_address_ >= rom_window) {
        stop.reason = StopReason::rom_window_exec;
        return false;
    }
    return stand_in(event_address_, stop);
}

void Machine::return_from_stand_in(std::uint64_t cost) {
    const std::uint16_t sp = get(Reg::SP);
    const auto ret =
        static_cast<std::uint16_t>(read(sp) | (read(static_cast<std::uint16_t>(sp + 1)) << 8));
    set(Reg::SP, static_cast<std::uint16_t>(sp + 2));
    set(Reg::PC, ret);
    now_ += cost;
}

// The stand-ins, one row each: the entry, what it does (false: the run stops there) and what it
// costs when it returns.
struct Machine::StandIn {
    std::uint16_t address;
    bool (Machine::*work)();
    std::uint64_t cost;
};

const Machine::StandIn Machine::stand_ins[] = {
    {rom_model_query, &Machine::model_query, cost_model_query},
    {rom_fill_cells, &Machine::fill_cells, cost_fill_cells},
    {rom_key_down, &Machine::key_down, cost_key_down},
    {rom_key_char, &Machine::key_char, cost_key_char},
    {rom_key_wait, &Machine::key_wait, cost_key_wait},
};

// Returns false when the run has to stop here, with `stop` saying why.
bool Machine::stand_in(std::uint16_t address, RunResult& stop) {
    for (const StandIn& row : stand_ins) {
        if (row.address != address) continue;
        if (!(this->*row.work)()) {  // only the wait for a key can refuse
            stop.reason = StopReason::key_wait;
            return false;
        }
        return_from_stand_in(row.cost);
        return true;
    }
    stop.reason = StopReason::unknown_rom_entry;
    return false;
}

// The keyboard entries may change what their callers save; they do, so that a caller that forgets
// shows up here rather than on the target.
void Machine::clobber_for_keys() {
    set(Reg::BC, 0);
    set(Reg::DE, 0);
    set(Reg::HL, 0);
}

// HL to a byte holding the model code: the CommonModule's table where it is in place, else the
// machine's own cell.
bool Machine::model_query() {
    const std::uint8_t model = config_.model;
    const auto in_table = static_cast<std::uint16_t>(model_codes + model);
    ram_[model_cell] = model;
    set(Reg::HL, model <= 2 && read(in_table) == model ? in_table : model_cell);
    return true;
}

bool Machine::key_down() {
    const auto key = keys_.key_down(now_);
    const std::uint8_t c = static_cast<std::uint8_t>(get(Reg::C));
    set(Reg::AF, key ? static_cast<std::uint16_t>((*key << 8) | 0x01) : 0x0000);
    clobber_for_keys();
    set(Reg::C, c);  // the one register that must survive
    return true;
}

bool Machine::key_char() {
    const std::uint8_t c = key_character(static_cast<std::uint8_t>(get(Reg::A)));
    set(Reg::AF, static_cast<std::uint16_t>(c << 8));
    clobber_for_keys();
    return true;
}

// Time moves on to the next press; without one the run stops.
bool Machine::key_wait() {
    const auto press = keys_.take_press();
    if (!press) return false;
    now_ = std::max(now_, press->at);
    set(Reg::AF, static_cast<std::uint16_t>(press->code << 8));
    clobber_for_keys();
    return true;
}

// Character A into B cells from row D, column E on, 24 cells to a row; only rows 0 and 1 are on
// the display.
bool Machine::fill_cells() {
    static const auto font = make_font();
    const std::uint8_t code = static_cast<std::uint8_t>(get(Reg::A));
    const int count = get(Reg::B);
    int cell = get(Reg::D) * 24 + get(Reg::E);
    for (int k = 0; k < count; ++k, ++cell) {
        if (cell >= 48) continue;
        for (int j = 0; j < 5; ++j) display_.put_column(5 * cell + j, font[5 * code + j]);
    }
    set(Reg::AF, 0x0000);
    set(Reg::BC, 0x0000);
    set(Reg::DE, static_cast<std::uint16_t>(((cell / 24) << 8) | (cell % 24)));
    set(Reg::HL, 0x0000);
    return true;
}

const char* describe(StopReason reason) {
    switch (reason) {
        case StopReason::returned:
            return "returned";
        case StopReason::tstate_limit:
            return "T-state limit";
        case StopReason::halt:
            return "HALT";
        case StopReason::rom_window_exec:
            return "execution in the ROM window";
        case StopReason::unknown_rom_entry:
            return "unknown ROM entry";
        case StopReason::key_wait:
            return "waiting for a key";
    }
    return "?";
}

}  // namespace tobz::sim
