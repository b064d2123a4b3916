// SPDX-License-Identifier: GPL-2.0-or-later
// tobz_bench: the benchmark table of the compiler and the simulator, run on demand (make bench).
//
// Compile time: tobz on generated programs at 1, 2, 4 and 8 times a base size (the largest near
// the image limit, 30733 bytes up to 0x790C), beside sdasz80 + sdldz80 assembling and linking
// tobz's own listing of the same program, and beside cat copying the .asm and .ihx (the I/O
// floor). All three are timed as processes, interleaved, median of --runs runs with min and max.
// The in-process column times tobz::compile_text alone, without process start or files, to show
// the scaling of the compiler proper. Peak memory is the child's ru_maxrss. Simulator speed:
// emulated T-states per second of tobz-sim (our Z80 core) on two endless programs against the same
// machine on z80ex (tobz_machine_run) and against bare z80ex, on the same images.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/process.h"
#include "bench/program_generator.h"
#include "bench/stats.h"
#include "driver/compile_driver.h"
#include "fileio/whole_file.h"
#include "runtime/tools/memory_image.h"
#include "target/memory_map.h"

namespace fs = std::filesystem;
using namespace tobz::bench;

namespace {

// Target 0x0100-0x790C: the image stops short of the system byte.
constexpr std::size_t image_limit = tobz::target::image_end - tobz::target::load_address;
// The order matters: print_goals takes the first row as the smallest program and the last as the
// largest, and base_blocks divides by 8 to match the last entry.
constexpr int scales[] = {1, 2, 4, 8};

// A tool path left empty means the option was not given. parse_options decides which of them must
// be present, and main and measure_sim leave out the parts whose optional tools are missing.
struct Options {
    std::string tobz, sim, machine, bare, sdas, sdld, peak_rss, cat = "/bin/cat";
    fs::path work = "bench-work";
    fs::path programs;  // the simulator programs, bench/programs
    int runs = 15;
    // One budget for all simulators: it replaces {T} in sim_args and is passed as an argument to
    // the bare and machine programs, so their CPU times compare the same amount of emulated work.
    unsigned long long sim_tstates = 400'000'000;
    // Used only to turn measured speed into multiples of real time; no simulator is told about it.
    double clock_hz = 4'000'000;
    // --limit ends the run with status 3 once the budget is spent; the programs never end.
    std::string sim_args = "--limit {T} --quiet --no-listing {IHX}";
    int profile_compiles = 0;  // > 0: only compile one program this often, for perf
    int profile_scale = 8;
};

// Returns true so that set_option can store a value and report success in one expression. T is
// deduced from both parameters, so the value must have exactly the field's type; that is why the
// path options wrap their text in fs::path.
template <typename T>
bool assign(T& to, T value) {
    to = value;
    return true;
}

// Returns false for an unknown flag, which makes parse_options refuse the whole command line. Text
// that is not a number becomes 0 in the numeric options, so `--runs x` is then turned down by the
// check for runs < 1.
bool set_option(Options& o, std::string_view flag, const std::string& v) {
    if (flag == "--tobz") return assign(o.tobz, v);
    if (flag == "--sim") return assign(o.sim, v);
    if (flag == "--bare") return assign(o.bare, v);
    if (flag == "--machine") return assign(o.machine, v);
    if (flag == "--sdas") return assign(o.sdas, v);
    if (flag == "--sdld") return assign(o.sdld, v);
    if (flag == "--peak-rss") return assign(o.peak_rss, v);
    if (flag == "--work") return assign(o.work, fs::path{v});
    if (flag == "--programs") return assign(o.programs, fs::path{v});
    if (flag == "--runs") return assign(o.runs, std::atoi(v.c_str()));
    if (flag == "--sim-tstates")
        return assign(o.sim_tstates, std::strtoull(v.c_str(), nullptr, 10));
    if (flag == "--clock-hz") return assign(o.clock_hz, std::atof(v.c_str()));
    if (flag == "--sim-args") return assign(o.sim_args, v);
    if (flag == "--profile-compile") return assign(o.profile_compiles, std::atoi(v.c_str()));
    if (flag == "--profile-scale") return assign(o.profile_scale, std::atoi(v.c_str()));
    return false;
}

// Gives nullopt for a command line that cannot be run, and main then prints the usage text. If a
// flag is repeated, the last value wins.
std::optional<Options> parse_options(int argc, char** argv) {
    Options o;
    // Each flag takes one value, so with the program name argc is odd: two options make 5. An even
    // count means that a flag lacks its value.
    if (argc % 2 == 0) {
        return std::nullopt;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!set_option(o, argv[i], argv[i + 1])) {
            return std::nullopt;
        }
    }
    // Profiling compiles inside this process, so it returns before the check for the external
    // tools.
    if (o.profile_compiles > 0) {
        return o.profile_scale >= 1 ? std::optional<Options>{o} : std::nullopt;
    }
    // --sim, --bare and --machine may be missing here: the compile table and its goals can be
    // produced without them.
    if (o.tobz.empty() || o.sdas.empty() || o.sdld.empty() || o.peak_rss.empty() || o.runs < 1) {
        return std::nullopt;
    }
    return o;
}

// The stream is a temporary, so the file is flushed and closed when the statement ends, before a
// child process is started to read it.
void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Seconds in, milliseconds out with two decimals: 0.01234 becomes "12.34".
std::string ms(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds * 1000);
    return text;
}

std::string ms_range(const Summary& s) {
    return ms(s.median) + " [" + ms(s.min) + "-" + ms(s.max) + "]";
}

std::string fixed(double value, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

const char* verdict(bool met) {
    return met ? "met" : "MISSED";
}

// Ends the benchmark with status 1, as distinct from 2 for wrong usage. Being noreturn, it lets
// callers go on after the check as if the condition held.
[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "tobz_bench: %s\n", message.c_str());
    std::exit(1);
}

// ---------------------------------------------------------------- compile time

struct CompileRow {
    int scale = 0;
    int blocks = 0;
    std::size_t lines = 0;
    std::size_t image = 0;
    std::size_t listing = 0;
    // Whether the image from tobz and the one from sdasz80 + sdldz80 agree byte for byte; set by
    // finish_case.
    bool same_image = false;
    Summary tobz, assembler, floor, in_process;
    long peak_rss_kib = 0;
};

std::size_t compiled_size(int blocks) {
    return tobz::compile_text(generate_program(blocks), "size.bas").image.size();
}

// The base block count whose 8-fold program still fits the image: measured, not assumed, so that
// the table follows the code generator as it changes.
int base_blocks() {
    // Two sizes give a straight line: the difference cancels the part that does not depend on the
    // block count. If 8 blocks take 3000 bytes and 16 take 5400, a block costs 2400 / 8 = 300 and
    // the fixed part is 3000 - 2400 = 600.
    const auto small = compiled_size(8);
    const auto large = compiled_size(16);
    const auto per_block = (large - small) / 8;
    const auto fixed_part = small - 8 * per_block;
    // Continuing with those numbers and a limit of about 30700 bytes, (30700 - 600) / 300 gives
    // 100 blocks that fit.
    const auto fit = static_cast<int>((image_limit - fixed_part) / per_block);
    // The generator's own maximum is applied before the division, so it bounds the largest program
    // and not the base. Rounding down keeps 8 times the base within the fit: 100 / 8 is 12, and
    // the largest program has 96 blocks.
    return std::min(fit, max_blocks) / 8;
}

std::size_t count_lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Compares what the two Intel HEX files load into memory, so a different split into records does
// not count as a difference. A file that does not parse counts as not the same.
bool same_image(const fs::path& a, const fs::path& b) {
    const auto first =
        tobz::runtime_gen::parse_intel_hex(tobz::fileio::whole_file_text(a.string()));
    const auto second =
        tobz::runtime_gen::parse_intel_hex(tobz::fileio::whole_file_text(b.string()));
    if (!first.error.empty() || !second.error.empty()) {
        return false;
    }
    // The counter is wider than 16 bits because it has to reach 0x10000 to end the loop after
    // address 0xFFFF.
    for (std::uint32_t address = 0; address < 0x10000; ++address) {
        // Checking which addresses were written as well as their values catches a byte that one
        // file sets and the other leaves out, even if both images read the same value there.
        if (first.image.written(address) != second.image.written(address) ||
            first.image.at(address) != second.image.at(address)) {
            return false;
        }
    }
    return true;
}

// Peak resident memory of one run of the command, measured by the small peak_rss launcher.
long peak_rss_kib(const Options& o, const std::vector<std::string>& command) {
    const auto report = (o.work / "peak_rss.txt").string();
    // The launcher's argument order is its own path, the report file, then the command to be
    // measured with its arguments.
    std::vector<std::string> launched = {o.peak_rss, report};
    launched.insert(launched.end(), command.begin(), command.end());
    // -1 marks a measurement that failed, since a real peak is a positive number.
    if (run_process(launched, "/dev/null").status != 0) {
        return -1;
    }
    return std::atol(tobz::fileio::whole_file_text(report).c_str());
}

// The status is checked after the second clock reading, and the outcome lives until the function
// returns, so neither the check nor freeing the result is in the measured time. A program that
// fails to compile ends the benchmark, because its time would mean nothing.
double time_in_process(const std::string& source) {
    const auto start = std::chrono::steady_clock::now();
    const auto outcome = tobz::compile_text(source, "bench.bas");
    const auto stop = std::chrono::steady_clock::now();
    if (outcome.status != 0) fail("the generated program does not compile:\n" + outcome.err);
    return std::chrono::duration<double>(stop - start).count();
}

// One program of the scaling series with its commands and the samples taken so far.
struct CompileCase {
    CompileRow row;
    // `linked` is kept apart from `ihx` so that the linker does not overwrite the image from tobz;
    // same_image needs both at the end. The underscore in `asm_` is there because asm is a C++
    // keyword.
    std::string source, asm_, ihx, linked, copy;
    std::vector<std::string> tobz_cmd, sdas_cmd, sdld_cmd, cat_cmd;
    // Samples in seconds. The three process lists grow by one in a round of sample_processes; in_s
    // is filled later, in the in-process rounds, and gets three times as many.
    std::vector<double> tobz_s, asm_s, floor_s, in_s;
};

// Writes the source, fixes the file names and command lines, and runs tobz once. All files share
// the stem, for example prog4x, so the sizes do not overwrite one another in the work directory.
CompileCase prepare_case(const Options& o, int scale, int blocks) {
    CompileCase c;
    c.row.scale = scale;
    c.row.blocks = blocks;
    const auto stem = (o.work / ("prog" + std::to_string(scale) + "x")).string();
    const auto bas = stem + ".bas", rel = stem + ".rel";
    c.asm_ = stem + ".asm";
    c.ihx = stem + ".ihx";
    c.linked = stem + "_sdld.ihx";
    c.copy = stem + ".copy";
    c.source = generate_program(blocks);
    write_text(bas, c.source);
    c.row.lines = count_lines(c.source);
    c.tobz_cmd = {o.tobz, bas};
    c.sdas_cmd = {o.sdas, "-o", rel, c.asm_};
    // The code area is placed at 0x0100, where the target image starts; linked at another address,
    // the result could not match the image from tobz in same_image.
    c.sdld_cmd = {o.sdld, "-n", "-i", "-b", "_CODE=0x0100", c.linked, rel};
    c.cat_cmd = {o.cat, c.asm_, c.ihx};
    // This untimed run has to come first: the assembler and cat read the .asm and .ihx files,
    // which nothing in this function writes itself. It also stops the benchmark early if tobz
    // cannot handle the program.
    if (run_process(c.tobz_cmd, "/dev/null").status != 0) fail("tobz failed on " + bas);
    return c;
}

// Takes one sample of each of the three contenders. The order inside is fixed: the linker needs
// the .rel file that the assembler has just written.
void sample_processes(CompileCase& c) {
    c.tobz_s.push_back(run_process(c.tobz_cmd, "/dev/null").seconds);
    const auto assembled = run_process(c.sdas_cmd, "/dev/null");
    const auto link = run_process(c.sdld_cmd, "/dev/null");
    if (assembled.status != 0 || link.status != 0) fail("sdasz80/sdldz80 refused " + c.asm_);
    // Assembling and linking are two processes, and their sum is what is set against the single
    // tobz process.
    c.asm_s.push_back(assembled.seconds + link.seconds);
    // The output goes to a real file rather than /dev/null, so the floor includes writing the data
    // as well as reading it.
    c.floor_s.push_back(run_process(c.cat_cmd, c.copy).seconds);
}

// Turns the collected samples into the table row. It runs after all timing rounds, so the memory
// runs and the extra compilation here do not disturb the samples.
void finish_case(const Options& o, CompileCase& c) {
    // The largest of three runs is kept, as the figure is meant to be a peak.
    for (int i = 0; i < 3; ++i) {
        c.row.peak_rss_kib = std::max(c.row.peak_rss_kib, peak_rss_kib(o, c.tobz_cmd));
    }
    c.row.tobz = summarize(c.tobz_s);
    c.row.assembler = summarize(c.asm_s);
    c.row.floor = summarize(c.floor_s);
    c.row.in_process = summarize(c.in_s);
    // The image size is taken from a compilation in this process, since the .ihx file is hex text
    // and its length is not the size of the image.
    c.row.image = tobz::compile_text(c.source, "bench.bas").image.size();
    c.row.listing = fs::file_size(c.asm_);
    c.row.same_image = same_image(c.ihx, c.linked);
}

// Every sample round visits every size, so that a change in the machine's load during the run
// falls on all sizes alike instead of on whichever size was being timed.
std::vector<CompileRow> measure_compiles(const Options& o, int base) {
    std::vector<CompileCase> cases;
    for (const int scale : scales) {
        cases.push_back(prepare_case(o, scale, base * scale));
    }
    // The outer loop is the round and the inner one the size. With 15 runs and four sizes, the
    // sequence is 1x, 2x, 4x, 8x, repeated 15 times.
    for (int i = 0; i < o.runs; ++i) {
        for (auto& c : cases) sample_processes(c);
    }
    // In rounds of their own, after a warm-up: between process runs the caches are cold.
    for (auto& c : cases) time_in_process(c.source);
    // Three times the process runs, as the table's column heading says; keep the two in step.
    for (int i = 0; i < 3 * o.runs; ++i) {
        for (auto& c : cases) c.in_s.push_back(time_in_process(c.source));
    }
    std::vector<CompileRow> rows;
    for (auto& c : cases) {
        finish_case(o, c);
        rows.push_back(c.row);
    }
    return rows;
}

// Both ratio columns divide medians but read in opposite directions: asm/tobz is better when
// larger, tobz/floor when smaller. With tobz at 2 ms, the assembler at 30 ms and cat at 1 ms they
// show 15.0 and 2.00.
void print_compile_table(const std::vector<CompileRow>& rows, int runs, long baseline_kib) {
    std::printf("\n## Compile time (ms, median [min-max] of %d runs, each a process)\n\n", runs);
    std::printf(
        "| size | blocks | lines | image B | listing B | tobz | sdasz80+sdldz80 | "
        "asm/tobz | cat floor | tobz/floor | in-process compile_text (3x runs) | peak KiB | "
        "same image |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const auto& r : rows) {
        std::printf("| %dx | %d | %zu | %zu | %zu | %s | %s | %s | %s | %s | %s | %ld | %s |\n",
                    r.scale, r.blocks, r.lines, r.image, r.listing, ms_range(r.tobz).c_str(),
                    ms_range(r.assembler).c_str(),
                    fixed(r.assembler.median / r.tobz.median, 1).c_str(), ms_range(r.floor).c_str(),
                    fixed(r.tobz.median / r.floor.median, 2).c_str(),
                    ms_range(r.in_process).c_str(), r.peak_rss_kib, r.same_image ? "yes" : "NO");
    }
    std::printf("\nPeak memory of `tobz --version` (the process before any compiling): %ld KiB\n",
                baseline_kib);
}

// ---------------------------------------------------------------- simulator

struct SimRow {
    std::string program;
    unsigned long long tstates = 0;
    // on_z80ex keeps its default value when no --machine program was given.
    Summary sim, on_z80ex, bare;
    // Stays false if tobz does not compile the program; the tables then print a failed row instead
    // of computing ratios from empty summaries.
    bool ok = false;
};

// Splits at white space first and substitutes afterwards, so a path with spaces put in for {IHX}
// remains a single argument. A placeholder is recognised only as a whole word: `--limit={T}` would
// be passed on unchanged. Quotes in the text have no special meaning.
std::vector<std::string> split_args(const std::string& text, const std::string& tstates,
                                    const std::string& ihx) {
    std::vector<std::string> args;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        if (word == "{T}") word = tstates;
        if (word == "{IHX}") word = ihx;
        args.push_back(word);
    }
    return args;
}

SimRow measure_sim(const Options& o, const std::string& name, int runs) {
    SimRow row;
    row.program = name;
    row.tstates = o.sim_tstates;
    const auto bas = (o.work / (name + ".bas")).string();
    const auto ihx = (o.work / (name + ".ihx")).string();
    // Compiling a copy keeps the generated files out of the programs directory. Overwriting is
    // needed because copy_file would otherwise throw when the work directory still holds the copy
    // from an earlier run.
    fs::copy_file(o.programs / (name + ".bas"), bas, fs::copy_options::overwrite_existing);
    if (run_process({o.tobz, bas}, "/dev/null").status != 0) {
        return row;
    }
    std::vector<std::string> sim_cmd = {o.sim};
    for (auto& arg : split_args(o.sim_args, std::to_string(o.sim_tstates), ihx)) {
        sim_cmd.push_back(arg);
    }
    const std::vector<std::string> bare_cmd = {o.bare, ihx, std::to_string(o.sim_tstates)};
    const std::vector<std::string> machine_cmd = {o.machine, ihx, std::to_string(o.sim_tstates),
                                                  "z80ex"};
    std::vector<double> sim_s, machine_s, bare_s;
    // Rewritten in each round, so after the loop it holds the output of the last one. The failed
    // row in the table points to the .err file beside it.
    const auto log = (o.work / (name + ".sim.out")).string();
    row.ok = true;
    for (int i = 0; i < runs; ++i) {
        const auto simulated = run_process(sim_cmd, log, log + ".err");
        const auto bare = run_process(bare_cmd, "/dev/null");
        // Status 3 is how tobz-sim reports that the T-state budget is spent, the normal end for
        // these endless programs. One bad round marks the row as failed for good.
        row.ok = row.ok && (simulated.status == 0 || simulated.status == 3) && bare.status == 0;
        // CPU time instead of elapsed time, so that waiting for a processor is not counted against
        // a simulator.
        sim_s.push_back(simulated.cpu_seconds);
        bare_s.push_back(bare.cpu_seconds);
        if (o.machine.empty()) continue;
        const auto on_z80ex = run_process(machine_cmd, "/dev/null");
        row.ok = row.ok && on_z80ex.status == 0;
        machine_s.push_back(on_z80ex.cpu_seconds);
    }
    row.sim = summarize(sim_s);
    row.bare = summarize(bare_s);
    // Without --machine there are no samples, and nothing to summarize.
    if (!machine_s.empty()) row.on_z80ex = summarize(machine_s);
    return row;
}

// Millions of T-states per second: 400,000,000 in 0.5 s give 800.
double mtps(unsigned long long tstates, double seconds) {
    return static_cast<double>(tstates) / seconds / 1e6;
}

void print_sim_table(const std::vector<SimRow>& rows, const Options& o, int runs) {
    std::printf(
        "\n## Simulator speed (%llu T-states per run; CPU seconds of the process, median "
        "[min-max] of %d runs, interleaved; real time at %.2f MHz)\n\n",
        o.sim_tstates, runs, o.clock_hz / 1e6);
    std::printf(
        "| program | tobz-sim s | tobz-sim MT/s | bare z80ex s | bare MT/s | "
        "sim/bare (medians) | sim/bare (minima) | x real time | machine on z80ex s | "
        "sim/machine-on-z80ex (minima) |\n"
        "|---|---|---|---|---|---|---|---|---|---|\n");
    for (const auto& r : rows) {
        // A failed program still gets a line, so that its absence from the figures is visible.
        if (!r.ok) {
            std::printf("| %s | failed (see %s.sim.out.err) | | | | | | | | |\n", r.program.c_str(),
                        r.program.c_str());
            continue;
        }
        const double sim_rate = mtps(r.tstates, r.sim.median);
        const double bare_rate = mtps(r.tstates, r.bare.median);
        // The percentages are speeds relative to the other simulator, so above 100% tobz-sim is
        // faster. Since the T-states are equal, the ratio of speeds is the inverse ratio of times:
        // 0.5 s against 1.0 s bare gives 200%. At 800 MT/s and a 4 MHz clock, the real-time column
        // shows 800e6 / 4e6 = 200.
        std::printf(
            "| %s | %s [%s-%s] | %s | %s [%s-%s] | %s | %s%% | %s%% | %s | %s [%s-%s] | %s%% |\n",
            r.program.c_str(), fixed(r.sim.median, 3).c_str(), fixed(r.sim.min, 3).c_str(),
            fixed(r.sim.max, 3).c_str(), fixed(sim_rate, 1).c_str(),
            fixed(r.bare.median, 3).c_str(), fixed(r.bare.min, 3).c_str(),
            fixed(r.bare.max, 3).c_str(), fixed(bare_rate, 1).c_str(),
            fixed(100 * sim_rate / bare_rate, 0).c_str(),
            fixed(100 * r.bare.min / r.sim.min, 0).c_str(),
            fixed(sim_rate * 1e6 / o.clock_hz, 0).c_str(), fixed(r.on_z80ex.median, 3).c_str(),
            fixed(r.on_z80ex.min, 3).c_str(), fixed(r.on_z80ex.max, 3).c_str(),
            fixed(100 * r.on_z80ex.min / r.sim.min, 0).c_str());
    }
}

// ---------------------------------------------------------------- goals

// The sizes (as "1x 2x") at which a ratio misses its goal, or "none".
template <typename Misses>
std::string missed_at(const std::vector<CompileRow>& rows, Misses misses) {
    std::string sizes;
    for (const auto& r : rows) {
        // The predicate describes a miss, so it must be the exact opposite of the condition given
        // to verdict for the same goal, such as < 10 against >= 10.
        if (misses(r)) {
            // Appended piece by piece: GCC 12 at -O3 misreads "literal" + std::string as an
            // overlapping copy (-Wrestrict).
            if (!sizes.empty()) sizes += ' ';
            sizes += std::to_string(r.scale);
            sizes += 'x';
        }
    }
    return sizes.empty() ? "none" : sizes;
}

// Needs at least one compile row, and the rows in the order of `scales`. A missed goal is only
// printed; it does not change the exit status.
void print_goals(const std::vector<CompileRow>& rows, const std::vector<SimRow>& sims,
                 const Options& o) {
    const auto& first = rows.front();
    const auto& last = rows.back();
    const auto asm_ratio = [](const CompileRow& r) { return r.assembler.median / r.tobz.median; };
    const auto floor_ratio = [](const CompileRow& r) { return r.tobz.median / r.floor.median; };
    // Largest over smallest program, 8 times the blocks. From 1.0 ms to 8.8 ms is a growth of 8.8
    // and meets the limit of 9, which leaves a little room above strictly linear cost.
    const double growth = last.tobz.median / first.tobz.median;
    const double growth_in = last.in_process.median / first.in_process.median;
    const double growth_in_min = last.in_process.min / first.in_process.min;
    const double mib = static_cast<double>(last.peak_rss_kib) / 1024;
    std::printf(
        "\n## Goals (ratios judged on the largest program; smaller sizes that miss are named)"
        "\n\n| goal | measured | | misses at |\n|---|---|---|---|\n");
    std::printf("| tobz >= 10x faster than sdasz80+sdldz80 | %sx | %s | %s |\n",
                fixed(asm_ratio(last), 1).c_str(), verdict(asm_ratio(last) >= 10),
                missed_at(rows, [&](const CompileRow& r) { return asm_ratio(r) < 10; }).c_str());
    std::printf("| tobz within 3x of the cat floor | %sx | %s | %s |\n",
                fixed(floor_ratio(last), 2).c_str(), verdict(floor_ratio(last) <= 3),
                missed_at(rows, [&](const CompileRow& r) { return floor_ratio(r) > 3; }).c_str());
    // One verdict covers three growth figures, so a single one above 9 is enough to miss the goal.
    std::printf(
        "| 8x program costs <= 9x the time | %sx as a process, in-process %sx "
        "(medians) and %sx (minima) | %s | |\n",
        fixed(growth, 2).c_str(), fixed(growth_in, 2).c_str(), fixed(growth_in_min, 2).c_str(),
        verdict(growth <= 9 && growth_in <= 9 && growth_in_min <= 9));
    std::printf("| peak memory of one compilation < 4 MiB | %s MiB (%d-block program) | %s | |\n",
                fixed(mib, 2).c_str(), last.blocks, verdict(mib < 4));
    // If the simulator part was skipped, the list is empty and the goals table simply has no
    // simulator rows.
    for (const auto& s : sims) {
        if (!s.ok) {
            std::printf("| simulator (%s) | failed | MISSED | |\n", s.program.c_str());
            continue;
        }
        // Judged on the minima: other load on the machine only ever adds CPU time, to either side
        // at random, and the fastest of the interleaved runs is the least disturbed.
        const double ratio = s.bare.min / s.sim.min;
        // Shown beside the minima for comparison; it plays no part in the verdict.
        const double ratio_median = s.bare.median / s.sim.median;
        const double real = mtps(s.tstates, s.sim.median) * 1e6 / o.clock_hz;
        std::printf("| tobz-sim >= 2x bare z80ex (%s) | %sx (minima; medians %sx) | %s | |\n",
                    s.program.c_str(), fixed(ratio, 2).c_str(), fixed(ratio_median, 2).c_str(),
                    verdict(ratio >= 2));
        std::printf("| tobz-sim >= 50x real time (%s) | %sx | %s | |\n", s.program.c_str(),
                    fixed(real, 0).c_str(), verdict(real >= 50));
    }
}

}  // namespace

// Returns 2 for wrong usage and 0 once the report is printed.
int main(int argc, char** argv) {
    const auto options = parse_options(argc, argv);
    if (!options) {
        std::fprintf(stderr,
                     "usage: tobz_bench --tobz PATH --sdas PATH --sdld PATH --peak-rss PATH [--sim "
                     "PATH --bare PATH [--machine PATH] "
                     "--programs DIR] [--work DIR] [--runs N] [--sim-tstates N] [--clock-hz HZ] "
                     "[--sim-args 'ARGS with {T} and {IHX}']\n"
                     "       tobz_bench --profile-compile N [--profile-scale K]\n");
        return 2;
    }
    const auto& o = *options;
    // Found before the modes part, because profiling scales its program from the same base as the
    // table does.
    const int base = base_blocks();
    if (o.profile_compiles > 0) {
        // Under perf record: the compiler proper, without process start or files.
        const auto source = generate_program(base * o.profile_scale);
        double total = 0;
        for (int i = 0; i < o.profile_compiles; ++i) {
            total += time_in_process(source);
        }
        std::printf("%d compilations of %d blocks, %.3f ms each\n", o.profile_compiles,
                    base * o.profile_scale, total * 1000 / o.profile_compiles);
        return 0;
    }
    // Must come before measure_compiles, which writes its programs there. A directory that already
    // exists is accepted.
    fs::create_directories(o.work);
    std::printf("# tobz benchmarks\n\nGenerated programs: base %d blocks; work files in %s\n", base,
                o.work.c_str());
    const auto rows = measure_compiles(o, base);
    print_compile_table(rows, o.runs, peak_rss_kib(o, {o.tobz, "--version"}));
    std::vector<SimRow> sims;
    // Both are needed, since the speed goal is a ratio between the two.
    if (!o.sim.empty() && !o.bare.empty()) {
        // Keeps the count between 3 and 9, as these runs are long: the default 15 becomes 9, 5
        // stays 5, and 1 becomes 3.
        const int sim_runs = std::max(3, std::min(o.runs, 9));
        for (const char* name : {"loop", "draw"}) {
            sims.push_back(measure_sim(o, name, sim_runs));
        }
        print_sim_table(sims, o, sim_runs);
    }
    print_goals(rows, sims, o);
    return 0;
}
