// SPDX-License-Identifier: GPL-2.0-or-later
// The command's options for live mode and recording, as a group of option rows, and the run they
// ask for: live in a face, or batch with a GIF.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>

#include "sim/live/face.h"
#include "sim/machine.h"
#include "sim/options.h"

namespace tobz::sim {
struct HexImage;
class SourceMap;
}  // namespace tobz::sim

namespace tobz::sim::live {

// The group of option rows for live mode and recording, which the command's table
// (sim/options.cpp) lists after its own.
std::span<const OptionRow> option_rows();

// Live mode hears the speaker as it goes and keeps no port trace, whatever a long session does.
void adjust_config(const LiveOptions& o, MachineConfig& config);

// Everything the command has set up for the run.
struct Session {
    Machine& machine;  // image loaded, key scripts read
    const HexImage& image;
    const SourceMap* map;
    std::string image_name;
    std::uint64_t clock;
    std::uint32_t sample_rate;
    std::uint64_t limit;
    std::uint8_t model;
    int scale;
    bool quiet;
    bool wav;  // the command writes the speaker of the whole run
    std::ostream& out;
    std::ostream& err;
    const Faces& faces;
};

struct LiveEnd {
    RunResult result;
    int status = -1;  // >= 0: the command exits with it at once (quit, an unwritable GIF, ...)
};

// Runs the program as the options ask; nullopt when they ask for nothing, so the command runs
// it as usual.
std::optional<LiveEnd> run_with_options(const LiveOptions& o, Session& s);

}  // namespace tobz::sim::live
