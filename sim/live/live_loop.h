// SPDX-License-Identifier: GPL-2.0-or-later
// The one loop of live mode, for every face: input, a slice of target time, sound, frames, a
// redraw when the display changed (at most about 30 a second), and sleep until real time has
// caught up with the machine.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "sim/live/face.h"
#include "sim/live/live_core.h"
#include "sim/live/recording.h"

namespace tobz::sim {
struct HexImage;
class SourceMap;
}  // namespace tobz::sim

namespace tobz::sim::live {

// How long a press from a terminal is held (terminals report no releases): long enough for an
// INKEY$ loop with WAIT to see it and short enough to steer by single presses.
inline constexpr int default_hold_ms = 150;

struct LoopSetup {
    LoopSetup(LiveCore& c, Face& f, const HexImage& i, Pacer p)
        : core(c), face(f), image(i), pacer(p) {}
    LiveCore& core;
    Face& face;
    const HexImage& image;
    Pacer pacer;
    Sound* sound = nullptr;
    FrameLog* frames = nullptr;
    KeyLog* keys = nullptr;
    const SourceMap* map = nullptr;
    std::uint8_t model = 0;
    std::uint64_t hold_tstates = 0;  // for presses without a release
    std::string screenshot;          // where the screenshot key writes
    std::ostream* err = nullptr;
};

enum class LoopEnd { ended, quit };

LoopEnd run_loop(LoopSetup& setup);

// "speed 1.00  T 1234567  model 0  line 70: K=INKEY$", and the state when it is not running.
std::string status_text(const LoopSetup& setup, bool paused);

}  // namespace tobz::sim::live
