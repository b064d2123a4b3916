// SPDX-License-Identifier: GPL-2.0-or-later
#include "web/api/playground.h"

#include <charconv>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/compile_driver.h"
#include "fileio/intel_hex.h"
#include "lint/source_facts.h"
#include "lint/warning_report.h"
#include "sim/cli.h"
#include "sim/hex.h"
#include "sim/keys.h"
#include "sim/live/key_map.h"
#include "sim/live/live_core.h"
#include "sim/machine.h"
#include "sim/options.h"
#include "sim/png.h"
#include "sim/profile.h"
#include "sim/source_map.h"
#include "sim/wav.h"
#include "target/memory_map.h"

using namespace tobz;
using namespace tobz::sim;

namespace {

// Compiles a program text, loads the image into a simulated machine and lets the caller drive it
// in slices, with all results and the current run kept in one session object. A compile stores its
// outputs and, on success, the image and listing that a later reset builds a run from. Run calls
// then advance that run, key calls act at its current T-state, and queries read its state. Results
// go out as pointers into session buffers, some of which several functions share. Without a run
// the queries give blank or default values.
struct Mark {
    int line, column, severity;
    std::string text;
};

struct Compiled {
    CompileOutcome outcome;
    std::string hex;
    std::string messages;
    std::vector<Mark> marks;
};

// "path:12:5: warning: ..." or "path:12:5:message": the place and the kind of one message line.
std::optional<Mark> mark_of(std::string_view line, std::string_view path) {
    // The length test comes first so that line[path.size()] exists; a line that is only the path
    // is rejected here.
    if (line.size() <= path.size() || line.substr(0, path.size()) != path ||
        line[path.size()] != ':')
        return std::nullopt;
    std::string_view rest = line.substr(path.size() + 1);
    Mark mark{0, 0, 0, std::string(line)};
    // Each call eats digits and the colon behind them. With path "a.bas", "a.bas:12:5: warning: x"
    // leaves "12:5: warning: x"; the first call stores 12 and the second 5, leaving " warning: x"
    // for the severity tests. Digits with no colon after them fail, and so does the whole line.
    auto number = [&rest](int& value) {
        const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
        if (ec != std::errc{} || end == rest.data() + rest.size() || *end != ':') return false;
        rest.remove_prefix(static_cast<std::size_t>(end - rest.data()) + 1);
        return true;
    };
    if (!number(mark.line) || !number(mark.column)) return std::nullopt;
    // The tag must follow the column's colon directly, with its leading space; any other text
    // keeps severity 0, an error.
    if (rest.starts_with(" warning:")) mark.severity = 1;
    if (rest.starts_with(" note:")) mark.severity = 2;
    return mark;
}

// A message that names a label rather than a place ("path:#X:unknown label") is marked where
// the label is first used.
std::optional<Mark> label_mark(std::string_view line, std::string_view path,
                               const lint::SourceFacts& facts) {
    // Four more characters than the path are required, as in ":#X:", so the reads of rest[0] to
    // rest[2] stay in bounds.
    if (line.size() < path.size() + 4 || line.substr(0, path.size()) != path) return std::nullopt;
    const std::string_view rest = line.substr(path.size());
    if (rest[0] != ':' || rest[1] != '#') return std::nullopt;
    // The first entry in facts.uses with this name wins, so the mark's place depends on the order
    // of that list.
    for (const lint::LabelSite& use : facts.uses)
        if (use.name == rest[2]) return Mark{use.site.line, use.site.column, 0, std::string(line)};
    // A label with no recorded use still gets a mark, at the top of the text, so that its message
    // is not lost.
    return Mark{1, 1, 0, std::string(line)};
}

std::vector<Mark> marks_of(std::string_view messages, std::string_view path,
                           const lint::SourceFacts& facts) {
    std::vector<Mark> marks;
    // Lines that fit neither form are dropped, so there can be fewer marks than message lines. A
    // last line without a newline is still read: find gives npos, substr takes the rest, and the
    // prefix removed is then the whole remainder.
    while (!messages.empty()) {
        const std::size_t end = messages.find('\n');
        const std::string_view line = messages.substr(0, end);
        messages.remove_prefix(end == std::string_view::npos ? messages.size() : end + 1);
        if (auto mark = mark_of(line, path)) {
            marks.push_back(*mark);
        } else if (auto label = label_mark(line, path, facts)) {
            marks.push_back(*label);
        }
    }
    return marks;
}

// The run of one image: the machine, the live core that cuts it into slices and takes the keys,
// the listing's map and the profiler.
struct Run {
    // The core is built on the machine, so machine must stay declared before core: members are
    // initialised in declaration order, whatever the order written here.
    Run(std::uint8_t model, std::span<const std::uint8_t> image, std::uint64_t limit)
        : machine(config(model)), core(machine, limit) {
        machine.load(target::load_address, image);
        core.keep_speaker_edges();  // the WAV download holds the whole run
    }
    static MachineConfig config(std::uint8_t model) {
        MachineConfig c;
        c.model = model;
        c.port_trace = PortTrace::stray_only;
        return c;
    }
    Machine machine;
    live::LiveCore core;
    SourceMap map;
    bool have_map = false;
    std::unique_ptr<LineProfiler> profiler;
    bool profiled = false;  // the last stretch has been counted
};

int state_of(live::LiveState s) {
    switch (s) {
        case live::LiveState::running:
            return TOBZ_PG_RUNNING;
        case live::LiveState::waiting_for_key:
            return TOBZ_PG_KEY_WAIT;
        case live::LiveState::ended:
            break;
    }
    // The ended case breaks out to here, so a value outside the enumeration also counts as ended.
    return TOBZ_PG_ENDED;
}

// A key of the PC by the page's name for it: one character, or a name of the key map.
struct PcInput {
    // A code of -1 means no key code, and a zero matrix.port means no matrix key. With both unset
    // and no control, the name is unknown to the key map.
    int code = -1;
    live::MatrixKey matrix{};
    live::Control control = live::Control::none;
};

PcInput pc_input(std::string_view name) {
    PcInput in;
    if (name.size() == 1) {
        if (const auto code = live::code_for_character(name[0])) in.code = *code;
        in.matrix = live::matrix_for_character(name[0]);
        return in;
    }
    // The search goes on after a match, so if two rows shared a name the later one would decide.
    for (const live::SpecialKeyRow& row : live::special_keys()) {
        if (name != row.name) continue;
        in.code = row.code;
        in.matrix = row.matrix;
        in.control = row.control;
    }
    return in;
}

}  // namespace

// The session owns all that the C functions return pointers to. The text buffer is shared by the
// end text, the screen art and the profile, and rgba by the screen and the picture, so a caller
// must copy one result before asking for another from the same buffer.
struct TobzPlayground {
    Compiled compiled;
    std::vector<std::uint8_t> image;  // the last good image
    std::string listing;              // and its listing
    std::unique_ptr<Run> run;
    std::string error, text;
    std::vector<std::uint8_t> rgba;
    std::vector<double> edges;
};

extern "C" {

// A new session has no image and no run, so a reset fails until a compile has succeeded.
TobzPlayground* tobz_pg_new(void) {
    return new TobzPlayground();
}

// A null session is accepted, as delete ignores it. Every pointer obtained from the session ends
// with it.
void tobz_pg_free(TobzPlayground* pg) {
    delete pg;
}

// Both strings must be non-null and zero-terminated. The result is built in a local and moved into
// the session at the end. A run in progress is left alone and continues with the image it was
// started with.
int tobz_pg_compile(TobzPlayground* pg, const char* source, const char* path) {
    const std::string_view text = source;
    const std::string_view name = path;
    Compiled c;
    c.outcome = compile_text(text, name);
    const lint::SourceFacts facts = lint::read_source_facts(text);
    c.messages = lint::warning_report(text, name, facts, 0, c.outcome.err);
    c.marks = marks_of(c.messages, name, facts);
    if (c.outcome.status == 0) {
        c.hex = fileio::format_hex_records(c.outcome.image, target::load_address);
        // These are copies because the outcome keeps its own for the getters. A failed compile
        // skips them, so a reset can still start the last program that compiled.
        pg->image = c.outcome.image;
        pg->listing = c.outcome.listing;
    }
    pg->compiled = std::move(c);
    return pg->compiled.outcome.status;
}

// This is the latest compile's image, not pg->image, which a reset loads; the two differ after a
// failed compile.
const uint8_t* tobz_pg_image(TobzPlayground* pg) {
    return pg->compiled.outcome.image.data();
}
int tobz_pg_image_size(TobzPlayground* pg) {
    return static_cast<int>(pg->compiled.outcome.image.size());
}
const char* tobz_pg_listing(TobzPlayground* pg) {
    return pg->compiled.outcome.listing.c_str();
}
const char* tobz_pg_hex(TobzPlayground* pg) {
    return pg->compiled.hex.c_str();
}
const char* tobz_pg_out(TobzPlayground* pg) {
    return pg->compiled.outcome.out.c_str();
}
const char* tobz_pg_messages(TobzPlayground* pg) {
    return pg->compiled.messages.c_str();
}
int tobz_pg_mark_count(TobzPlayground* pg) {
    return static_cast<int>(pg->compiled.marks.size());
}
// An index outside the list gives null, which the four getters turn into 0 or an empty string. The
// pointer holds until the next compile replaces the marks.
static const Mark* mark_at(TobzPlayground* pg, int i) {
    if (i < 0 || i >= tobz_pg_mark_count(pg)) return nullptr;
    return &pg->compiled.marks[static_cast<std::size_t>(i)];
}
int tobz_pg_mark_line(TobzPlayground* pg, int i) {
    const Mark* m = mark_at(pg, i);
    return m ? m->line : 0;
}
int tobz_pg_mark_column(TobzPlayground* pg, int i) {
    const Mark* m = mark_at(pg, i);
    return m ? m->column : 0;
}
int tobz_pg_mark_severity(TobzPlayground* pg, int i) {
    const Mark* m = mark_at(pg, i);
    return m ? m->severity : 0;
}
const char* tobz_pg_mark_text(TobzPlayground* pg, int i) {
    const Mark* m = mark_at(pg, i);
    return m ? m->text.c_str() : "";
}

int tobz_pg_reset(TobzPlayground* pg, int model, double limit, int profile) {
    // The old run goes before the arguments are checked, so a refused reset leaves the session
    // without a run.
    pg->run.reset();
    // Writing the limit test as a negated comparison also refuses NaN, for which limit >= 0 is
    // false.
    if (model < 0 || model > 0xFF || pg->image.empty() || !(limit >= 0)) return -1;
    // Converting a double beyond the 64-bit range is undefined, so values from 1.8e19, just under
    // 2 to the 64th, become forever instead of being cast.
    const std::uint64_t cap =
        limit == 0 || limit >= 1.8e19 ? forever : static_cast<std::uint64_t>(limit);
    auto run = std::make_unique<Run>(static_cast<std::uint8_t>(model), pg->image, cap);
    fileio::InputError error;
    // A listing that does not parse is no failure: the program still runs, but without source
    // lines, and a requested profile stays empty.
    run->have_map = run->map.parse(pg->listing, error);
    if (run->have_map) {
        run->machine.watch_range(run->map.user_start(),
                                 static_cast<std::uint16_t>(run->map.user_end() + 3));
        if (profile) {
            run->profiler = std::make_unique<LineProfiler>(run->map);
            // The machine gets a bare pointer; the profiler is owned by the same Run, which must
            // keep it while the machine executes.
            run->machine.set_observer(run->profiler.get());
        }
    }
    pg->run = std::move(run);
    return 0;
}

int tobz_pg_key_script(TobzPlayground* pg, const char* text) {
    if (!pg->run) return -1;
    fileio::InputError error;
    // The script is tried on a scratch object first, so one with an error leaves the machine's own
    // keys untouched.
    KeyScript check;
    if (!check.parse(text, error)) {
        pg->error = fileio::located("keys", error);
        return -1;
    }
    pg->run->machine.keys().parse(text, error);
    return 0;
}

const char* tobz_pg_error(TobzPlayground* pg) {
    return pg->error.c_str();
}

int tobz_pg_run(TobzPlayground* pg, double tstates) {
    if (!pg->run) return TOBZ_PG_ENDED;
    Run& run = *pg->run;
    const std::uint64_t slice = tstates >= 1.8e19 ? forever : static_cast<std::uint64_t>(tstates);
    const std::uint64_t now = run.core.now();
    // The sum is tested by subtraction so that it cannot pass forever. At now = 100 a slice of 50
    // stops at 150, while a slice of forever exceeds forever - 100 and stays forever.
    const int state = state_of(run.core.run_until(slice > forever - now ? forever : now + slice));
    // The profiler is closed once, on the first slice that ends the run; the flag keeps further
    // calls on an ended run from counting the last stretch again.
    if (state == TOBZ_PG_ENDED && run.profiler && !run.profiled) {
        run.profiler->finish(run.machine.tstates());
        run.profiled = true;
    }
    return state;
}

int tobz_pg_state(TobzPlayground* pg) {
    return pg->run ? state_of(pg->run->core.state()) : TOBZ_PG_ENDED;
}
double tobz_pg_tstates(TobzPlayground* pg) {
    return pg->run ? static_cast<double>(pg->run->core.elapsed()) : 0;
}

int tobz_pg_exit_status(TobzPlayground* pg) {
    return pg->run ? status_of(pg->run->core.result().reason) : exit_bad_input;
}

const char* tobz_pg_end_text(TobzPlayground* pg) {
    pg->text = pg->run ? how_it_ended(pg->run->machine, pg->run->core.result()) : "";
    return pg->text.c_str();
}

int tobz_pg_source_line(TobzPlayground* pg) {
    if (!pg->run || !pg->run->have_map) return 0;
    // The address comes from the range that the reset set to be watched; before any fetch there,
    // the answer is 0.
    const auto pc = pg->run->machine.last_watched_fetch();
    if (!pc) return 0;
    const SourceLine* line = pg->run->map.line_at(*pc);
    return line ? line->number : 0;
}

const uint8_t* tobz_pg_screen(TobzPlayground* pg) {
    // The copy below fills the buffer exactly only if the columns take one byte each, which this
    // checks at compile time.
    static_assert(sizeof(ScreenColumns) == target::logical_columns);
    pg->rgba.resize(target::logical_columns);
    const ScreenColumns s = pg->run ? pg->run->machine.screen() : ScreenColumns{};
    std::copy(s.begin(), s.end(), pg->rgba.begin());
    return pg->rgba.data();
}
int tobz_pg_screen_size(void) {
    return target::logical_columns;
}

const char* tobz_pg_screen_art(TobzPlayground* pg) {
    pg->text = pg->run ? pg->run->machine.screen_art() : render_art(ScreenColumns{});
    return pg->text.c_str();
}

const char* tobz_pg_profile(TobzPlayground* pg) {
    pg->text =
        pg->run && pg->run->profiler ? pg->run->profiler->report(pg->run->core.elapsed()) : "";
    return pg->text.c_str();
}

const uint8_t* tobz_pg_picture(TobzPlayground* pg, int scale) {
    const Picture p = render_picture(pg->run ? pg->run->machine.screen() : ScreenColumns{}, scale);
    // Three bytes per pixel become four: two pixels, 6 bytes, need 8, and the second is read from
    // offset 3 and written at offset 4. Alpha is always 0xFF, fully opaque.
    pg->rgba.resize(p.rgb.size() / 3 * 4);
    for (std::size_t i = 0, o = 0; i < p.rgb.size(); i += 3, o += 4) {
        pg->rgba[o] = p.rgb[i];
        pg->rgba[o + 1] = p.rgb[i + 1];
        pg->rgba[o + 2] = p.rgb[i + 2];
        pg->rgba[o + 3] = 0xFF;
    }
    return pg->rgba.data();
}
int tobz_pg_picture_width(int scale) {
    // A blank picture is drawn just to read its width, so the answer follows the renderer's own
    // layout at this scale.
    return render_picture(ScreenColumns{}, scale).width;
}
int tobz_pg_picture_height(int scale) {
    return render_picture(ScreenColumns{}, scale).height;
}
int tobz_pg_default_scale(void) {
    return default_png_scale;
}

// This works without a run too and then writes a blank display, whereas the WAV needs a run.
int tobz_pg_save_png(TobzPlayground* pg, const char* path, int scale) {
    const ScreenColumns s = pg->run ? pg->run->machine.screen() : ScreenColumns{};
    return write_png(path, render_picture(s, scale)) ? 0 : -1;
}

int tobz_pg_save_wav(TobzPlayground* pg, const char* path) {
    if (!pg->run) return -1;
    // The sound covers the run up to the machine's present T-state, so it can be saved before the
    // program has ended.
    const Machine& m = pg->run->machine;
    return write_wav(path,
                     speaker_samples(m.speaker_edges(), m.tstates(), default_clock_hz,
                                     default_sample_rate),
                     default_sample_rate)
               ? 0
               : -1;
}

void tobz_pg_key_down(TobzPlayground* pg, int code) {
    // The range is checked before the cast, which would otherwise wrap: 0x141 would press key
    // 0x41.
    if (!pg->run || code < 0 || code > 0xFF) return;
    pg->run->core.press(static_cast<std::uint8_t>(code), pg->run->core.now());
}

void tobz_pg_key_up(TobzPlayground* pg, int code) {
    if (!pg->run || code < 0 || code > 0xFF) return;
    pg->run->core.release(static_cast<std::uint8_t>(code), pg->run->core.now());
}

int tobz_pg_pc_key_down(TobzPlayground* pg, const char* name) {
    const PcInput in = pc_input(name);
    // Control keys are answered before the run is looked at, so they work with no program loaded.
    // Only break touches the machine here; the rest are left to the caller.
    if (in.control != live::Control::none) {
        if (in.control == live::Control::brk) tobz_pg_break(pg);
        return static_cast<int>(in.control);
    }
    // Without a run nothing is pressed, but the result still tells whether the key map knows the
    // key.
    if (!pg->run) return in.code >= 0 || in.matrix.port ? 0 : -1;
    live::LiveCore& core = pg->run->core;
    if (in.code >= 0) {
        // A key still held ends its hold first, so that a second press is a press of its own.
        core.release(static_cast<std::uint8_t>(in.code), core.now());
        core.press(static_cast<std::uint8_t>(in.code), core.now());
    }
    // A key may have both a key code and matrix bits; then both are pressed, independently of each
    // other.
    if (in.matrix.port)
        core.press_matrix(in.matrix.port, in.matrix.line, in.matrix.bits, core.now());
    return in.code >= 0 || in.matrix.port ? 0 : -1;
}

// The name is looked up afresh, so the release must use the name given at the press: pressing "A"
// and releasing "a" looks up two different characters.
void tobz_pg_pc_key_up(TobzPlayground* pg, const char* name) {
    const PcInput in = pc_input(name);
    if (!pg->run || in.control != live::Control::none) return;
    live::LiveCore& core = pg->run->core;
    if (in.code >= 0) core.release(static_cast<std::uint8_t>(in.code), core.now());
    if (in.matrix.port)
        core.release_matrix(in.matrix.port, in.matrix.line, in.matrix.bits, core.now());
}

void tobz_pg_break(TobzPlayground* pg) {
    if (pg->run) pg->run->core.press_break(pg->run->core.now());
}

int tobz_pg_take_edges(TobzPlayground* pg) {
    pg->edges.clear();
    if (!pg->run) return 0;
    // Edges carry the core's absolute time, so the start of the run is subtracted. With now at
    // 1000 and elapsed at 900 the start is 100, and an edge at 350 is reported as 250.
    const std::uint64_t start = pg->run->core.now() - pg->run->core.elapsed();
    for (const SpeakerEdge& e : pg->run->core.take_speaker_edges()) {
        pg->edges.push_back(static_cast<double>(e.tstate - start));
        pg->edges.push_back(e.high ? 1 : 0);
    }
    // Each edge takes two doubles, so six values make a count of 3.
    return static_cast<int>(pg->edges.size() / 2);
}

// Call tobz_pg_take_edges first for the count; its next call clears and refills this array. With a
// count of 0 the pointer must not be read.
const double* tobz_pg_edge_data(TobzPlayground* pg) {
    return pg->edges.data();
}

double tobz_pg_clock_hz(void) {
    return static_cast<double>(default_clock_hz);
}

double tobz_pg_default_limit(void) {
    return static_cast<double>(default_cli_limit);
}

}  // extern "C"
