// SPDX-License-Identifier: GPL-2.0-or-later
// What a run leaves behind besides its last picture: the display as timed frames (for --gif) and
// the keys of a live session as a key script (for --record-keys).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/live/face.h"

namespace tobz::sim::live {

// The display over a run: a frame whenever it changed; a frame shown for less than 20 ms of
// target time gives way to the one after it.
class FrameLog {
  public:
    explicit FrameLog(std::uint64_t clock_hz, std::uint64_t start = 0)
        : clock_(clock_hz), start_(start) {}
    void see(const Screen& screen, std::uint64_t tstate);
    struct Frame {
        Screen screen;
        int delay_cs;
    };
    // Delays in whole centiseconds, the rounding carried from frame to frame, so that they add up
    // to the run's length rounded to a centisecond.
    std::vector<Frame> finish(std::uint64_t end) const;
    std::uint64_t merge_tstates() const { return clock_ / 50; }

  private:
    struct Seen {
        Screen screen;
        std::uint64_t at;
    };
    std::uint64_t clock_;
    std::uint64_t start_;
    std::vector<Seen> seen_;
};

// Writes the frames through a GifWriter; false when the file cannot be written.
bool write_frames(GifWriter& gif, const std::vector<FrameLog::Frame>& frames);

// The keys of a session, written down as a key script in T-states.
class KeyLog {
  public:
    void press(std::uint8_t code, std::uint64_t from, std::uint64_t to);  // forever: until release
    void release(std::uint8_t code, std::uint64_t at);
    void press_matrix(const MatrixKey& key, std::uint64_t at);
    void release_matrix(const MatrixKey& key, std::uint64_t at);
    void press_break(std::uint64_t at);
    void reset(
        std::uint64_t at);  // a reset starts the script over; earlier keys are kept as comments
    std::string text(std::uint64_t clock_hz) const;

  private:
    struct Entry {
        bool matrix;
        std::uint8_t code;
        MatrixKey key;
        std::uint64_t from, to;
        bool brk;
    };
    std::vector<Entry> entries_;
    std::uint64_t reset_at_ = 0;
    std::size_t first_ = 0;  // entries before this one belong to a run before a reset
};

}  // namespace tobz::sim::live
