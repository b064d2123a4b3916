// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/live/live_options.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>

#include "sim/cli.h"
#include "sim/hex.h"
#include "sim/keys.h"
#include "sim/live/live_loop.h"
#include "sim/live/term_face.h"
#include "sim/source_map.h"

namespace tobz::sim::live {

namespace {

bool set_live(LiveOptions& o, const std::string& value, std::string& error) {
    if (value.empty()) return o.mode = LiveOptions::Mode::any, true;
    if (value == "window") return o.mode = LiveOptions::Mode::window, true;
    if (value == "term") return o.mode = LiveOptions::Mode::term, true;
    error = "--live takes window or term, not '" + value + "'";
    return false;
}

bool set_speed(LiveOptions& o, const std::string& value, std::string& error) {
    char* end = nullptr;
    const double f = std::strtod(value.c_str(), &end);
    if (value == "max" || (end && *end == '\0' && !value.empty() && f >= 0.01 && f <= 1000))
        return o.speed = value, true;
    error = "--speed takes a factor from 0.01 to 1000 or max, not '" + value + "'";
    return false;
}

bool set_hold(LiveOptions& o, const std::string& value, std::string& error) {
    std::uint64_t t = 0;
    if (parse_time(value, default_clock_hz, t) && t > 0) return o.hold = value, true;
    error = "--hold takes T-states or seconds (150ms), not '" + value + "'";
    return false;
}

bool set_buffer(LiveOptions& o, const std::string& value, std::string& error) {
    std::uint64_t n = 0;
    if (parse_number(value, n) && n >= 5 && n <= 2000)
        return o.audio_buffer_ms = static_cast<int>(n), true;
    error = "--audio-buffer takes milliseconds from 5 to 2000, not '" + value + "'";
    return false;
}

const std::vector<OptionRow> rows = {
    {"--live", "[=MODE]",
     "play in real time: in a window, or without a display in the terminal (MODE window, term)",
     set_live},
    {"--speed", "F", "live: target time runs F times real time (default 1), or max", set_speed},
    {"--mute", nullptr, "live: no sound",
     [](LiveOptions& o, const std::string&, std::string&) { return o.mute = true; }},
    {"--hold", "T", "live in a terminal: how long a key press is held (default 150ms)", set_hold},
    {"--audio-buffer", "MS", "live: sound buffered ahead, in milliseconds (default 40)",
     set_buffer},
    {"--screenshot", "FILE", "live: where F12 writes a PNG of what is shown",
     [](LiveOptions& o, const std::string& v, std::string&) { return o.screenshot = v, true; }},
    {"--gif", "FILE", "write the display over the run as an animated GIF",
     [](LiveOptions& o, const std::string& v, std::string&) { return o.gif = v, true; }},
    {"--record-keys", "FILE", "live: write the keys pressed as a key script",
     [](LiveOptions& o, const std::string& v, std::string&) { return o.record_keys = v, true; }},
};

const OptionRow* find_row(const std::string& name) {
    for (const auto& row : rows)
        if (name == row.name) return &row;
    return nullptr;
}

}  // namespace

const std::vector<OptionRow>& option_rows() {
    return rows;
}

bool take_options(const std::vector<std::string>& args, LiveOptions& o,
                  std::vector<std::string>& rest, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const std::size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        if (name == "--limit") o.limit_given = true;
        const OptionRow* row = arg.starts_with("--") ? find_row(name) : nullptr;
        if (!row) {
            rest.push_back(arg);
            continue;
        }
        std::string value;
        const bool optional = row->value && row->value[0] == '[';
        if (eq != std::string::npos) {
            if (!row->value) return error = name + " takes no value", false;
            value = arg.substr(eq + 1);
            if (optional && value.empty()) return error = name + "= needs a value", false;
        } else if (row->value && !optional) {
            if (i + 1 >= args.size()) return error = name + " needs " + row->value, false;
            value = args[++i];
        }
        if (!row->handler(o, value, error)) return false;
    }
    if (!o.record_keys.empty() && o.mode == LiveOptions::Mode::off)
        return error = "--record-keys needs --live", false;
    return true;
}

std::string help_rows() {
    std::string text;
    for (const auto& row : rows) {
        std::string left =
            std::string("  ") + row.name +
            (row.value ? (row.value[0] == '[' ? "" : " ") + std::string(row.value) : "");
        left.resize(std::max<std::size_t>(left.size() + 1, 24), ' ');
        text += left + row.help + "\n";
    }
    return text;
}

void adjust_config(const LiveOptions& o, MachineConfig& config) {
    if (o.mode == LiveOptions::Mode::off) return;
    if (!o.mute) config.record_speaker = true;
    if (config.port_trace == PortTrace::stray_only) config.port_trace = PortTrace::off;
}

namespace {

bool write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

std::string beside_image(const std::string& image, const char* suffix) {
    const std::size_t slash = image.find_last_of('/');
    const std::size_t dot = image.find_last_of('.');
    const bool ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (ext ? image.substr(0, dot) : image) + suffix;
}

int fail(Session& s, int status, const std::string& message) {
    s.err << "tobz-sim: " << message << "\n";
    return status;
}

std::unique_ptr<GifWriter> open_gif(const LiveOptions& o, Session& s, int& status) {
    status = -1;
    if (o.gif.empty()) return nullptr;
    if (!s.faces.open_gif) {
        status = fail(s, exit_usage, "--gif: this tobz-sim was built without giflib");
        return nullptr;
    }
    auto gif = s.faces.open_gif(o.gif, s.scale);
    if (!gif) status = fail(s, exit_bad_input, o.gif + ": cannot write the GIF");
    return gif;
}

int finish_gif(GifWriter* gif, const FrameLog& frames, std::uint64_t end, const LiveOptions& o,
               Session& s) {
    if (!gif) return -1;
    if (!write_frames(*gif, frames.finish(end)))
        return fail(s, exit_bad_input, o.gif + ": cannot write the GIF");
    return -1;
}

// --gif without --live: the run in slices of 5 ms of target time, a frame whenever the display
// changed; it ends exactly as the run without the GIF.
std::optional<LiveEnd> run_batch_gif(const LiveOptions& o, Session& s) {
    int status = -1;
    auto gif = open_gif(o, s, status);
    if (!gif) return LiveEnd{{}, status};
    const std::uint64_t start = s.machine.tstates();
    FrameLog frames(s.clock, start);
    LiveCore core(s.machine, s.limit);
    frames.see(s.machine.screen(), start);
    const std::uint64_t slice = std::max<std::uint64_t>(1, s.clock / 200);
    while (core.run_until(core.now() + slice) == LiveState::running)
        frames.see(s.machine.screen(), core.now());
    frames.see(s.machine.screen(), core.now());
    LiveEnd end{core.result(), finish_gif(gif.get(), frames, core.now(), o, s)};
    return end;
}

std::unique_ptr<Face> open_face(const LiveOptions& o, Session& s, int& status) {
    std::string error;
    const bool display = s.faces.display_available && s.faces.display_available();
    if (o.mode == LiveOptions::Mode::window || (o.mode == LiveOptions::Mode::any && display)) {
        if (!s.faces.open_window) {
            status = fail(s, exit_usage,
                          "--live=window: this tobz-sim was built without SDL2; try --live=term");
            return nullptr;
        }
        auto face = s.faces.open_window(s.scale, s.err);
        if (face) return face;
        if (o.mode == LiveOptions::Mode::window) {
            status = exit_usage;
            return nullptr;
        }
        // --live with a display that will not open a window: the terminal will do.
    }
    auto face = open_terminal(error);
    if (!face)
        status = fail(s, exit_usage,
                      o.mode == LiveOptions::Mode::any
                          ? "--live needs a display or a terminal, and there is neither here"
                          : error);
    return face;
}

}  // namespace

std::optional<LiveEnd> run_with_options(const LiveOptions& o, Session& s) {
    if (o.mode == LiveOptions::Mode::off) {
        if (o.gif.empty()) return std::nullopt;
        return run_batch_gif(o, s);
    }
    int status = -1;
    auto gif = open_gif(o, s, status);
    if (status >= 0) return LiveEnd{{}, status};
    std::uint64_t hold = 0;
    parse_time(o.hold, s.clock, hold);
    std::unique_ptr<Sound> sound;
    const double speed = o.speed == "max" ? 0 : std::strtod(o.speed.c_str(), nullptr);
    if (!o.mute && s.faces.open_sound && speed > 0)
        sound = s.faces.open_sound({s.clock, s.sample_rate, o.audio_buffer_ms}, s.err);
    auto face = open_face(o, s, status);
    if (!face) return LiveEnd{{}, status};

    const std::uint64_t start = s.machine.tstates();
    FrameLog frames(s.clock, start);
    KeyLog keys;
    LiveCore core(s.machine, o.limit_given ? s.limit : forever);
    if (s.wav) core.keep_speaker_edges();
    LoopSetup setup{core, *face, s.image, Pacer(s.clock, speed)};
    setup.sound = sound.get();
    setup.frames = gif ? &frames : nullptr;
    setup.keys = o.record_keys.empty() ? nullptr : &keys;
    setup.map = s.map;
    setup.model = s.model;
    setup.hold_tstates = hold;
    setup.screenshot =
        o.screenshot.empty() ? beside_image(s.image_name, "-shot.png") : o.screenshot;
    setup.err = &s.err;
    const LoopEnd how = run_loop(setup);
    if (how == LoopEnd::ended) face->wait_after_end(s.machine.screen(), status_text(setup, false));
    face.reset();  // the terminal is the person's again before anything is printed

    LiveEnd end{core.result(), finish_gif(gif.get(), frames, core.now(), o, s)};
    if (!o.record_keys.empty() && !write_text(o.record_keys, keys.text(s.clock)))
        end.status = fail(s, exit_bad_input, o.record_keys + ": cannot write the key script");
    if (how == LoopEnd::quit) {
        if (!s.quiet) s.out << s.machine.screen_art();
        s.err << "tobz-sim: " << s.image_name << ": quit at T-state " << core.elapsed() << "\n";
        if (end.status < 0) end.status = exit_quit;
    }
    return end;
}

}  // namespace tobz::sim::live
