// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/machine.h"

#include <algorithm>
#include <utility>

#include "sim/font.h"
#include "sim/hex.h"
#include "sim/z80/core.h"
#include "target/memory_map.h"

namespace tobz::sim {

namespace {

using target::model_codes;  // the CommonModule's 00 01 02
using target::rom_fill_cells;
using target::rom_key_char;
using target::rom_key_down;
using target::rom_key_wait;
using target::rom_model_query;
using target::rom_window;
constexpr std::uint16_t system_byte_address = target::system_byte;

bool port_of_machine(std::uint8_t model, std::uint8_t port) {
    switch (port) {
        case target::port_key_lines:
        case target::port_key_select:
        case target::port_key_extra:
        case target::port_speaker:
        case target::port_rom_bank:
        case target::port_break:
            return true;
        case target::port_power:
            return model == target::model_with_power_port;
        default:
            return false;  // the display's ports are the Display's to claim
    }
}

int font_bank_of(const MachineConfig& config) {
    const int home =
        config.model == target::model_split ? target::font_bank_model0 : target::font_bank_others;
    switch (config.font) {
        case FontPlacement::model_default:
            return home;
        case FontPlacement::other_bank:
            return home == target::font_bank_model0 ? target::font_bank_others
                                                    : target::font_bank_model0;
        case FontPlacement::none:
            return -1;
    }
    return -1;
}

}  // namespace

// The bus of the machine's own core: RAM and the ROM window read inline, the system byte and the
// ports through the machine, each with the T-state of its access.
struct Machine::Bus {
    Machine& m;
    std::uint8_t fetch(std::uint16_t address) const { return read(address); }
    std::uint8_t read(std::uint16_t address) const {
        return address < rom_window ? m.ram_[address] : m.window_[address - rom_window];
    }
    void write(std::uint16_t address, std::uint8_t value, std::uint64_t t) {
        if (address >= rom_window) return;
        m.ram_[address] = value;
        if (address == system_byte_address) m.system_byte_.push_back({t, value});
    }
    std::uint8_t in(std::uint16_t port, std::uint64_t t) {
        return m.on_port_read(static_cast<std::uint8_t>(port), t);
    }
    void out(std::uint16_t port, std::uint8_t value, std::uint64_t t) {
        m.on_port_write(static_cast<std::uint8_t>(port), value, t);
    }
    bool stop_before(std::uint16_t pc) { return m.stop_before(pc); }
};

namespace {

class OwnCpu final : public Cpu {
  public:
    explicit OwnCpu(Machine::Bus bus) : bus_(bus) {}
    z80::State state() const override { return core_.state(); }
    void set_state(const z80::State& s) override { core_.set_state(s); }
    std::uint64_t tstates() const override { return core_.tstates(); }
    void set_tstates(std::uint64_t t) override { core_.set_tstates(t); }
    z80::Exit run(std::uint64_t end) override { return core_.run(bus_, end); }

  private:
    z80::Core<Machine::Bus> core_;
    Machine::Bus bus_;
};

}  // namespace

Machine::Machine(MachineConfig config) : config_(config), display_(config.model) {
    build_roms();
    absent_bank_.fill(0xFF);
    window_ = absent_bank_.data();
    select_bank(0);
    for (int page = rom_entry_area >> 8; page < 256; ++page) m1_flags_[page] = page_trap;
    cpu_ = config_.cpu ? config_.cpu(*this) : std::make_unique<OwnCpu>(Bus{*this});
    z80::State power_on;  // the same on every CPU
    power_on.sp = default_stack_top;
    cpu_->set_state(power_on);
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
    std::copy(font.begin(), font.end(), roms_[font_bank].begin() + (font_glyphs - rom_window));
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

std::uint16_t& pair_of(z80::State& s, Reg r) {
    switch (r) {
        case Reg::A:
        case Reg::F:
        case Reg::AF:
            return s.af;
        case Reg::B:
        case Reg::C:
        case Reg::BC:
            return s.bc;
        case Reg::D:
        case Reg::E:
        case Reg::DE:
            return s.de;
        case Reg::H:
        case Reg::L:
        case Reg::HL:
            return s.hl;
        case Reg::IX:
            return s.ix;
        case Reg::IY:
            return s.iy;
        case Reg::SP:
            return s.sp;
        case Reg::PC:
            return s.pc;
        case Reg::AF_:
            return s.af_;
        case Reg::BC_:
            return s.bc_;
        case Reg::DE_:
            return s.de_;
        case Reg::HL_:
            return s.hl_;
    }
    return s.af;
}

// 0 whole pair, 1 high byte, 2 low byte
int part_of(Reg r) {
    switch (r) {
        case Reg::A:
        case Reg::B:
        case Reg::D:
        case Reg::H:
            return 1;
        case Reg::F:
        case Reg::C:
        case Reg::E:
        case Reg::L:
            return 2;
        default:
            return 0;
    }
}

}  // namespace

std::uint16_t Machine::get(Reg r) const {
    z80::State s = cpu_->state();
    const std::uint16_t v = pair_of(s, r);
    const int part = part_of(r);
    if (part == 1) return v >> 8;
    if (part == 2) return v & 0xFF;
    return v;
}

void Machine::set(Reg r, std::uint16_t value) {
    z80::State s = cpu_->state();
    std::uint16_t& v = pair_of(s, r);
    const int part = part_of(r);
    if (part == 0) v = value;
    if (part == 1) v = static_cast<std::uint16_t>((v & 0x00FF) | ((value & 0xFF) << 8));
    if (part == 2) v = static_cast<std::uint16_t>((v & 0xFF00) | (value & 0xFF));
    cpu_->set_state(s);
}

bool Machine::interrupts_enabled() const {
    return cpu_->state().iff1;
}

// The CPU asks stop_before() before every instruction: a page flag sends it to flagged(), which
// stops it in a trapped page and remembers the watched ones. Pages without a flag lie below the
// ROM window, so their instructions run straight away.
void Machine::on_mem_write(std::uint16_t address, std::uint8_t value, std::uint64_t t) {
    Bus{*this}.write(address, value, t);
}

void Machine::trace_port(std::uint8_t port, std::uint8_t value, bool write, bool stray,
                         std::uint64_t t) {
    if (stray && !stray_count_++) first_stray_ = PortEvent{t, port, value, write};
    if (config_.port_trace == PortTrace::all ||
        (stray && config_.port_trace == PortTrace::stray_only))
        ports_.push_back({t, port, value, write});
}

std::uint8_t Machine::on_port_read(std::uint8_t port, std::uint64_t t) {
    std::uint8_t value = 0xFF;
    bool known = true;
    switch (port) {
        case target::port_key_lines:
        case target::port_key_extra:
            value = keys_.matrix(port, key_line_, t);
            break;
        case target::port_rom_bank:
            value = bank_;
            break;
        case target::port_break:
            value = keys_.break_set(t) ? 0x80 : 0x00;
            break;
        default:
            known = port_of_machine(config_.model, port) || display_.in(port, t, value);
            if (!known) value = 0xFF;
    }
    trace_port(port, value, false, !known, t);
    return value;
}

void Machine::on_port_write(std::uint8_t port, std::uint8_t value, std::uint64_t t) {
    bool known = true;
    switch (port) {
        case target::port_key_select:
            key_line_ = value;
            break;
        case target::port_speaker: {
            const bool high = (value & 0x80) != 0;
            if (high != speaker_high_ && config_.record_speaker) speaker_.push_back({t, high});
            speaker_high_ = high;
            break;
        }
        case target::port_rom_bank:
            select_bank(value);
            break;
        default:
            if (port == target::port_power && config_.model == target::model_with_power_port)
                port67_ = value;
            else
                known = display_.out(port, value, t);
    }
    trace_port(port, value, true, !known, t);
}

std::vector<SpeakerEdge> Machine::take_speaker_edges() {
    return std::exchange(speaker_, {});
}

std::uint8_t Machine::display_column(int logical_column) const {
    return display_raw(logical_column) & 0x7F;
}

std::uint8_t Machine::display_raw(int logical_column) const {
    if (logical_column < 0 || logical_column >= target::logical_columns) return 0;
    return display_.column_byte(logical_column);
}

std::array<std::uint8_t, target::logical_columns> Machine::screen() const {
    std::array<std::uint8_t, target::logical_columns> columns{};
    for (int i = 0; i < target::logical_columns; ++i) columns[i] = display_column(i);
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
    z80::State st = cpu_->state();
    st.iff1 = st.iff2 = true;
    cpu_->set_state(st);
    return call(target::load_address, tstate_limit);
}

// Nothing on this machine wakes a HALT; leaving it lets a machine that stopped there be called
// again.
void Machine::leave_halt() {
    z80::State st = cpu_->state();
    if (!st.halted) return;
    st.halted = false;
    cpu_->set_state(st);
}

RunResult Machine::call(std::uint16_t address, std::uint64_t tstate_limit) {
    leave_halt();
    auto sp = static_cast<std::uint16_t>(get(Reg::SP) - 2);
    write(sp, sentinel_address & 0xFF);
    write(static_cast<std::uint16_t>(sp + 1), sentinel_address >> 8);
    set(Reg::SP, sp);
    set(Reg::PC, address);
    return run_until(tstate_limit);
}

// The body of call without its push: live mode cuts one run into slices and continues each from
// where the last one stopped. After a key_wait stop PC is still at 0xBCFD, so resuming tries the
// wait again with the presses added since. A machine stopped on HALT stays there: that is a
// fault, and the run is over.
RunResult Machine::resume(std::uint64_t tstate_limit) {
    return run_until(tstate_limit);
}

RunResult Machine::run_until(std::uint64_t tstate_limit) {
    const std::uint64_t start = now_;
    const std::uint64_t end = tstate_limit > forever - start ? forever : start + tstate_limit;
    for (;;) {
        const z80::Exit exit = observer_ ? run_observed(end) : run_cpu(end);
        if (exit == z80::Exit::budget)
            return {StopReason::tstate_limit, now_ - start, get(Reg::PC)};
        RunResult stop{StopReason::returned, 0, get(Reg::PC)};
        if (handle_exit(exit, stop)) continue;
        stop.tstates = now_ - start;
        return stop;
    }
}

// The hot loop is the CPU's own; the machine's clock follows it across the run.
z80::Exit Machine::run_cpu(std::uint64_t end) {
    cpu_->set_tstates(now_);
    const z80::Exit exit = cpu_->run(end);
    now_ = cpu_->tstates();
    return exit;
}

z80::Exit Machine::run_observed(std::uint64_t end) {
    while (now_ < end) {
        observer_->step(get(Reg::PC), now_);
        const z80::Exit exit = run_cpu(now_ + 1);  // one instruction
        if (exit != z80::Exit::budget) return exit;
    }
    return z80::Exit::budget;
}

// Returns true when the run goes on; otherwise `stop` says why it ends. The CPU stopped before
// the instruction at stop.pc, or on a HALT there.
bool Machine::handle_exit(z80::Exit exit, RunResult& stop) {
    const std::uint16_t pc = stop.pc;
    if (exit == z80::Exit::halt) {
        stop.reason = StopReason::halt;
        return false;
    }
    if (pc == sentinel_address) {
        stop.reason = StopReason::returned;
        return false;
    }
    if (pc >= rom_window) {
        stop.reason = StopReason::rom_window_exec;
        return false;
    }
    return stand_in(pc, stop);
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
    set(Reg::HL, model < target::known_models && read(in_table) == model ? in_table : model_cell);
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
    constexpr int width = target::cell_columns;
    int cell = get(Reg::D) * target::cells_per_line + get(Reg::E);
    for (int k = 0; k < count; ++k, ++cell) {
        if (cell >= target::display_cells) continue;
        for (int j = 0; j < width; ++j)
            display_.put_column(width * cell + j, font[width * code + j]);
    }
    set(Reg::AF, 0x0000);
    set(Reg::BC, 0x0000);
    set(Reg::DE, static_cast<std::uint16_t>(((cell / target::cells_per_line) << 8) |
                                            (cell % target::cells_per_line)));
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
