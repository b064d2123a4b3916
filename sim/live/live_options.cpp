// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/live/live_options.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <type_traits>

#include "fileio/paths.h"
#include "sim/cli.h"
#include "sim/hex.h"
#include "sim/keys.h"
#include "sim/live/live_loop.h"
#include "sim/live/term_face.h"
#include "sim/source_map.h"

namespace tobz::sim::live {

namespace {

// Checks and stores the live-mode options, then runs a loaded program by them. The setters keep
// speed and hold as text, and run_with_options turns them into numbers once the session's clock is
// at hand. It opens the GIF, sound and face before the run, lets run_loop drive a LiveCore, and
// writes the GIF and key script afterwards. A GIF without live mode goes through run_batch_gif
// instead, with no face and no pacing. Along both paths a status of -1 means that nothing has
// failed, and 0 or more is an exit status to report.
std::string refusal(const OptionRow& row, std::string_view value) {
    return std::string(row.name) + " takes " + accepted(row) + ", not '" + std::string(value) + "'";
}

bool set_live(Options& o, const OptionRow& row, std::string_view value, std::string& error) {
    // The comma stores the mode and then returns true, a form the setters below share. A bare
    // --live leaves the choice of face to open_face.
    if (value.empty()) return o.live.mode = LiveOptions::Mode::any, true;
    if (value == "window") return o.live.mode = LiveOptions::Mode::window, true;
    if (value == "term") return o.live.mode = LiveOptions::Mode::term, true;
    return refuse(error, refusal(row, value));
}

bool set_speed(Options& o, const OptionRow& row, std::string_view value, std::string& error) {
    const std::string text(value);
    char* end = nullptr;
    const double f = std::strtod(text.c_str(), &end);
    // `end` must sit on the closing zero, so "2x" is refused although strtod reads 2 from it. NaN
    // fails both comparisons and infinity the upper one.
    if (text == "max" || (end && *end == '\0' && !text.empty() && f >= 0.01 && f <= 1000))
        return o.live.speed = text, true;
    return refuse(error, refusal(row, value));
}

bool set_hold(Options& o, const OptionRow& row, std::string_view value, std::string& error) {
    std::uint64_t t = 0;
    // The default clock serves only to check the value. The text is kept, since the same "150ms"
    // is a different number of T-states at another clock.
    if (parse_time(value, default_clock_hz, t) && t > 0) return o.live.hold = value, true;
    return refuse(error, refusal(row, value));
}

bool set_buffer(Options& o, const OptionRow& row, std::string_view value, std::string& error) {
    std::uint64_t n = 0;
    // The bounds are those of the option's own row, 5 and 2000 for --audio-buffer, so the cast to
    // int cannot overflow.
    if (parse_number(value, n) && n >= row.min && n <= row.max)
        return o.live.audio_buffer_ms = static_cast<int>(n), true;
    return refuse(error, refusal(row, value));
}

bool set_mute(Options& o, const OptionRow&, std::string_view, std::string&) {
    o.live.mute = true;
    return true;
}

// The member is a template argument, so each instance is a plain function that fits a row's `set`.
// Any text is taken, and an empty one later counts as the option not being given.
template <auto member>
bool set_live_text(Options& o, const OptionRow&, std::string_view value, std::string&) {
    o.live.*member = std::string(value);
    return true;
}

template <auto member>
std::string live_default(const Options& o) {
    // The branch has to be chosen at compile time, as std::to_string does not accept a
    // std::string.
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(o.live.*member)>, std::string>)
        return o.live.*member;
    else
        return std::to_string(o.live.*member);
}

constexpr OptionRow rows[] = {
    {.name = "--live",
     .value = "[=MODE]",
     .help = "play in real time: in a window, or without a display in the terminal (MODE window, "
             "term)",
     .set = set_live,
     .choices = "window or term"},
    {.name = "--speed",
     .value = "F",
     .help = "live: target time runs F times real time, or max",
     .set = set_speed,
     .shown_default = live_default<&LiveOptions::speed>,
     .choices = "a factor from 0.01 to 1000 or max"},
    {.name = "--mute", .help = "live: no sound", .set = set_mute},
    {.name = "--hold",
     .value = "T",
     .help = "live in a terminal: how long a key press is held",
     .set = set_hold,
     .shown_default = live_default<&LiveOptions::hold>,
     .choices = "T-states or seconds (150ms)"},
    {.name = "--audio-buffer",
     .value = "MS",
     .help = "live: sound buffered ahead, in milliseconds",
     .set = set_buffer,
     .shown_default = live_default<&LiveOptions::audio_buffer_ms>,
     .min = 5,
     .max = 2000,
     .choices = "milliseconds from 5 to 2000"},
    {.name = "--screenshot",
     .value = "FILE",
     .help = "live: where F12 writes a PNG of what is shown",
     .set = set_live_text<&LiveOptions::screenshot>},
    {.name = "--gif",
     .value = "FILE",
     .help = "write the display over the run as an animated GIF",
     .set = set_live_text<&LiveOptions::gif>},
    {.name = "--record-keys",
     .value = "FILE",
     .help = "live: write the keys pressed as a key script",
     .set = set_live_text<&LiveOptions::record_keys>},
};

}  // namespace

std::span<const OptionRow> option_rows() {
    return rows;
}

// A run with --gif alone keeps its configuration. --mute leaves record_speaker as it was rather
// than clearing it, so recording asked for elsewhere goes on. Of the port traces only stray_only
// is turned off.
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

// Hands the status back so that a caller can report and return, or assign, in one expression.
int fail(Session& s, int status, const std::string& message) {
    s.err << "tobz-sim: " << message << "\n";
    return status;
}

// A null result has two meanings, told apart by status: -1 when no GIF was asked for, 0 or more
// when it could not be opened.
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

// The frames gathered during the run go to the writer only here, so it must be called once the run
// is over, with the clock's last value as `end`.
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
    // The caller has checked that a GIF name was given, so null can only mean a failure, with
    // status set.
    if (!gif) return LiveEnd{{}, status};
    const std::uint64_t start = s.machine.tstates();
    FrameLog frames(s.clock, start);
    LiveCore core(s.machine, s.limit);
    frames.see(s.machine.screen(), start);
    // A clock of 4,000,000 gives slices of 20,000 T-states. The minimum of 1 matters for a clock
    // below 200, where a slice of 0 would not ask the core to move on.
    const std::uint64_t slice = std::max<std::uint64_t>(1, s.clock / 200);
    // A wait for a key leaves the loop just as an end does, since there is no face here to press
    // one.
    while (core.run_until(core.now() + slice) == LiveState::running)
        frames.see(s.machine.screen(), core.now());
    // The slice that left the loop skipped its body, so its display is taken here.
    frames.see(s.machine.screen(), core.now());
    LiveEnd end{core.result(), finish_gif(gif.get(), frames, core.now(), o, s)};
    return end;
}

std::unique_ptr<Face> open_face(const LiveOptions& o, Session& s, int& status) {
    std::string error;
    const bool display = s.faces.display_available && s.faces.display_available();
    // A window asked for by name is tried even when no display was found; plain --live tries one
    // only with a display.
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
    // Mode::window has returned by now, so open_terminal's own error text is used for --live=term
    // alone.
    if (!face)
        status = fail(s, exit_usage,
                      o.mode == LiveOptions::Mode::any
                          ? "--live needs a display or a terminal, and there is neither here"
                          : error);
    return face;
}

}  // namespace

// An empty result means that neither live mode nor a GIF was asked for, and nothing has been run.
std::optional<LiveEnd> run_with_options(const LiveOptions& o, Session& s) {
    if (o.mode == LiveOptions::Mode::off) {
        if (o.gif.empty()) return std::nullopt;
        return run_batch_gif(o, s);
    }
    int status = -1;
    auto gif = open_gif(o, s, status);
    // Tests status rather than the pointer, as a null gif is normal when none was asked for.
    if (status >= 0) return LiveEnd{{}, status};
    std::uint64_t hold = 0;
    parse_time(o.hold, s.clock, hold);
    std::unique_ptr<Sound> sound;
    // "max" becomes 0, which Pacer takes as unpaced. No sound is opened then, as target time no
    // longer keeps to real time.
    const double speed = o.speed == "max" ? 0 : std::strtod(o.speed.c_str(), nullptr);
    if (!o.mute && s.faces.open_sound && speed > 0)
        sound = s.faces.open_sound({s.clock, s.sample_rate, o.audio_buffer_ms}, s.err);
    auto face = open_face(o, s, status);
    if (!face) return LiveEnd{{}, status};

    const std::uint64_t start = s.machine.tstates();
    FrameLog frames(s.clock, start);
    KeyLog keys;
    // Without a limit given by the user a live session has none, whereas run_batch_gif applies
    // s.limit in either case.
    LiveCore core(s.machine, o.limit_given ? s.limit : forever);
    // Must come before run_loop: each slice with sound takes the edges, and the machine would
    // forget them.
    if (s.wav) core.keep_speaker_edges();
    LoopSetup setup{core, *face, s.image, Pacer(s.clock, speed)};
    setup.sound = sound.get();
    // The log exists either way, but the loop fills it only when there is a GIF to write.
    setup.frames = gif ? &frames : nullptr;
    setup.keys = o.record_keys.empty() ? nullptr : &keys;
    setup.map = s.map;
    setup.model = s.model;
    setup.hold_tstates = hold;
    setup.screenshot =
        o.screenshot.empty() ? fileio::beside(s.image_name, "-shot.png") : o.screenshot;
    setup.err = &s.err;
    const LoopEnd how = run_loop(setup);
    // Only a run that ended by itself holds its last display; a person who quit is not kept
    // waiting.
    if (how == LoopEnd::ended) face->wait_after_end(s.machine.screen(), status_text(setup, false));
    face.reset();  // the terminal is the person's again before anything is printed

    LiveEnd end{core.result(), finish_gif(gif.get(), frames, core.now(), o, s)};
    // Tried even if the GIF failed; if both fail, this status replaces the GIF's.
    if (!o.record_keys.empty() && !write_text(o.record_keys, keys.text(s.clock)))
        end.status = fail(s, exit_bad_input, o.record_keys + ": cannot write the key script");
    if (how == LoopEnd::quit) {
        if (!s.quiet) s.out << s.machine.screen_art();
        s.err << "tobz-sim: " << s.image_name << ": quit at T-state " << core.elapsed() << "\n";
        // A failed write keeps its own status, so exit_quit is reported only when the files asked
        // for caused no error.
        if (end.status < 0) end.status = exit_quit;
    }
    return end;
}

}  // namespace tobz::sim::live
