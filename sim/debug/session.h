// SPDX-License-Identifier: GPL-2.0-or-later
// The debugging core that the terminal debugger and the DAP server share: one program on one
// Machine, stopped and started by BASIC line. A step runs to the next stop point: the top of a
// line, a label, or the place a GOSUB comes back to (all from the listing). Breakpoints are break
// addresses of the Machine; watches are compared at each stop point, so a watch stops at the
// first stop point after the change.
//
// Stepping back re-runs the program from a snapshot: the run is deterministic given its key
// script, which keeps the keys pressed while debugging. A snapshot is taken every
// snapshot_interval T-states (2^20 at first, about 0.26 s at 4 MHz); when max_snapshots are held,
// every other one is dropped and the interval doubles, so the memory stays below
// max_snapshots + max_pinned snapshots of about 50 KiB each (under 10 MiB) for a run of any
// length. A change made while stopped (set, key) is kept as a snapshot of its own, and the
// snapshots after it, of a future that no longer happens, are dropped.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/debug/values.h"
#include "sim/gosub_stack.h"
#include "sim/hex.h"
#include "sim/machine.h"
#include "sim/source_map.h"

namespace tobz::sim::debug {

inline constexpr std::uint64_t first_snapshot_interval = 1u << 20;
inline constexpr std::size_t max_snapshots = 128;
inline constexpr std::size_t max_pinned = 64;
// The limit of a run that a person watches and can pause.
inline constexpr std::uint64_t no_limit = ~std::uint64_t{0};
// A continue runs in slices of this many T-states, between which a pause is noticed.
inline constexpr std::uint64_t run_slice = 1'000'000;
// How long a key pressed while stopped is held (0.1 s at 4 MHz).
inline constexpr std::uint64_t key_hold_tstates = 400'000;

struct Breakpoint {
    int id = 0;
    int requested = 0;  // the file line asked for; 0 for a label
    std::string label;  // "#L" for a breakpoint on a label
    int line = 0;       // the line with code it sits on; 0: unverified (no code there or below)
    std::uint16_t address = 0;
    std::optional<state::Assertion> condition;
    std::string condition_text;
    bool verified() const { return line != 0; }
};

struct Watch {
    int id = 0;
    state::Reading reading;
    std::uint16_t value = 0;  // at the last stop point
};

enum class StopKind {
    entry,       // the program's first line, before it runs
    step,        // a step, next, finish or back ended
    breakpoint,  // a breakpoint (its condition held)
    watch,       // a watched value changed
    pause,       // paused from outside
    start,       // back or reverse-continue reached the start of the run
    key_wait,    // the program waits for a key and the script has none: press one
    ended,       // the program returned to the system
    fault,       // a machine fault (stack, HALT, ROM window, unknown ROM entry)
    limit,       // the T-state limit ran out
};

struct Stop {
    Stop() = default;
    Stop(StopKind k, RunResult r = {}, int id = 0, std::string text = {})
        : kind(k), result(r), breakpoint(id), detail(std::move(text)) {}
    StopKind kind = StopKind::step;
    RunResult result{};
    int breakpoint = 0;  // the breakpoint's id
    std::string detail;  // a watch: "A: 3 -> 4"
};

bool finished(StopKind kind);  // ended, fault, limit: nothing runs any more, but back does

class Session {
  public:
    // The map is required: every stop point comes from it.
    Session(MachineConfig config, const HexImage& image, SourceMap map, KeyScript keys,
            std::uint64_t limit);

    Machine& machine() { return machine_; }
    const Machine& machine() const { return machine_; }
    const SourceMap& map() const { return map_; }
    // The line the PC is in; inside a module or a ROM stand-in, the user line that ran last.
    const SourceLine* current_line() const;
    const Stop& last_stop() const { return last_; }

    // Breakpoints. A line without code moves to the next line below with code; past the last
    // one the breakpoint stays unverified. The label form is "#L" (any sigil).
    // Each returns false with a message, adding nothing, when the condition or label is wrong.
    bool break_at_line(int line, std::string_view condition, Breakpoint& added, std::string& error);
    bool break_at_label(std::string_view label, std::string_view condition, Breakpoint& added,
                        std::string& error);
    bool remove_breakpoint(int id);
    void clear_breakpoints();
    const std::vector<Breakpoint>& breakpoints() const { return breakpoints_; }
    bool add_watch(std::string_view text, Watch& added, std::string& error);
    bool remove_watch(int id);
    const std::vector<Watch>& watches() const { return watches_; }

    // Running. start() sets the program up as the system starts it and runs to its first line
    // (stop_on_entry) or on from there as continue does.
    Stop start(bool stop_on_entry);
    Stop cont();
    Stop step();              // one line, into a GOSUB
    Stop next();              // one line, over a GOSUB
    Stop finish();            // until the current subroutine returns
    Stop stepi();             // one Z80 instruction
    Stop back();              // to the stop point before this moment
    Stop reverse_continue();  // to the last breakpoint or watch change before this moment
    // Asked between the slices of a run; true pauses it (the DAP server reads its input there).
    void set_pause_check(std::function<bool()> check) { pause_check_ = std::move(check); }

    // Changes while stopped; each is kept for stepping back.
    bool set(std::string_view assignment, std::string& error);
    void press_key(std::uint8_t code);
    // The keys pressed while debugging, as key-script entries ("key 0x34 1200 +400000").
    const std::vector<std::string>& pressed_keys() const { return pressed_; }

    std::vector<GosubFrame> frames() const { return gosub_frames(machine_, &map_); }
    // What changed since the last call: "A: 3 -> 4", "{5: 0 -> 1", "cursor: 0 -> 5".
    std::vector<std::string> take_changes();

    std::size_t snapshot_count() const { return snapshots_.size(); }
    std::uint64_t snapshot_interval() const { return interval_; }
    std::size_t snapshot_bytes() const;

  private:
    enum class Mode { run, step, next, finish };
    struct Moment {
        Machine::Snapshot state;
        bool pinned = false;  // a change made while stopped: never thinned out
    };
    Stop go(Mode mode);
    Stop finish_stop(Stop stop);
    bool is_stop_point(std::uint16_t pc) const;
    const Breakpoint* hit(std::uint16_t pc) const;
    bool watch_changed(std::string& detail);
    void refresh_watches();
    void install(bool with_stop_points);
    void maybe_snapshot();
    void pin_moment();
    void thin_out();
    std::size_t last_before(std::uint64_t t) const;  // index of the last snapshot earlier than t
    bool add_breakpoint(Breakpoint b, std::string_view condition, Breakpoint& added,
                        std::string& error);
    using Found = std::function<bool(const Machine&)>;
    std::optional<std::uint64_t> scan(std::size_t from, std::uint64_t bound, bool stop_points,
                                      const Found& found);
    void land(std::size_t from, std::uint64_t at, bool stop_points);

    Machine machine_;
    Machine::Snapshot loaded_;  // the image as loaded, before anything ran
    SourceMap map_;
    std::uint64_t limit_;
    std::vector<std::uint16_t> stop_points_;  // sorted
    std::vector<Breakpoint> breakpoints_;
    std::vector<Watch> watches_;
    int next_id_ = 1;
    std::vector<Moment> snapshots_;  // by time
    std::uint64_t interval_ = first_snapshot_interval;
    Stop last_;
    std::function<bool()> pause_check_;
    std::vector<std::uint8_t> seen_;  // the RAM cells take_changes compares
    std::vector<std::string> pressed_;
};

}  // namespace tobz::sim::debug
