// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/live/recording.h"

#include <cstdio>

namespace tobz::sim::live {

namespace {
// The product of T-states and 100 can pass 64 bits on a huge count, so it is formed in 128.
// __extension__ keeps pedantic builds from warning about the type.
__extension__ typedef unsigned __int128 wide;

// Rounds to the nearest centisecond by adding half a clock before dividing: at 4,000,000 Hz,
// 60,000 T-states are 1.5 and give 2. The clock must not be zero.
std::uint64_t centiseconds(std::uint64_t tstates, std::uint64_t clock) {
    return static_cast<std::uint64_t>((static_cast<wide>(tstates) * 100 + clock / 2) / clock);
}
}  // namespace

// The first picture is dated start_, whatever tstate says, so the frames cover the run from its
// beginning. Times must not run backwards, as the differences are unsigned.
void FrameLog::see(const Screen& screen, std::uint64_t tstate) {
    if (seen_.empty()) {
        seen_.push_back({screen, start_});
        return;
    }
    if (seen_.back().screen == screen) return;
    if (seen_.size() > 1 && tstate - seen_.back().at < merge_tstates()) {
        // The entry keeps its old time, so no gap opens in the timeline.
        seen_.back().screen = screen;  // shown too briefly: the newer picture takes its place
        // A, B, A with a brief B would leave two equal neighbours; dropping the last lets the
        // first A run on.
        if (seen_[seen_.size() - 2].screen == screen) seen_.pop_back();
        return;
    }
    seen_.push_back({screen, tstate});
}

// Works on a copy, so the log itself stays as it was. The result is empty if no picture was seen.
std::vector<FrameLog::Frame> FrameLog::finish(std::uint64_t end) const {
    std::vector<Seen> seen = seen_;
    // The last picture, if brief, takes the place of the one before: it is the one to end on.
    if (seen.size() > 1 && end - seen.back().at < merge_tstates()) {
        seen[seen.size() - 2].screen = seen.back().screen;
        seen.pop_back();
    }
    std::vector<Frame> frames;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const std::uint64_t from = seen[i].at - start_;
        const std::uint64_t to = (i + 1 < seen.size() ? seen[i + 1].at : end) - start_;
        // Differences of rounded times keep the sum exact: at 4,000,000 Hz, changes at 0, 100,000
        // and an end at 200,000 give 3 and 2, where rounding each frame alone would give 3 and 3.
        const auto delay = centiseconds(to, clock_) - centiseconds(from, clock_);
        frames.push_back({seen[i].screen, static_cast<int>(delay)});
    }
    return frames;
}

bool write_frames(GifWriter& gif, const std::vector<FrameLog::Frame>& frames) {
    for (const auto& f : frames)
        if (!gif.frame(f.screen, f.delay_cs)) return false;
    return gif.close();
}

void KeyLog::press(std::uint8_t code, std::uint64_t from, std::uint64_t to) {
    entries_.push_back({false, code, {}, from, to, false});
}

// Cuts short each press of the code that is down at that moment; one already over keeps its end.
void KeyLog::release(std::uint8_t code, std::uint64_t at) {
    for (auto& e : entries_)
        if (!e.matrix && !e.brk && e.code == code && e.from <= at && at < e.to) e.to = at;
}

void KeyLog::press_matrix(const MatrixKey& key, std::uint64_t at) {
    entries_.push_back({true, 0, key, at, forever, false});
}

void KeyLog::release_matrix(const MatrixKey& key, std::uint64_t at) {
    for (auto& e : entries_)
        if (e.matrix && e.key.port == key.port && e.key.line == key.line &&
            e.key.bits == key.bits && e.from <= at && at < e.to)
            e.to = at;
}

void KeyLog::press_break(std::uint64_t at) {
    entries_.push_back({false, 0, {}, at, forever, true});
}

// Later keys must not be dated before the reset, because text() subtracts its time from theirs,
// unsigned.
void KeyLog::reset(std::uint64_t at) {
    reset_at_ = at;
    first_ = entries_.size();
}

std::string KeyLog::text(std::uint64_t clock_hz) const {
    std::string out = "# Keys of a tobz-sim --live session, in T-states at " +
                      std::to_string(clock_hz) + " Hz; replay with tobz-sim --keys FILE.\n";
    if (first_)
        out += "# (the session was reset at T-state " + std::to_string(reset_at_) +
               "; only the keys after it are kept, counted from the reset)\n";
    char buf[96];
    for (std::size_t i = first_; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        const unsigned long long from = e.from - reset_at_;
        // The end is written as a length: after a reset at 1,000,000, code 0x41 held from
        // 1,200,000 to 1,500,000 becomes "key 0x41 200000 +300000".
        const std::string to = e.to == forever ? "on" : "+" + std::to_string(e.to - e.from);
        if (e.brk)
            std::snprintf(buf, sizeof buf, "break %llu\n", from);
        else if (e.matrix)
            std::snprintf(buf, sizeof buf, "matrix 0x%02X 0x%02X 0x%02X %llu %s\n", e.key.port,
                          e.key.line, e.key.bits, from, to.c_str());
        else
            std::snprintf(buf, sizeof buf, "key 0x%02X %llu %s\n", e.code, from, to.c_str());
        out += buf;
    }
    return out;
}

}  // namespace tobz::sim::live
