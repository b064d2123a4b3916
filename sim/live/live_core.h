// SPDX-License-Identifier: GPL-2.0-or-later
// The run of a program as a person plays it: cut into slices of target time, with keys pressed
// and released at the moment between slices, the speaker's edges handed on as they come, and the
// program's wait for a key (ROM 0xBCFD) a state that the front end answers rather than a spin.
// Every face (terminal, window) drives one LiveCore; the Pacer keeps it to real time. Neither
// knows anything of screens or sound devices.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/machine.h"

namespace tobz::sim {
struct HexImage;
}

namespace tobz::sim::live {

enum class LiveState {
    running,          // the next slice goes on
    waiting_for_key,  // ROM 0xBCFD has no press: only a press lets it go on
    ended,            // returned, a fault, or the limit: result() says which
};

class LiveCore {
  public:
    // Sets the program up to start at 0x0100 with a fresh stack, as run_program does. The machine
    // is the caller's (image loaded, keys as it likes); limit is the run's total T-states.
    LiveCore(Machine& machine, std::uint64_t limit = forever);

    // Runs until the machine's clock reaches `until` (it may pass it by part of an instruction),
    // the program waits for a key, or the run ends. A waiting program tries the wait again.
    LiveState run_until(std::uint64_t until);
    LiveState state() const { return state_; }
    // How the whole run ended, as Machine::run_program would report it; valid once ended.
    const RunResult& result() const { return result_; }
    std::uint64_t elapsed() const { return machine_.tstates() - start_; }
    std::uint64_t now() const { return machine_.tstates(); }

    // Input at the current moment: the machine's clock, or `at` when it is later (a waiting
    // program sits at the moment it began to wait while real time goes on).
    void press(std::uint8_t code, std::uint64_t at, std::uint64_t hold = forever);
    void release(std::uint8_t code, std::uint64_t at);
    void press_matrix(std::uint8_t port, std::uint8_t line, std::uint8_t bits, std::uint64_t at);
    void release_matrix(std::uint8_t port, std::uint8_t line, std::uint8_t bits, std::uint64_t at);
    void press_break(std::uint64_t at);

    // The reset key: RAM cleared, the image loaded again, keys and break let go, and the program
    // started afresh at 0x0100; the clock goes on. The limit counts from here.
    void restart(const HexImage& image);

    // The speaker edges since the last call, in time order; the machine forgets them unless
    // keep_speaker_edges asked it not to (a WAV file of the whole run is wanted).
    std::vector<SpeakerEdge> take_speaker_edges();
    void keep_speaker_edges() { keep_edges_ = true; }
    Machine& machine() { return machine_; }

  private:
    std::uint64_t moment(std::uint64_t at) const;
    Machine& machine_;
    std::uint64_t start_;
    std::uint64_t end_;
    LiveState state_ = LiveState::running;
    bool keep_edges_ = false;
    std::size_t edges_taken_ = 0;
    RunResult result_{StopReason::tstate_limit, 0, 0};
};

// Target time from wall time: T-states = base + (wall - wall_base) × clock × speed. A speed of 0
// means as fast as the host goes (no sleeping). Wall times are in nanoseconds.
class Pacer {
  public:
    Pacer(std::uint64_t clock_hz, double speed) : clock_(clock_hz), speed_(speed) {}
    bool paced() const { return speed_ > 0; }
    void rebase(std::int64_t wall_ns, std::uint64_t tstates);
    std::uint64_t target_at(std::int64_t wall_ns) const;
    // The wall time at which the machine's time t is due.
    std::int64_t wall_for(std::uint64_t tstates) const;
    double speed() const { return speed_; }
    std::uint64_t clock() const { return clock_; }

  private:
    std::uint64_t clock_;
    double speed_;
    std::int64_t wall_base_ = 0;
    std::uint64_t t_base_ = 0;
};

}  // namespace tobz::sim::live
