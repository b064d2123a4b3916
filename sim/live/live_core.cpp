// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/live/live_core.h"

#include <algorithm>

#include "sim/hex.h"
#include "target/machine.h"

namespace tobz::sim::live {

// Ended holds are dropped this often (in T-states), so a session of hours keeps a short list.
constexpr std::uint64_t forget_every = 4'000'000;

// The limit counts from the machine's clock at this moment, so a machine whose clock has already
// run on still gets the full limit.
LiveCore::LiveCore(Machine& machine, std::uint64_t limit)
    : machine_(machine), start_(machine.tstates()) {
    // Compared before adding, so the sum cannot pass `forever`. An end_ equal to forever stands
    // for no limit, which restart() relies on.
    end_ = limit > forever - start_ ? forever : start_ + limit;
    machine_.run_program(0);  // pushes the sentinel and points PC at 0x0100; spends nothing
}

LiveState LiveCore::run_until(std::uint64_t until) {
    // An ended run stays ended and spends no more time until restart().
    if (state_ == LiveState::ended) return state_;
    const std::uint64_t now = machine_.tstates();
    const std::uint64_t stop = std::min(until, end_);
    // An `until` already behind the clock gives a budget of 0; the plain unsigned subtraction
    // would wrap to a huge one.
    const RunResult r = machine_.resume(stop > now ? stop - now : 0);
    const std::uint64_t after = machine_.tstates();
    // The divisions number the periods of 4,000,000 T-states: a slice from 3,999,990 to 4,000,020
    // goes from period 0 to 1 and drops the ended holds.
    if (after / forget_every != now / forget_every) machine_.keys().forget_ended(after);
    result_ = {r.reason, after - start_, r.pc};
    if (r.reason == StopReason::key_wait) return state_ = LiveState::waiting_for_key;
    // A spent budget ends the run only at end_; before that it is just the end of the slice.
    if (r.reason != StopReason::tstate_limit || after >= end_) return state_ = LiveState::ended;
    return state_ = LiveState::running;
}

std::vector<SpeakerEdge> LiveCore::take_speaker_edges() {
    if (!keep_edges_) return machine_.take_speaker_edges();
    const auto& all = machine_.speaker_edges();
    // edges_taken_ is the index of the first edge not yet handed on: with 5 taken and 8 recorded,
    // the last 3 are returned.
    std::vector<SpeakerEdge> fresh(all.begin() + static_cast<std::ptrdiff_t>(edges_taken_),
                                   all.end());
    edges_taken_ = all.size();
    return fresh;
}

void LiveCore::restart(const HexImage& image) {
    for (unsigned a = 0; a < target::ram_end; ++a) machine_.write(static_cast<std::uint16_t>(a), 0);
    machine_.load(image);
    machine_.keys().clear();
    // Worked out before start_ moves, as the limit itself is not stored.
    const std::uint64_t limit = end_ == forever ? forever : end_ - start_;
    start_ = machine_.tstates();
    end_ = limit > forever - start_ ? forever : start_ + limit;
    state_ = LiveState::running;
    machine_.run_program(0);
}

std::uint64_t LiveCore::moment(std::uint64_t at) const {
    return std::max(at, machine_.tstates());
}

void LiveCore::press(std::uint8_t code, std::uint64_t at, std::uint64_t hold) {
    const std::uint64_t t = moment(at);
    machine_.keys().hold_key(code, t, hold > forever - t ? forever : t + hold);
}

void LiveCore::release(std::uint8_t code, std::uint64_t at) {
    machine_.keys().release_key(code, moment(at));
}

void LiveCore::press_matrix(std::uint8_t port, std::uint8_t line, std::uint8_t bits,
                            std::uint64_t at) {
    machine_.keys().hold_matrix(port, line, bits, moment(at), forever);
}

void LiveCore::release_matrix(std::uint8_t port, std::uint8_t line, std::uint8_t bits,
                              std::uint64_t at) {
    machine_.keys().release_matrix(port, line, bits, moment(at));
}

void LiveCore::press_break(std::uint64_t at) {
    machine_.keys().set_break(moment(at));
}

void Pacer::rebase(std::int64_t wall_ns, std::uint64_t tstates) {
    wall_base_ = wall_ns;
    t_base_ = tstates;
}

std::uint64_t Pacer::target_at(std::int64_t wall_ns) const {
    if (!paced() || wall_ns <= wall_base_) return t_base_;
    const double seconds = static_cast<double>(wall_ns - wall_base_) * 1e-9;
    // At a clock of 4,000,000 and speed 2, half a second past the base gives t_base_ + 4,000,000.
    return t_base_ + static_cast<std::uint64_t>(seconds * static_cast<double>(clock_) * speed_);
}

std::int64_t Pacer::wall_for(std::uint64_t tstates) const {
    // The unpaced case must leave here, as a speed of 0 would make the divisor below 0.
    if (!paced() || tstates <= t_base_) return wall_base_;
    const double seconds =
        static_cast<double>(tstates - t_base_) / (static_cast<double>(clock_) * speed_);
    return wall_base_ + static_cast<std::int64_t>(seconds * 1e9);
}

}  // namespace tobz::sim::live
