// SPDX-License-Identifier: GPL-2.0-or-later
// The tobz-sim command line as tables of rows: each option's name, value, accepted range, default
// and help text live in one row, and the parser, the help text and the docs check all read them.
// A new group of options is a table in its own file, added to option_groups() in options.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/keys.h"
#include "sim/machine.h"
#include "sim/png.h"
#include "sim/wav.h"

namespace tobz::sim {

inline constexpr std::uint64_t default_cli_limit = 1'000'000'000;

namespace live {
// What the command line asks of live mode and recording (their rows: sim/live/live_options.cpp).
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
    bool limit_given = false;  // --limit is the run's, but live mode has none without it
};
}  // namespace live

struct OptionRow;

// What the command line asks for; the initial values are the defaults that --help shows.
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
    std::vector<std::string> expect;        // assertions (sim/state/forms.h), checked when parsed
    std::vector<std::string> expect_files;  // files of assertions, read before the run
    std::optional<char> exit_from;          // '@' or 'A'-'Z'
    std::string coverage;
    std::string source;  // the SF of --coverage (default: IMAGE's .bas)
    std::string listing;
    bool no_listing = false;
    std::string trace_ports;
    bool help = false;
    live::LiveOptions live;
    // Times given in seconds wait for the clock, which may come later on the line.
    struct Seconds {
        const OptionRow* row;
        std::string value;
        void (*store)(Options& options, std::uint64_t tstates);
    };
    std::vector<Seconds> seconds;
};

// Takes the option's value (empty for a switch); on a bad one returns false with `error` naming
// the option and what it accepts.
using OptionSetter = bool (*)(Options& options, const OptionRow& row, std::string_view value,
                              std::string& error);
// The default as the option's own value would write it.
using DefaultText = std::string (*)(const Options& defaults);

struct OptionRow {
    std::string_view name = {};  // "--scale"
    // The value's placeholder in the help ("N"); empty: a switch; "[=MODE]": a switch that may
    // take a value after "=".
    std::string_view value = {};
    std::string_view help = {};
    OptionSetter set = nullptr;
    DefaultText shown_default = nullptr;  // nullptr: no default worth showing
    std::uint64_t min = 0, max = 0;       // for numbers: the accepted range
    std::string_view choices = {};        // for words: the accepted ones, as the help names them
};

// Sets `error` and says no: how the parser and the setters refuse a value.
inline bool refuse(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

// What a row accepts, for messages: "a number from 1 to 64", "default, other or none", "FILE".
std::string accepted(const OptionRow& row);

// Setters the rows are made of, for the tables in other files.
template <auto member>
bool set_flag(Options& o, const OptionRow&, std::string_view, std::string&) {
    o.*member = true;
    return true;
}

template <auto member>
bool set_text(Options& o, const OptionRow&, std::string_view value, std::string&) {
    o.*member = std::string(value);
    return true;
}

template <auto member>
bool add_text(Options& o, const OptionRow&, std::string_view value, std::string&) {
    (o.*member).emplace_back(value);
    return true;
}

// A number in the row's range (decimal or 0x hex, _ allowed).
bool read_number(const OptionRow& row, std::string_view value, std::uint64_t& number,
                 std::string& error);

template <auto member>
bool set_number(Options& o, const OptionRow& row, std::string_view value, std::string& error) {
    std::uint64_t n = 0;
    if (!read_number(row, value, n, error)) return false;
    using Field = std::remove_reference_t<decltype(o.*member)>;
    o.*member = Field(n);
    return true;
}

template <auto member>
std::string number_default(const Options& o) {
    return std::to_string(o.*member);
}

// T-states, or target seconds (1.5s, 200ms) counted at --clock once every option is read.
template <auto member>
bool set_time(Options& o, const OptionRow& row, std::string_view value, std::string& error) {
    constexpr auto store = [](Options& options, std::uint64_t t) { options.*member = t; };
    if (is_seconds(value)) {
        o.seconds.push_back({&row, std::string(value), store});
        return true;
    }
    std::uint64_t n = 0;
    if (!read_number(row, value, n, error)) return false;
    store(o, n);
    return true;
}

// "--scale N", "--live[=MODE]", "--quiet": the option as --help and the docs write it.
std::string usage(const OptionRow& row);

// Every group of options, in the order --help lists them.
std::vector<std::span<const OptionRow>> option_groups();
const OptionRow* find_option(std::string_view name);

// Reads the arguments into `options`; false with a message (without the "tobz-sim: ") on the first
// bad one.
bool parse_args(const std::vector<std::string>& args, Options& options, std::string& error);

// The option lines of --help, one a row: "  --name VALUE  help (default D)".
std::string option_help();

}  // namespace tobz::sim
