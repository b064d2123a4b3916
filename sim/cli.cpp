// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/cli.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>

#include "fileio/hex_text.h"
#include "fileio/input_error.h"
#include "fileio/paths.h"
#include "fileio/whole_file.h"
#include "sim/coverage.h"
#include "sim/gosub_stack.h"
#include "sim/hex.h"
#include "sim/keys.h"
#include "sim/live/live_options.h"
#include "sim/machine.h"
#include "sim/options.h"
#include "sim/png.h"
#include "sim/profile.h"
#include "sim/source_map.h"
#include "sim/state/checks.h"
#include "sim/state/picture.h"
#include "sim/wav.h"

namespace tobz::sim {

namespace {

// Runs one program image on the simulated machine and turns the outcome into an exit status.
// run_command parses the options, reads image, listing and key script through read_inputs, loads
// the checks, and only then builds the Machine and runs it. Afterwards it prints the display,
// writes the requested files and applies the expectations. One status value is threaded through
// these last steps: it starts from the reason the run stopped, and a later step may replace it.
// Errors go through Run::fail, which prints the message and hands back the status.
struct AddressRange {
    unsigned first = 0, end = 0;  // end: one past the last byte
    bool operator==(const AddressRange&) const = default;
};

// Finds the smallest range that covers all segments, gaps included. The range starts inside out
// (0x10000, 0), so the first segment sets both ends. Segments of 0x20 bytes at 0x0100 and 0x10
// bytes at 0x0200 give first 0x0100 and end 0x0210. An image without segments gives the empty
// range 0, 0.
AddressRange image_range(const HexImage& image) {
    if (image.segments.empty()) return {};
    AddressRange range{0x10000, 0};
    for (const auto& s : image.segments) {
        range.first = std::min<unsigned>(range.first, s.address);
        range.end = std::max(range.end, s.address + static_cast<unsigned>(s.bytes.size()));
    }
    return range;
}

// "0x0100-0x0690", as the listing's size line writes a range.
std::string range_text(AddressRange r) {
    // The test also keeps r.end - 1 below from wrapping when the range is 0, 0.
    if (r.end <= r.first) return "nothing";
    return fileio::hex_number(r.first, 4) + "-" + fileio::hex_number(r.end - 1, 4);
}

}  // namespace

// The addresses come from the result; the machine is asked only for its interrupt state, which
// decides between the two HALT texts.
std::string how_it_ended(const Machine& m, const RunResult& r) {
    switch (r.reason) {
        case StopReason::returned:
            return "the program returned to the system";
        case StopReason::tstate_limit:
            return "T-state limit reached at " + fileio::hex_number(r.pc, 4);
        case StopReason::halt:
            return m.interrupts_enabled()
                       ? "HALT at " + fileio::hex_number(r.pc, 4) +
                             ", waiting for an interrupt this machine never raises"
                       : "HALT with interrupts disabled at " + fileio::hex_number(r.pc, 4);
        case StopReason::rom_window_exec:
            return "execution inside the ROM window at " + fileio::hex_number(r.pc, 4);
        case StopReason::unknown_rom_entry:
            return "jump to ROM address " + fileio::hex_number(r.pc, 4) + ", which has no stand-in";
        case StopReason::key_wait:
            return "ROM 0xBCFD waits for a key and the key script has no press left";
        case StopReason::breakpoint:
            return "breakpoint at " + fileio::hex_number(r.pc, 4);
        case StopReason::stack_fault:
            return "the stack ran into the program at " + fileio::hex_number(r.pc, 4);
    }
    return "?";
}

// The default takes HALT, both ROM reasons, breakpoints and the stack fault. A StopReason added
// later also counts as a fault until it gets a case here.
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

namespace {

// Uses the last instruction fetched inside the watched range, not the PC at the stop, because the
// program may have stopped in code that belongs to no source line. run_command sets that range
// when it has a listing.
std::string where_in_source(const Machine& m, const SourceMap& map) {
    const auto pc = m.last_watched_fetch();
    if (!pc) return "none (the program stopped before its first line)";
    const SourceLine* line = map.line_at(*pc);
    if (!line) return "after the last line (the closing jump)";
    return std::to_string(line->number) + ": " + line->text;
}

// Holds references only, so the options and both streams must outlive it.
struct Run {
    const Options& o;
    std::ostream& out;
    std::ostream& err;
    // Returns the status it was given, so a caller can either return the call directly or store
    // the result and carry on.
    int fail(int status, const std::string& message) {
        err << "tobz-sim: " << message << "\n";
        return status;
    }
};

// Reads every key file before the --key lines, whatever their order on the command line. The first
// script that fails to parse ends the loading with its message.
bool load_keys(const Options& o, KeyScript& keys, std::string& message) {
    for (const auto& file : o.key_files) {
        std::string text;
        fileio::InputError error;
        if (!fileio::read_whole_file(file, text))
            return refuse(message, file + ": cannot open the key script");
        if (!keys.parse(text, error, o.clock)) return refuse(message, fileio::located(file, error));
    }
    for (const auto& line : o.key_lines) {
        fileio::InputError error;
        if (!keys.parse(line, error, o.clock))
            return refuse(message, "--key '" + line + "': " + error.message);
    }
    if (o.break_at) keys.set_break(*o.break_at);
    return true;
}

// "out 0x11", as the trace and the warning name a port access.
std::string access_text(const PortEvent& e) {
    return std::string(e.write ? "out " : "in ") + fileio::hex_number(e.port, 2);
}

void write_port_trace(const Machine& m, std::ostream& file) {
    for (const auto& e : m.port_trace())
        file << e.tstate << ' ' << access_text(e) << ' ' << fileio::hex_number(e.value, 2) << '\n';
}

// "exit status: 0 ..., 1 ...", wrapped after a comma before it passes the width.
std::string exit_status_help() {
    constexpr std::size_t width = 96;
    std::string text = "exit status:";
    // Index in text where the current output line begins; text.size() - line_start is therefore
    // the width used so far.
    std::size_t line_start = 0;
    // Appended before the width test, so the comma stays at the end of the old line when the text
    // wraps. It is empty for the first item.
    const char* separator = "";
    for (const auto& row : exit_status_rows) {
        const std::string item = std::to_string(row.status) + " " + std::string(row.brief);
        text += separator;
        // The 1 is the space before the item. A line of 90 characters still takes an item of 5 (90
        // + 1 + 5 = 96), while an item of 6 starts a new line.
        if (text.size() - line_start + 1 + item.size() > width) {
            text += "\n";
            line_start = text.size();
        } else {
            text += " ";
        }
        text += item;
        separator = ",";
    }
    return text + "\n";
}

}  // namespace

std::string help_text() {
    std::string text =
        "usage: tobz-sim [options] IMAGE.ihx\n"
        "Runs a tobz image on a simulated pocket computer: calls 0x0100 and runs until the "
        "program\n"
        "returns, then prints the display. With IMAGE.asm beside the image, names source "
        "lines.\n\n";
    text += option_help();
    text += "\n" + exit_status_help();
    return text;
}

namespace {

// Reads the listing beside the image (or the one named); a listing that cannot serve is only a
// warning unless the user named it. Returns false with the exit status when the run must not go on.
bool read_listing(const Options& o, const HexImage& image, SourceMap& map, bool& have_map,
                  Run& run) {
    // Set first, so that every early return below leaves the caller without a map.
    have_map = false;
    if (o.no_listing) return true;
    const std::string path = o.listing.empty() ? fileio::beside(o.image, ".asm") : o.listing;
    std::string text;
    fileio::InputError error;
    if (!fileio::read_whole_file(path, text)) {
        // A missing listing is no error when its path was only derived from the image name; the
        // run goes on without source lines.
        if (o.listing.empty()) return true;
        run.fail(exit_bad_input, path + ": cannot open the listing");
        return false;
    }
    have_map = map.parse(text, error);
    const AddressRange listed{map.image_start(), map.image_end()};
    // A listing can parse well and still come from another compilation. A listing of 0x0100-0x0690
    // is refused for an image of 0x0100-0x06A0. Only the extents are compared, not the bytes.
    if (have_map && listed != image_range(image)) {
        have_map = false;
        error = {0, "the listing does not describe this image (the listing covers " +
                        range_text(listed) + ", the image " + range_text(image_range(image)) + ")"};
    }
    if (have_map) return true;
    if (!o.listing.empty()) {
        run.fail(exit_bad_input, fileio::located(path, error));
        return false;
    }
    // Beside the image, a listing that does not serve is most often stale: the source was changed
    // and compiled with an error, which leaves the last image in place.
    run.err << "tobz-sim: warning: " << fileio::located(path, error)
            << "; source lines not shown: recompile the program so that image and listing match\n";
    return true;
}

}  // namespace

// Shared with the debugger, so both run the same machine for the same options. Without a trace
// file only stray port accesses are recorded, which warn_stray_ports still needs. The live options
// are applied last and can change what was set before.
MachineConfig machine_config(const Options& o) {
    MachineConfig config;
    config.model = o.model;
    config.font = o.font;
    config.port_trace = o.trace_ports.empty() ? PortTrace::stray_only : PortTrace::all;
    config.record_speaker = !o.wav.empty();
    live::adjust_config(o.live, config);
    return config;
}

// The image comes first because the listing is checked against its extent. Here exit_ended means
// that the run may go on, not that a program has ended.
int read_inputs(const Options& o, RunInputs& in, std::ostream& err) {
    // Both streams are err, as nothing may be printed to the normal output while inputs are read.
    Run run{o, err, err};
    std::string error;
    if (!load_hex_file(o.image, in.image, error)) return run.fail(exit_bad_input, error);
    if (!read_listing(o, in.image, in.map, in.have_map, run)) return exit_bad_input;
    if (!load_keys(o, in.keys, error)) return run.fail(exit_bad_input, error);
    return exit_ended;
}

namespace {

void warn_stray_ports(const Machine& m, std::ostream& err) {
    const auto first = m.first_stray_port();
    if (!first) return;
    err << "tobz-sim: warning: " << m.stray_port_accesses()
        << " accesses to ports this model lacks; first: " << access_text(*first) << " (value "
        << fileio::hex_number(first->value, 2) << ") at T-state " << first->tstate << "\n";
}

// A null map means that no listing is in use, and the source line is left out. 4000000 T-states at
// a clock of 4000000 Hz print as 1.000000 s.
void print_summary(const Options& o, const Machine& m, const RunResult& result,
                   const SourceMap* map, std::ostream& out) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "T-states: %llu (%.6f s at %llu Hz)\n",
                  static_cast<unsigned long long>(result.tstates),
                  static_cast<double>(result.tstates) / static_cast<double>(o.clock),
                  static_cast<unsigned long long>(o.clock));
    // The model is an 8-bit number, which a stream would print as a character without the
    // conversion to int.
    out << buf << "model: " << int(o.model) << "\n"
        << "end: " << how_it_ended(m, result) << "\n";
    if (map) out << "source line: " << where_in_source(m, *map) << "\n";
}

// Returns the exit status: the given one, or exit_bad_input when a file cannot be written.
int write_outputs(const Options& o, const Machine& m, int status, Run& run) {
    // A failed picture or sound sets the status but does not stop the outputs after it, so one bad
    // path does not cost the user the other files.
    if (!o.png.empty() && !write_png(o.png, render_picture(m.screen(), o.scale)))
        status = run.fail(exit_bad_input, o.png + ": cannot write the picture");
    // The speaker edges exist only because machine_config turns recording on under this same
    // condition; the two tests must stay in step.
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
    // Both texts are split by the same function, so the comparison is row by row and the message
    // can name the row.
    const auto want = state::picture_rows(expected);
    const auto got = state::picture_rows(art);
    const auto differs = state::first_different_row(want, got);
    if (!differs) return true;
    const std::size_t row = *differs;
    err << "tobz-sim: the display differs from " << name << " from row " << row + 1 << " on\n";
    // The differing row may lie past the end of the shorter picture. With three expected rows and
    // two shown, row is 2 and the second line reads "(nothing)".
    err << "expected: " << (row < want.size() ? want[row] : "(nothing)") << "\n";
    err << "got:      " << (row < got.size() ? got[row] : "(nothing)") << "\n";
    return false;
}

// The assertions of --expect and of each --expect-file, and the --exit-from variable.
bool load_checks(const Options& o, state::Checks& checks, std::string& message) {
    for (const auto& text : o.expect) {
        state::Assertion a;
        state::parse_assertion(text, a, message);  // the option's setter has refused bad ones
        checks.assertions.push_back(std::move(a));
    }
    for (const auto& file : o.expect_files) {
        std::string text;
        fileio::InputError error;
        if (!fileio::read_whole_file(file, text))
            return message = file + ": cannot open the assertions", false;
        if (!state::parse_expect_file(text, checks.assertions, error))
            return message = fileio::located(file, error), false;
    }
    checks.exit_from = o.exit_from;
    return true;
}

// Needs a map and a finished profiler. Without a source option, the record names the .bas file
// beside the image.
bool write_coverage(const Options& o, const SourceMap& map, const LineProfiler& profiler) {
    const std::string source = o.source.empty() ? fileio::beside(o.image, ".bas") : o.source;
    const CoverageRecord record = coverage_of(map, profiler, source);
    std::ofstream file(o.coverage, std::ios::binary);
    file << format_lcov({&record, 1});
    // Closing before the test flushes the buffer, so a write that fails only at that point is
    // still reported. A file that never opened fails the same test.
    file.close();
    return static_cast<bool>(file);
}

}  // namespace

int run_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    return run_command(args, out, err, live::Faces{});
}

// Everything that can be refused from the options and input files is refused before the machine
// runs, so a mistyped path does not cost a whole simulation.
int run_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const live::Faces& faces) {
    Options o;
    std::string error;
    if (!parse_args(args, o, error)) {
        err << "tobz-sim: " << error << "\n"
            << "try 'tobz-sim --help'\n";
        return exit_usage;
    }
    Run run{o, out, err};
    if (o.help) {
        out << help_text();
        return exit_ended;
    }
    RunInputs in;
    if (const int status = read_inputs(o, in, err); status != exit_ended) return status;
    const SourceMap& map = in.map;
    const bool have_map = in.have_map;
    if (o.profile && !have_map)
        err << "tobz-sim: warning: --profile needs the listing beside the image\n";
    // This return also guards the use of *profiler further down: past it, a coverage run has a
    // map, and a map with coverage asked for creates the profiler.
    if (!o.coverage.empty() && !have_map)
        return run.fail(exit_bad_input, "--coverage needs the listing beside the image (" +
                                            fileio::beside(o.image, ".asm") + ")");
    state::Checks checks;
    if (!load_checks(o, checks, error)) return run.fail(exit_bad_input, error);
    std::string expected;
    if (!o.expect_screen.empty() && !fileio::read_whole_file(o.expect_screen, expected))
        return run.fail(exit_bad_input, o.expect_screen + ": cannot open the expected screen");

    Machine machine(machine_config(o));
    // The script is moved out, so in.keys must not be used after this.
    machine.keys() = std::move(in.keys);
    machine.load(in.image);
    std::optional<LineProfiler> profiler;
    if (have_map) {
        // The three added bytes take in the closing jump after the last line. A stop there is then
        // reported as such and not as the last line that ran.
        machine.watch_range(map.user_start(), static_cast<std::uint16_t>(map.user_end() + 3));
        // The machine keeps the address of the profiler inside the optional, so it must not be
        // reset or replaced while the machine runs.
        if (o.profile || !o.coverage.empty()) machine.set_observer(&profiler.emplace(map));
    }
    live::Session session{machine, in.image,       have_map ? &map : nullptr,
                          o.image, o.clock,        o.sample_rate,
                          o.limit, o.model,        o.scale,
                          o.quiet, !o.wav.empty(), out,
                          err,     faces};
    const auto lived = live::run_with_options(o.live, session);
    // A status of 0 or more ends the command here, without the reports, outputs and checks below.
    // With a negative status the live run's result is treated like that of an ordinary run.
    if (lived && lived->status >= 0) return lived->status;
    const RunResult result = lived ? lived->result : machine.run_program(o.limit);
    // Must come before the report and the coverage, which both read the profiler.
    if (profiler) profiler->finish(machine.tstates());

    // With end= among the assertions, how the run ended is checked there.
    int status = checks.names_end() ? exit_ended : status_of(result.reason);
    if (status != exit_ended && result.reason == StopReason::stack_fault) {
        for (const auto& line :
             stack_fault_lines(machine, result, have_map ? &map : nullptr, o.image))
            err << "tobz-sim: " << line << "\n";
    } else if (status != exit_ended) {
        err << "tobz-sim: " << o.image << ": " << how_it_ended(machine, result) << "\n";
    }
    warn_stray_ports(machine, err);
    // Taken even when --quiet hides it, because the expected screen is compared with it later.
    const std::string art = machine.screen_art();
    if (!o.quiet) out << art;
    if (o.summary) print_summary(o, machine, result, have_map ? &map : nullptr, out);
    if (o.profile && profiler) out << profiler->report(result.tstates);
    status = write_outputs(o, machine, status, run);
    if (!o.coverage.empty() && !write_coverage(o, map, *profiler))
        status = run.fail(exit_bad_input, o.coverage + ": cannot write the coverage");
    // The comparison comes first in the condition, so a difference is printed even after another
    // failure, but it changes the status only when nothing failed before. A run that hit the limit
    // with a wrong display shows the difference and still returns exit_limit.
    if (!o.expect_screen.empty() && !screen_matches(expected, art, o.expect_screen, err) &&
        status == exit_ended)
        status = exit_mismatch;
    if (checks.any()) {
        const std::string where =
            have_map ? where_in_source(machine, map) : "unknown (no listing beside the image)";
        // Comes last and receives the status so far, so the checks have the final word on what the
        // command returns.
        status = state::apply_checks(checks, {machine, result}, status, where,
                                     "tobz-sim: " + o.image + ": ", err);
    }
    return status;
}

}  // namespace tobz::sim
