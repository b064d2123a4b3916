// SPDX-License-Identifier: GPL-2.0-or-later
// The command's options for live mode and recording, as rows {name, value, help, handler}, and
// the run they ask for: live in a face, or batch with a GIF. The command (sim/cli.cpp) hands
// over every argument first and keeps only what these rows do not take.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "sim/live/face.h"
#include "sim/machine.h"

namespace tobz::sim {
struct HexImage;
class SourceMap;
}  // namespace tobz::sim

namespace tobz::sim::live {

struct LiveOptions {
    enum class Mode { off, any, window, term };
    Mode mode = Mode::off;
    std::string speed = "1";  // a factor, or max
    bool mute = false;
    std::string gif;
    std::string record_keys;
    std::string hold = "150ms";  // how long a terminal press is held
    std::string screenshot;
    int audio_buffer_ms = 40;
    bool limit_given = false;  // --limit is the command's, but live mode has none without it
};

struct OptionRow {
    const char* name;
    const char* value;  // nullptr: a switch; "[=MODE]": a switch with an optional value
    const char* help;
    bool (*handler)(LiveOptions& o, const std::string& value, std::string& error);
};
const std::vector<OptionRow>& option_rows();

// Takes the rows' options out of args into o, leaving the others in rest, in order; false with
// error on a bad value.
bool take_options(const std::vector<std::string>& args, LiveOptions& o,
                  std::vector<std::string>& rest, std::string& error);
std::string help_rows();  // lines for the command's --help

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
