// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/cli.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>

#include "sim/hex.h"
#include "sim/keys.h"
#include "sim/live/live_options.h"
#include "sim/machine.h"
#include "sim/png.h"
#include "sim/profile.h"
#include "sim/source_map.h"
#include "sim/wav.h"

namespace tobz::sim {

namespace {

struct Options {
    std::string image;
    std::uint8_t model = 0;
    FontPlacement font = FontPlacement::model_default;
    std::uint64_t limit = default_cli_limit;
    std::vector<std::string> key_files;
    std::vector<std::string> key_lines;
    std::optional<std::uint64_t> break_at;
    std::string png;
    int scale = default_png_scale;
    std::string wav;
    std::uint64_t clock = default_clock_hz;
    std::uint32_t sample_rate = default_sample_rate;
    bool summary = false;
    bool profile = false;
    bool quiet = false;
    std::string expect_screen;
    std::string listing;
    bool no_listing = false;
    std::string trace_ports;
    bool help = false;
    struct Seconds {
        std::string name, value;
    };
    std::vector<Seconds> seconds;  // --limit and --break-at given in seconds
};

struct OptionRow {
    const char* name;
    const char* argument;  // nullptr: a switch
    const char* help;
};

constexpr OptionRow option_rows[] = {
    {"--model", "N", "model code that ROM 0xBFD0 reports, 0-255 (default 0)"},
    {"--font", "WHERE", "font bank: default (1 for model 0, else 4), other, none"},
    {"--limit", "T", "stop after T T-states or 1.5s/200ms (default 1000000000); exit status 3"},
    {"--keys", "FILE", "key script (key, char, matrix and break entries)"},
    {"--key", "ENTRY", "one key-script entry, e.g. \"key 0x41 2000000 +500000\""},
    {"--break-at", "T", "port 0x1F bit 7 (break) reads 1 from T (T-states or seconds) on"},
    {"--png", "FILE", "write the final display as a PNG picture"},
    {"--scale", "N", "screen pixels per display pixel in the PNG (default 6)"},
    {"--wav", "FILE", "write the speaker (port 0x18 bit 7) as a WAV file"},
    {"--clock", "HZ", "target clock for the WAV and the summary (default 4000000)"},
    {"--sample-rate", "HZ", "WAV sample rate (default 44100)"},
    {"--summary", nullptr, "print T-states, model, how the run ended and the source line"},
    {"--profile", nullptr, "print the T-states spent in each source line, hottest first"},
    {"--expect-screen", "FILE", "compare the final display with FILE (text art); exit status 5"},
    {"--listing", "FILE", "the listing to read source lines from (default: IMAGE's .asm)"},
    {"--no-listing", nullptr, "do not read a listing"},
    {"--trace-ports", "FILE", "write every port access to FILE"},
    {"--quiet", nullptr, "do not print the display"},
    {"--help", nullptr, "print this help"},
};

bool set_option(Options& o, const std::string& name, const std::string& value, std::string& error) {
    std::uint64_t n = 0;
    auto number = [&](std::uint64_t max) {
        if (parse_number(value, n) && n <= max) return true;
        error = name + " needs a number up to " + std::to_string(max) + ", not '" + value + "'";
        return false;
    };
    if (name == "--model") return number(255) && (o.model = static_cast<std::uint8_t>(n), true);
    // Seconds wait for the clock, which may come later on the line (resolve_seconds).
    if (is_seconds(value) && (name == "--limit" || name == "--break-at"))
        return o.seconds.push_back({name, value}), true;
    if (name == "--limit") return number(~0ull) && (o.limit = n, true);
    if (name == "--break-at") return number(~0ull) && (o.break_at = n, true);
    if (name == "--scale") return number(64) && n >= 1 && (o.scale = static_cast<int>(n), true);
    if (name == "--clock") return number(~0ull) && n > 0 && (o.clock = n, true);
    if (name == "--sample-rate")
        return number(1'000'000) && n > 0 && (o.sample_rate = static_cast<std::uint32_t>(n), true);
    if (name == "--keys") return o.key_files.push_back(value), true;
    if (name == "--key") return o.key_lines.push_back(value), true;
    if (name == "--png") return o.png = value, true;
    if (name == "--wav") return o.wav = value, true;
    if (name == "--expect-screen") return o.expect_screen = value, true;
    if (name == "--listing") return o.listing = value, true;
    if (name == "--trace-ports") return o.trace_ports = value, true;
    if (name == "--font") {
        if (value == "default")
            o.font = FontPlacement::model_default;
        else if (value == "other")
            o.font = FontPlacement::other_bank;
        else if (value == "none")
            o.font = FontPlacement::none;
        else
            return error = "--font takes default, other or none", false;
        return true;
    }
    error = "unknown option " + name;
    return false;
}

bool set_switch(Options& o, const std::string& name) {
    if (name == "--summary") return o.summary = true;
    if (name == "--profile") return o.profile = true;
    if (name == "--quiet") return o.quiet = true;
    if (name == "--no-listing") return o.no_listing = true;
    if (name == "--help") return o.help = true;
    return false;
}

bool resolve_seconds(Options& o, std::string& error) {
    for (const auto& [name, value] : o.seconds) {
        std::uint64_t t = 0;
        if (!parse_time(value, o.clock, t))
            return error = name + " needs T-states or seconds (1.5s, 200ms), not '" + value + "'",
                   false;
        if (name == "--limit") o.limit = t;
        if (name == "--break-at") o.break_at = t;
    }
    return true;
}

const OptionRow* find_option(const std::string& name) {
    for (const auto& row : option_rows)
        if (name == row.name) return &row;
    return nullptr;
}

bool parse_args(const std::vector<std::string>& args, Options& o, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        if (name.size() > 2 && name.substr(0, 2) == "--") {
            const std::size_t eq = name.find('=');
            if (eq != std::string::npos) {
                value = name.substr(eq + 1);
                name = name.substr(0, eq);
            }
            const OptionRow* row = find_option(name);
            if (!row) return error = "unknown option " + name, false;
            if (!row->argument) {
                if (value) return error = name + " takes no value", false;
                set_switch(o, name);
                continue;
            }
            if (!value) {
                if (i + 1 >= args.size()) return error = name + " needs " + row->argument, false;
                value = args[++i];
            }
            if (!set_option(o, name, *value, error)) return false;
            continue;
        }
        if (!name.empty() && name[0] == '-' && name != "-")
            return error = "unknown option " + name, false;
        if (!o.image.empty())
            return error = "only one image, please: " + o.image + " and " + name, false;
        o.image = name;
    }
    if (o.help) return true;
    if (o.image.empty()) return error = "no image given", false;
    return resolve_seconds(o, error);
}

bool read_file(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

std::string beside(const std::string& image, const char* extension) {
    const std::size_t slash = image.find_last_of('/');
    const std::size_t dot = image.find_last_of('.');
    const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (has_ext ? image.substr(0, dot) : image) + extension;
}

std::string hex4(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04X", v & 0xFFFF);
    return buf;
}

// "PATH:N: what" for an error of the form "line N: what", else "PATH: what".
std::string located(const std::string& path, const std::string& error) {
    if (error.rfind("line ", 0) == 0) return path + ":" + error.substr(5);
    return path + ": " + error;
}

// One past the highest byte the image loads.
unsigned image_end(const HexImage& image) {
    unsigned end = 0;
    for (const auto& s : image.segments)
        end = std::max(end, s.address + static_cast<unsigned>(s.bytes.size()));
    return end;
}

std::string how_it_ended(const Machine& m, const RunResult& r) {
    switch (r.reason) {
        case StopReason::returned:
            return "the program returned to the system";
        case StopReason::tstate_limit:
            return "T-state limit reached at " + hex4(r.pc);
        case StopReason::halt:
            return m.interrupts_enabled()
                       ? "HALT at " + hex4(r.pc) +
                             ", waiting for an interrupt this machine never raises"
                       : "HALT with interrupts disabled at " + hex4(r.pc);
        case StopReason::rom_window_exec:
            return "execution inside the ROM window at " + hex4(r.pc);
        case StopReason::unknown_rom_entry:
            return "jump to ROM address " + hex4(r.pc) + ", which has no stand-in";
        case StopReason::key_wait:
            return "ROM 0xBCFD waits for a key and the key script has no press left";
    }
    return "?";
}

int status_of(StopReason reason) {
    switch (reason) {
        case StopReason::returned:
            return exit_ended;
        case StopReason::tstate_limit:
            return exit_limit;
        case StopReason::key_wait:
            return exit_key_wait;
        default:
            return exit_fault;
    }
}

std::string where_in_source(const Machine& m, const SourceMap& map) {
    const auto pc = m.last_watched_fetch();
    if (!pc) return "none (the program stopped before its first line)";
    const SourceLine* line = map.line_at(*pc);
    if (!line) return "after the last line (the closing jump)";
    return std::to_string(line->number) + ": " + line->text;
}

std::string normalise_art(std::string text) {
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::vector<std::string> rows_of(const std::string& text) {
    std::vector<std::string> rows;
    std::istringstream in(text);
    for (std::string row; std::getline(in, row);) rows.push_back(row);
    return rows;
}

struct Run {
    const Options& o;
    std::ostream& out;
    std::ostream& err;
    int fail(int status, const std::string& message) {
        err << "tobz-sim: " << message << "\n";
        return status;
    }
};

bool load_keys(const Options& o, KeyScript& keys, std::string& message) {
    for (const auto& file : o.key_files) {
        std::string text, error;
        if (!read_file(file, text)) return message = file + ": cannot open the key script", false;
        if (!keys.parse(text, error, o.clock)) return message = located(file, error), false;
    }
    for (const auto& line : o.key_lines) {
        std::string error;
        if (!keys.parse(line, error, o.clock))
            return message = "--key '" + line + "': " + error.substr(error.find(':') + 2), false;
    }
    if (o.break_at) keys.set_break(*o.break_at);
    return true;
}

void write_port_trace(const Machine& m, std::ostream& file) {
    char buf[64];
    for (const auto& e : m.port_trace()) {
        std::snprintf(buf, sizeof buf, "%llu %s 0x%02X 0x%02X\n",
                      static_cast<unsigned long long>(e.tstate), e.write ? "out" : "in", e.port,
                      e.value);
        file << buf;
    }
}

}  // namespace

std::string help_text() {
    std::string text =
        "usage: tobz-sim [options] IMAGE.ihx\n"
        "Runs a tobz image on a simulated pocket computer: calls 0x0100 and runs until the "
        "program\n"
        "returns, then prints the display. With IMAGE.asm beside the image, names source "
        "lines.\n\n";
    for (const auto& row : option_rows) {
        std::string left =
            std::string("  ") + row.name + (row.argument ? std::string(" ") + row.argument : "");
        left.resize(std::max<std::size_t>(left.size() + 1, 24), ' ');
        text += left + row.help + "\n";
    }
    text += live::help_rows();
    text +=
        "\nexit status: 0 the program ended, 1 usage, 2 unreadable or malformed input, 3 T-state "
        "limit,\n"
        "4 machine fault, 5 --expect-screen mismatch, 6 waiting for a key the script never "
        "presses,\n"
        "7 quit from live mode\n";
    return text;
}

namespace {

// Reads the listing beside the image (or the one named); a listing that cannot serve is only a
// warning unless the user named it. Returns false with the exit status when the run must not go on.
bool read_listing(const Options& o, const HexImage& image, SourceMap& map, bool& have_map,
                  Run& run) {
    have_map = false;
    if (o.no_listing) return true;
    const std::string path = o.listing.empty() ? beside(o.image, ".asm") : o.listing;
    std::string text, error;
    if (!read_file(path, text)) {
        if (o.listing.empty()) return true;
        run.fail(exit_bad_input, path + ": cannot open the listing");
        return false;
    }
    have_map = map.parse(text, error);
    if (have_map && map.image_end() != image_end(image)) {
        have_map = false;
        error = "the listing does not describe this image (it ends at " + hex4(map.image_end()) +
                ", the image at " + hex4(image_end(image)) + ")";
    }
    if (have_map) return true;
    if (!o.listing.empty()) {
        run.fail(exit_bad_input, located(path, error));
        return false;
    }
    run.err << "tobz-sim: warning: " << located(path, error) << "; source lines not shown\n";
    return true;
}

MachineConfig config_of(const Options& o, const live::LiveOptions& live_options) {
    MachineConfig config;
    config.model = o.model;
    config.font = o.font;
    config.port_trace = o.trace_ports.empty() ? PortTrace::stray_only : PortTrace::all;
    config.record_speaker = !o.wav.empty();
    live::adjust_config(live_options, config);
    return config;
}

void warn_stray_ports(const Machine& m, std::ostream& err) {
    const auto first = m.first_stray_port();
    if (!first) return;
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "tobz-sim: warning: %llu accesses to ports this model lacks; first: %s 0x%02X "
                  "(value 0x%02X) at "
                  "T-state %llu\n",
                  static_cast<unsigned long long>(m.stray_port_accesses()),
                  first->write ? "out" : "in", first->port, first->value,
                  static_cast<unsigned long long>(first->tstate));
    err << buf;
}

void print_summary(const Options& o, const Machine& m, const RunResult& result,
                   const SourceMap* map, std::ostream& out) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "T-states: %llu (%.6f s at %llu Hz)\n",
                  static_cast<unsigned long long>(result.tstates),
                  static_cast<double>(result.tstates) / static_cast<double>(o.clock),
                  static_cast<unsigned long long>(o.clock));
    out << buf << "model: " << int(o.model) << "\n"
        << "end: " << how_it_ended(m, result) << "\n";
    if (map) out << "source line: " << where_in_source(m, *map) << "\n";
}

// Returns the exit status: the given one, or exit_bad_input when a file cannot be written.
int write_outputs(const Options& o, const Machine& m, int status, Run& run) {
    if (!o.png.empty() && !write_png(o.png, render_picture(m.screen(), o.scale)))
        status = run.fail(exit_bad_input, o.png + ": cannot write the picture");
    if (!o.wav.empty() &&
        !write_wav(o.wav, speaker_samples(m.speaker_edges(), m.tstates(), o.clock, o.sample_rate),
                   o.sample_rate))
        status = run.fail(exit_bad_input, o.wav + ": cannot write the sound");
    if (!o.trace_ports.empty()) {
        std::ofstream file(o.trace_ports);
        if (!file) return run.fail(exit_bad_input, o.trace_ports + ": cannot write the port trace");
        write_port_trace(m, file);
    }
    return status;
}

// On a difference, names the first row that differs and shows both versions of it.
bool screen_matches(const std::string& expected, const std::string& art, const std::string& name,
                    std::ostream& err) {
    const auto want = rows_of(normalise_art(expected));
    const auto got = rows_of(normalise_art(art));
    if (want == got) return true;
    std::size_t row = 0;
    while (row < want.size() && row < got.size() && want[row] == got[row]) ++row;
    err << "tobz-sim: the display differs from " << name << " from row " << row + 1 << " on\n";
    err << "expected: " << (row < want.size() ? want[row] : "(nothing)") << "\n";
    err << "got:      " << (row < got.size() ? got[row] : "(nothing)") << "\n";
    return false;
}

}  // namespace

int run_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    return run_command(args, out, err, live::Faces{});
}

int run_command(const std::vector<std::string>& all_args, std::ostream& out, std::ostream& err,
                const live::Faces& faces) {
    Options o;
    std::string error;
    live::LiveOptions live_options;  // live mode and recording: their rows are sim/live's
    std::vector<std::string> args;
    if (!live::take_options(all_args, live_options, args, error) || !parse_args(args, o, error)) {
        err << "tobz-sim: " << error << "\n"
            << "try 'tobz-sim --help'\n";
        return exit_usage;
    }
    Run run{o, out, err};
    if (o.help) {
        out << help_text();
        return exit_ended;
    }
    HexImage image;
    if (!load_hex_file(o.image, image, error)) return run.fail(exit_bad_input, error);
    SourceMap map;
    bool have_map = false;
    if (!read_listing(o, image, map, have_map, run)) return exit_bad_input;
    if (o.profile && !have_map)
        err << "tobz-sim: warning: --profile needs the listing beside the image\n";
    std::string expected;
    if (!o.expect_screen.empty() && !read_file(o.expect_screen, expected))
        return run.fail(exit_bad_input, o.expect_screen + ": cannot open the expected screen");

    Machine machine(config_of(o, live_options));
    if (!load_keys(o, machine.keys(), error)) return run.fail(exit_bad_input, error);
    machine.load(image);
    std::optional<LineProfiler> profiler;
    if (have_map) {
        machine.watch_range(map.user_start(), static_cast<std::uint16_t>(map.user_end() + 3));
        if (o.profile) machine.set_observer(&profiler.emplace(map));
    }
    live::Session session{machine, image,          have_map ? &map : nullptr,
                          o.image, o.clock,        o.sample_rate,
                          o.limit, o.model,        o.scale,
                          o.quiet, !o.wav.empty(), out,
                          err,     faces};
    const auto lived = live::run_with_options(live_options, session);
    if (lived && lived->status >= 0) return lived->status;
    const RunResult result = lived ? lived->result : machine.run_program(o.limit);
    if (profiler) profiler->finish(machine.tstates());

    int status = status_of(result.reason);
    if (status != exit_ended)
        err << "tobz-sim: " << o.image << ": " << how_it_ended(machine, result) << "\n";
    warn_stray_ports(machine, err);
    const std::string art = machine.screen_art();
    if (!o.quiet) out << art;
    if (o.summary) print_summary(o, machine, result, have_map ? &map : nullptr, out);
    if (profiler) out << profiler->report(result.tstates);
    status = write_outputs(o, machine, status, run);
    if (!o.expect_screen.empty() && !screen_matches(expected, art, o.expect_screen, err) &&
        status == exit_ended)
        status = exit_mismatch;
    return status;
}

}  // namespace tobz::sim
