// SPDX-License-Identifier: GPL-2.0-or-later
// What the live loop asks of a face (terminal, window), of a sound output and of the recorders,
// so that the loop is one for all of them and the faces that need SDL or giflib can live in a
// library of their own (sim/live/faces/), handed in by the command's main.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "sim/live/key_map.h"
#include "sim/machine.h"
#include "target/machine.h"

namespace tobz::sim::live {

using Screen = std::array<std::uint8_t, target::logical_columns>;

struct Input {
    enum class Kind { press, release, control };
    Kind kind = Kind::press;
    int code = -1;     // the machine's key code, or -1
    MatrixKey matrix;  // the INT bit held with it, port 0 for none
    Control control = Control::none;
    bool held = false;  // a press whose release will come (a window); else held for a set time
};

class Face {
  public:
    virtual ~Face() = default;
    // Waits at most timeout_ms for input and appends what came.
    virtual void poll(int timeout_ms, std::vector<Input>& inputs) = 0;
    virtual void show(const Screen& screen, const std::string& status) = 0;
    // The program has ended: a window keeps the last picture until a key or its closing; a
    // terminal hands back at once.
    virtual void wait_after_end(const Screen& screen, const std::string& status) = 0;
    // A screenshot of what the face shows, as a PNG.
    virtual bool screenshot(const std::string& path, const Screen& screen) = 0;
};

class Sound {
  public:
    virtual ~Sound() = default;
    // The speaker's edges up to T-state `until`; the sound runs that far.
    virtual void play(const std::vector<SpeakerEdge>& edges, std::uint64_t until) = 0;
    // Let what is queued be heard before the run ends (bounded wait).
    virtual void drain() = 0;
    // How long what is queued now takes to be heard, device buffer included (for the benchmark).
    virtual double latency_ms() const { return 0; }
};

class GifWriter {
  public:
    virtual ~GifWriter() = default;
    // One frame, shown for delay_cs centiseconds.
    virtual bool frame(const Screen& screen, int delay_cs) = 0;
    virtual bool close() = 0;
};

struct SoundConfig {
    std::uint64_t clock_hz;
    std::uint32_t sample_rate;
    int buffer_ms;
};

// The faces and outputs this build has; a null factory means the build lacks it. Factories
// report their own failures on err and return null.
struct Faces {
    std::function<bool()> display_available;
    std::function<std::unique_ptr<Face>(int scale, std::ostream& err)> open_window;
    std::function<std::unique_ptr<Sound>(const SoundConfig&, std::ostream& err)> open_sound;
    std::function<std::unique_ptr<GifWriter>(const std::string& path, int scale)> open_gif;
};

}  // namespace tobz::sim::live
