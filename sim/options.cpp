// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/options.h"

#include <algorithm>

#include "sim/keys.h"
#include "sim/live/live_options.h"
#include "sim/state/forms.h"

namespace tobz::sim {

namespace {

// Turns the command line into an Options value by looking up each option in tables of rows and
// calling the setter its row holds. parse_args walks the arguments, take_option separates name
// from value, and the setter stores the value or refuses it through the shared error string. Times
// in seconds are only queued on the way and converted after the last argument, once the clock is
// final. The same rows feed the refusal messages and the help text, so editing a row changes
// parsing and help together.
struct FontWord {
    std::string_view word;
    FontPlacement placement;
};

constexpr FontWord font_words[] = {
    {"default", FontPlacement::model_default},
    {"other", FontPlacement::other_bank},
    {"none", FontPlacement::none},
};

// The match is exact and case-sensitive; an unknown word leaves o.font as it was.
bool set_font(Options& o, const OptionRow& row, std::string_view value, std::string& error) {
    for (const auto& w : font_words) {
        if (value != w.word) continue;
        o.font = w.placement;
        return true;
    }
    error =
        std::string(row.name) + " takes " + accepted(row) + ", not '" + std::string(value) + "'";
    return false;
}

// All 64 bits set, so the upper range check passes for every value. A row's max cannot just be
// left at 0: read_number would then accept nothing above 0.
constexpr std::uint64_t any_number = ~std::uint64_t{0};

// Live mode has no T-state limit unless one is given.
bool set_limit(Options& o, const OptionRow& row, std::string_view value, std::string& error) {
    // Recorded apart from the value, because a limit equal to the default would otherwise look
    // like none given.
    o.live.limit_given = true;
    return set_time<&Options::limit>(o, row, value, error);
}

// Parses the assertion only to refuse a malformed one early; the parsed form is dropped and the
// text is kept.
bool add_assertion(Options& o, const OptionRow& row, std::string_view value, std::string& error) {
    state::Assertion assertion;
    if (!state::parse_assertion(value, assertion, error)) {
        // The parser's own message is still in error here and becomes the tail of the new one.
        error = std::string(row.name) + " '" + std::string(value) + "': " + error;
        return false;
    }
    o.expect.emplace_back(value);
    return true;
}

bool set_exit_from(Options& o, const OptionRow& row, std::string_view value, std::string& error) {
    state::Reading reading;
    std::string ignored;
    // A reading that parses but names something other than a variable is refused too, with the
    // same message, so the parser's own text is not needed.
    if (!state::parse_reading(value, reading, ignored) ||
        reading.subject != state::Subject::variable) {
        error = std::string(row.name) + " takes " + accepted(row) + ", not '" + std::string(value) +
                "'";
        return false;
    }
    o.exit_from = reading.variable;
    return true;
}

// The options of a run: the machine, its inputs, its outputs. Help text and defaults come from
// these rows.
constexpr OptionRow run_options[] = {
    {.name = "--model",
     .value = "N",
     .help = "model code that ROM 0xBFD0 reports, 0-255",
     .set = set_number<&Options::model>,
     .shown_default = number_default<&Options::model>,
     .max = 255},
    {.name = "--font",
     .value = "WHERE",
     .help = "font bank: default (1 for model 0, else 4), other, none",
     .set = set_font,  // the help names the default: it is the word "default"
     .choices = "default, other or none"},
    {.name = "--limit",
     .value = "T",
     .help = "stop after T T-states; exit status 3",
     .set = set_limit,
     .shown_default = number_default<&Options::limit>,
     .max = any_number},
    {.name = "--keys",
     .value = "FILE",
     .help = "key script (key, char, matrix and break entries)",
     .set = add_text<&Options::key_files>},
    {.name = "--key",
     .value = "ENTRY",
     .help = "one key-script entry, e.g. \"key 0x41 2000000 +500000\"",
     .set = add_text<&Options::key_lines>},
    {.name = "--break-at",
     .value = "T",
     .help = "port 0x1F bit 7 (break) reads 1 from T on; T here and for --limit may be seconds "
             "(1.5s, 200ms) at --clock",
     .set = set_time<&Options::break_at>,
     .max = any_number},
    {.name = "--png",
     .value = "FILE",
     .help = "write the final display as a PNG picture",
     .set = set_text<&Options::png>},
    {.name = "--scale",
     .value = "N",
     .help = "screen pixels per display pixel in the PNG",
     .set = set_number<&Options::scale>,
     .shown_default = number_default<&Options::scale>,
     .min = 1,
     .max = 64},
    {.name = "--wav",
     .value = "FILE",
     .help = "write the speaker (port 0x18 bit 7) as a WAV file",
     .set = set_text<&Options::wav>},
    {.name = "--clock",
     .value = "HZ",
     .help = "target clock for the WAV and the summary",
     .set = set_number<&Options::clock>,
     .shown_default = number_default<&Options::clock>,
     .min = 1,
     .max = any_number},
    {.name = "--sample-rate",
     .value = "HZ",
     .help = "WAV sample rate",
     .set = set_number<&Options::sample_rate>,
     .shown_default = number_default<&Options::sample_rate>,
     .min = 1,
     .max = 1'000'000},
    {.name = "--summary",
     .help = "print T-states, model, how the run ended and the source line",
     .set = set_flag<&Options::summary>},
    {.name = "--profile",
     .help = "print the T-states spent in each source line, hottest first",
     .set = set_flag<&Options::profile>},
    {.name = "--expect-screen",
     .value = "FILE",
     .help = "compare the final display with FILE (text art); exit status 5",
     .set = set_text<&Options::expect_screen>},
    {.name = "--expect",
     .value = "ASSERTION",
     .help = "check the final state, e.g. A=5, {3=0, text \"HI\", end=returned; exit status 5",
     .set = add_assertion},
    {.name = "--expect-file",
     .value = "FILE",
     .help = "check the assertions of FILE, one a line (# comments); exit status 5",
     .set = add_text<&Options::expect_files>},
    {.name = "--exit-from",
     .value = "VARIABLE",
     .help = "exit status 7 when VARIABLE does not end at 0: the program's own verdict",
     .set = set_exit_from,
     .choices = "a variable, @ or A-Z"},
    {.name = "--coverage",
     .value = "FILE",
     .help = "write how often each source line was entered as LCOV (needs the listing)",
     .set = set_text<&Options::coverage>},
    {.name = "--source",
     .value = "FILE",
     .help = "the source file --coverage names (default: IMAGE's .bas)",
     .set = set_text<&Options::source>},
    {.name = "--listing",
     .value = "FILE",
     .help = "the listing to read source lines from (default: IMAGE's .asm)",
     .set = set_text<&Options::listing>},
    {.name = "--no-listing",
     .help = "do not read a listing",
     .set = set_flag<&Options::no_listing>},
    {.name = "--trace-ports",
     .value = "FILE",
     .help = "write every port access to FILE",
     .set = set_text<&Options::trace_ports>},
    {.name = "--quiet", .help = "do not print the display", .set = set_flag<&Options::quiet>},
    {.name = "--help", .help = "print this help", .set = set_flag<&Options::help>},
};

// "--live[=MODE]": the value comes only after "=".
bool value_optional(const OptionRow& row) {
    return row.value.starts_with('[');
}

// A bare "--" is too short to count, so parse_args refuses it as an unknown option.
bool is_option(const std::string& arg) {
    return arg.size() > 2 && arg.compare(0, 2, "--") == 0;
}

// One "--name", "--name=value" or "--name value" argument at args[i]; moves i past its value.
bool take_option(const std::vector<std::string>& args, std::size_t& i, Options& o,
                 std::string& error) {
    std::string_view name = args[i];
    std::optional<std::string_view> value;
    // Splits at the first "=", so a value may contain more of them: "--expect=A=5" gives the name
    // "--expect" and the value "A=5".
    const std::size_t eq = name.find('=');
    if (eq != std::string_view::npos) {
        value = name.substr(eq + 1);
        name = name.substr(0, eq);
    }
    const OptionRow* row = find_option(name);
    if (!row) return refuse(error, "unknown option " + std::string(name));
    const std::string label(name);
    if (row->value.empty()) {
        if (value) return refuse(error, label + " takes no value");
        return row->set(o, *row, {}, error);
    }
    // The next argument is never taken as the value here: in "--live game" the word stays behind
    // for parse_args to read as the image.
    if (value_optional(*row)) {
        if (value && value->empty()) return refuse(error, label + "= needs a value");
        return row->set(o, *row, value.value_or(std::string_view{}), error);
    }
    if (!value) {
        // The next argument is taken whatever it looks like, even if it starts with dashes.
        if (i + 1 >= args.size()) return refuse(error, label + " needs " + accepted(*row));
        value = args[++i];
    }
    return row->set(o, *row, *value, error);
}

// Must run after the last argument: "--limit 1.5s --clock 2000000" has to give 3000000 T-states
// although the clock comes second.
bool resolve_seconds(Options& o, std::string& error) {
    for (const auto& pending : o.seconds) {
        std::uint64_t t = 0;
        if (!parse_time(pending.value, o.clock, t))
            return refuse(error, std::string(pending.row->name) +
                                     " needs T-states or seconds (1.5s, 200ms), not '" +
                                     pending.value + "'");
        // store was bound to its field by set_time, so this loop need not know which option it is
        // filling.
        pending.store(o, t);
    }
    return true;
}

}  // namespace

// Choices win over a range, and a range over the bare placeholder; max 0 means the row has no
// range. The row for --scale gives "a number from 1 to 64".
std::string accepted(const OptionRow& row) {
    if (!row.choices.empty()) return std::string(row.choices);
    if (row.max != 0) {
        return "a number from " + std::to_string(row.min) + " to " + std::to_string(row.max);
    }
    return std::string(row.value);
}

bool read_number(const OptionRow& row, std::string_view value, std::uint64_t& number,
                 std::string& error) {
    // The range is tested only after a successful parse. set_number relies on it when it narrows
    // the result to the field's type, so a row's max must fit its field, as 255 does for model.
    if (parse_number(value, number) && number >= row.min && number <= row.max) return true;
    error =
        std::string(row.name) + " needs " + accepted(row) + ", not '" + std::string(value) + "'";
    return false;
}

std::vector<std::span<const OptionRow>> option_groups() {
    return {run_options, live::option_rows()};
}

const OptionRow* find_option(std::string_view name) {
    // Each group is a view, so &row points into the table itself and not into the temporary
    // vector. Queued seconds keep such a pointer until they are resolved.
    for (const auto group : option_groups())
        for (const auto& row : group)
            if (row.name == name) return &row;
    return nullptr;
}

// Stops at the first bad argument, leaving in o whatever the earlier ones had set.
bool parse_args(const std::vector<std::string>& args, Options& o, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (is_option(arg)) {
            // Takes i by reference, so a value in the following argument is skipped by the loop.
            if (!take_option(args, i, o, error)) return false;
            continue;
        }
        // A lone "-" passes as an image name, while "-x" is refused.
        if (!arg.empty() && arg[0] == '-' && arg != "-")
            return refuse(error, "unknown option " + arg);
        if (!o.image.empty())
            return refuse(error, "only one image, please: " + o.image + " and " + arg);
        o.image = arg;
    }
    // Checked after the loop because --live may follow --record-keys; it applies even when --help
    // is given.
    if (!o.live.record_keys.empty() && o.live.mode == live::LiveOptions::Mode::off)
        return refuse(error, "--record-keys needs --live");
    // Help needs no image, and returning here leaves times in seconds unresolved.
    if (o.help) return true;
    if (o.image.empty()) return refuse(error, "no image given");
    return resolve_seconds(o, error);
}

std::string usage(const OptionRow& row) {
    std::string text(row.name);
    if (row.value.empty()) return text;
    // An optional value carries its own "[=", so it joins the name directly: "--live[=MODE]", but
    // "--scale N".
    if (!value_optional(row)) text += " ";
    return text + std::string(row.value);
}

std::string option_help() {
    // A fresh Options, so the defaults shown do not depend on what the user passed.
    const Options defaults;
    std::string text;
    for (const auto group : option_groups()) {
        for (const auto& row : group) {
            std::string left = "  " + usage(row);
            // Pads the left part to 24 characters: "  --model N" has 11 and gets 13 spaces. One
            // that already has 24 or more still gets a single space before the help text.
            left.resize(std::max<std::size_t>(left.size() + 1, 24), ' ');
            text += left + std::string(row.help);
            if (row.shown_default) text += " (default " + row.shown_default(defaults) + ")";
            text += "\n";
        }
    }
    return text;
}

}  // namespace tobz::sim
