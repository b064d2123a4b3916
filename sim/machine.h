// SPDX-License-Identifier: GPL-2.0-or-later
// The target machine around its Z80 (sim/z80/, or any CPU behind sim/cpu.h): 48 KiB of RAM, a
// banked ROM window at 0xC000 holding our font, stand-ins for the five ROM entry points, the
// display controllers, keyboard, break bit and speaker. All state belongs to one Machine, so tests
// may run many side by side.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/cpu.h"
#include "sim/display.h"
#include "sim/keys.h"

namespace tobz::sim {

enum class Reg { A, F, B, C, D, E, H, L, AF, BC, DE, HL, IX, IY, SP, PC, AF_, BC_, DE_, HL_ };
enum class FontPlacement { model_default, other_bank, none };  // model 0: bank 1, others: bank 4
enum class PortTrace { all, stray_only, off };

struct MachineConfig {
    std::uint8_t model = 0;
    FontPlacement font = FontPlacement::model_default;
    PortTrace port_trace = PortTrace::all;  // stray ports (no model uses them) are always traced
    bool record_speaker = true;
    CpuFactory cpu = nullptr;  // nullptr: the machine's own core; tests and the bench pass z80ex
};

enum class StopReason {
    returned,           // the code returned to the sentinel return address
    tstate_limit,       // the budget ran out
    halt,               // HALT, which nothing on this machine wakes
    rom_window_exec,    // an instruction fetched from 0xC000-0xFFFF
    unknown_rom_entry,  // execution reached the ROM entry area 0xB000-0xBFFF outside a stand-in
    key_wait,           // ROM 0xBCFD waits for a key and the script has no press left
};
struct RunResult {
    StopReason reason;
    std::uint64_t tstates;  // spent by this call
    std::uint16_t pc;       // where it stopped (the fault address for a fault)
};
struct PortEvent {
    std::uint64_t tstate;
    std::uint8_t port;
    std::uint8_t value;
    bool write;
};
struct SpeakerEdge {
    std::uint64_t tstate;
    bool high;
};
struct SystemByteWrite {
    std::uint64_t tstate;
    std::uint8_t value;
};

// Addresses of this machine that the runtime does not know but tests and tools may.
inline constexpr std::uint16_t sentinel_address = 0xBFFF;   // return address pushed by call()
inline constexpr std::uint16_t default_stack_top = 0xB000;  // SP at power-on and run_program
inline constexpr std::uint16_t model_cell = 0xBF00;         // 0xBFD0 points here for models > 2
inline constexpr std::uint16_t rom_entry_area = 0xB000;     // 0xB000-0xBFFF: the ROM's entries
inline constexpr int rom_banks = 8;
inline constexpr std::uint16_t font_glyphs = target::rom_window;  // glyph of code c at 0xC000 + 5c

// Fixed cost of each ROM stand-in, from reaching the entry to being back at the caller.
inline constexpr std::uint64_t cost_model_query = 60;   // 0xBFD0
inline constexpr std::uint64_t cost_fill_cells = 5000;  // 0xBFEE
inline constexpr std::uint64_t cost_key_down = 200;     // 0xBE53
inline constexpr std::uint64_t cost_key_char = 100;     // 0xBE56
inline constexpr std::uint64_t cost_key_wait = 300;     // 0xBCFD, after the wait for the press

struct HexImage;

class Machine {
  public:
    explicit Machine(MachineConfig config = {});
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    void load(std::uint16_t address, std::span<const std::uint8_t> bytes);  // into RAM
    void load(const HexImage& image);
    std::uint8_t read(std::uint16_t address) const;  // CPU view (ROM window shows the current bank)
    void write(std::uint16_t address, std::uint8_t value);  // RAM below 0xC000
    std::uint16_t get(Reg r) const;
    void set(Reg r, std::uint16_t value);
    bool interrupts_enabled() const;

    // Pushes the sentinel return address, jumps to address, runs until it returns there; the
    // limit is the number of T-states this call may spend.
    RunResult call(std::uint16_t address, std::uint64_t tstate_limit = 100'000'000);
    // Goes on from the current state, pushing nothing: a run cut by its limit continues where it
    // stopped; a machine that stopped on HALT stays there. Live mode cuts one run into slices
    // this way; start such a run with call(address, 0) (or run_program(0)), which sets it up and
    // spends nothing.
    RunResult resume(std::uint64_t tstate_limit = 100'000'000);
    // Calls 0x0100 with a fresh stack (SP = default_stack_top), as the system does.
    RunResult run_program(std::uint64_t tstate_limit = 2'000'000'000);
    std::uint64_t tstates() const { return now_; }

    const MachineConfig& config() const { return config_; }
    const std::vector<PortEvent>& port_trace() const { return ports_; }
    void clear_port_trace() { ports_.clear(); }
    std::uint64_t stray_port_accesses() const { return stray_count_; }
    std::optional<PortEvent> first_stray_port() const { return first_stray_; }

    std::uint8_t display_column(int logical_column) const;  // 0..239, the visible byte (bits 0-6)
    std::uint8_t display_raw(int logical_column) const;     // as the controller holds it
    std::array<std::uint8_t, target::logical_columns> screen()
        const;  // display_column of every column
    std::string screen_art() const;
    const Display& display() const { return display_; }

    KeyScript& keys() { return keys_; }
    const std::vector<SpeakerEdge>& speaker_edges() const { return speaker_; }
    // Hands over the edges recorded so far and forgets them, so a long live run keeps none.
    std::vector<SpeakerEdge> take_speaker_edges();
    const std::vector<SystemByteWrite>& system_byte_writes() const { return system_byte_; }
    std::uint8_t rom_bank() const { return bank_; }
    std::uint8_t port67() const { return port67_; }
    std::span<const std::uint8_t> rom(int bank) const;

    // Called before every instruction when set; for profilers and tracers, which then accept the
    // slower loop.
    struct Observer {
        virtual ~Observer() = default;
        virtual void step(std::uint16_t pc, std::uint64_t tstates) = 0;
    };
    void set_observer(Observer* observer) { observer_ = observer; }
    // Remembers the last instruction fetched in [low, high): cheap enough to stay on, it tells
    // which line of user code was running when the run ended.
    void watch_range(std::uint16_t low, std::uint16_t high);
    std::optional<std::uint16_t> last_watched_fetch() const;

    // What the CPU reaches, with the T-state of each access; public so that any CPU behind the
    // Cpu interface can. Memory reads are read() above.
    void on_mem_write(std::uint16_t address, std::uint8_t value, std::uint64_t tstate);
    std::uint8_t on_port_read(std::uint8_t port, std::uint64_t tstate);
    void on_port_write(std::uint8_t port, std::uint8_t value, std::uint64_t tstate);
    // Asked before every instruction: true stops the run there (the ROM stand-ins, the sentinel,
    // the ROM window); it also remembers the watched fetch.
    bool stop_before(std::uint16_t pc) { return m1_flags_[pc >> 8] && flagged(pc); }
    Cpu& cpu() { return *cpu_; }
    struct Bus;  // what the machine's own core reaches memory and ports through (machine.cpp)

  private:
    void trace_port(std::uint8_t port, std::uint8_t value, bool write, bool stray,
                    std::uint64_t tstate);
    void select_bank(std::uint8_t bank);
    void leave_halt();
    RunResult run_until(std::uint64_t tstate_limit);
    z80::Exit run_cpu(std::uint64_t end);
    z80::Exit run_observed(std::uint64_t end);
    bool handle_exit(z80::Exit exit, RunResult& stop);
    bool stand_in(std::uint16_t address, RunResult& stop);
    void return_from_stand_in(std::uint64_t cost);
    struct StandIn;
    static const StandIn stand_ins[];
    void clobber_for_keys();
    bool model_query();
    bool fill_cells();
    bool key_down();
    bool key_char();
    bool key_wait();
    void build_roms();

    MachineConfig config_;
    std::unique_ptr<Cpu> cpu_;
    std::array<std::uint8_t, 0x10000> ram_{};
    std::vector<std::array<std::uint8_t, target::rom_bank_size>> roms_;
    std::array<std::uint8_t, target::rom_bank_size> absent_bank_{};
    const std::uint8_t* window_;
    // Per page: what an opcode fetch there has to do besides reading.
    static constexpr std::uint8_t page_trap = 1;   // stand-in, sentinel or fault
    static constexpr std::uint8_t page_watch = 2;  // inside the watched range
    std::array<std::uint8_t, 256> m1_flags_{};
    bool flagged(std::uint16_t pc) {
        if (m1_flags_[pc >> 8] & page_trap) return true;
        if (static_cast<std::uint16_t>(pc - watch_low_) < watch_length_) last_watched_ = pc;
        return false;
    }
    std::uint8_t bank_ = 0;
    std::uint64_t now_ = 0;
    std::uint16_t watch_low_ = 0;
    std::uint16_t watch_length_ = 0;
    std::optional<std::uint16_t> last_watched_;
    Display display_;
    KeyScript keys_;
    std::uint8_t key_line_ = 0;
    std::uint8_t port67_ = 0;
    bool speaker_high_ = false;
    std::vector<PortEvent> ports_;
    std::uint64_t stray_count_ = 0;
    std::optional<PortEvent> first_stray_;
    std::vector<SpeakerEdge> speaker_;
    std::vector<SystemByteWrite> system_byte_;
    Observer* observer_ = nullptr;
};

const char* describe(StopReason reason);

}  // namespace tobz::sim
