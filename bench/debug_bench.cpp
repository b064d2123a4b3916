// SPDX-License-Identifier: GPL-2.0-or-later
// debug_bench: what the debugger costs. A BASIC-line step (median over many steps of a program
// that draws); the machine's speed with break addresses set (in another page, and in the page of
// the running loop without being hit) against none; and `back` at the end of a 10-second run
// (40,000,000 T-states at 4 MHz), with the snapshots it keeps. Usage: debug_bench PROGRAMS_DIR
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/compile_driver.h"
#include "fileio/whole_file.h"
#include "sim/debug/session.h"
#include "target/memory_map.h"

namespace {

using clock_type = std::chrono::steady_clock;
namespace debug = tobz::sim::debug;

constexpr std::uint64_t ten_seconds = 40'000'000;
constexpr std::uint64_t speed_run = 200'000'000;
constexpr int steps = 5000;
constexpr int back_runs = 9;

struct Program {
    tobz::sim::HexImage image;
    tobz::sim::SourceMap map;
};

bool compile(const std::string& path, Program& p) {
    const auto out = tobz::compile_text(tobz::fileio::whole_file_text(path), path);
    if (out.status != 0) return false;
    p.image.segments.push_back({tobz::target::load_address, out.image});
    tobz::fileio::InputError error;
    return p.map.parse(out.listing, error);
}

double ms_since(clock_type::time_point start) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// As tobz-sim --debug sets the machine up: only stray ports traced, no speaker recorded.
tobz::sim::MachineConfig debugger_config() {
    tobz::sim::MachineConfig config;
    config.port_trace = tobz::sim::PortTrace::stray_only;
    config.record_speaker = false;
    return config;
}

debug::Session session_of(const Program& p, std::uint64_t limit) {
    return debug::Session(debugger_config(), p.image, p.map, {}, limit);
}

// The slowest step is the one whose line runs longest on the target; it is named with its
// T-states, so that the debugger's own cost can be told from the program's.
void time_steps(const Program& p) {
    auto s = session_of(p, 1'000'000'000);
    s.start(true);
    std::vector<double> ms;
    double slowest = 0;
    int slowest_line = 0;
    std::uint64_t slowest_tstates = 0;
    for (int i = 0; i < steps; ++i) {
        const int line = s.current_line() ? s.current_line()->number : 0;
        const std::uint64_t before = s.machine().tstates();
        const auto start = clock_type::now();
        s.step();
        ms.push_back(ms_since(start));
        if (ms.back() <= slowest) continue;
        slowest = ms.back();
        slowest_line = line;
        slowest_tstates = s.machine().tstates() - before;
    }
    std::printf("| BASIC-line step (draw.bas, %d steps) | median %.4f ms |\n", steps, median(ms));
    std::printf("| the slowest step: line %d, %llu T-states on the target | %.3f ms |\n",
                slowest_line, static_cast<unsigned long long>(slowest_tstates), slowest);
}

// Millions of T-states a second of the plain machine with these break addresses.
double speed(const Program& p, const std::vector<std::uint16_t>& breaks) {
    tobz::sim::Machine m(debugger_config());
    m.load(p.image);
    m.start_program();
    m.set_breakpoints(breaks);
    const auto start = clock_type::now();
    const auto r = m.resume(speed_run);
    if (r.reason != tobz::sim::StopReason::tstate_limit)
        std::fprintf(stderr, "debug_bench: the loop stopped at 0x%04X\n", r.pc);
    return static_cast<double>(m.tstates()) / ms_since(start) / 1000.0;
}

constexpr int speed_rounds = 5;

void time_breakpoints(const Program& loop) {
    // The closing jump never runs but shares its page with the loop; 0x7000 is far from it. The
    // three are measured in turn, five rounds, so that a warming machine favours none of them.
    std::vector<double> none_runs, same_runs, other_runs;
    for (int round = 0; round < speed_rounds; ++round) {
        none_runs.push_back(speed(loop, {}));
        same_runs.push_back(speed(loop, {loop.map.user_end()}));
        other_runs.push_back(speed(loop, {0x7000}));
    }
    const double none = median(none_runs), same_page = median(same_runs),
                 other_page = median(other_runs);
    std::printf("| speed, no breakpoints (loop.bas) | %.0f M T-states/s |\n", none);
    std::printf("| speed, a breakpoint in another page | %.0f M T-states/s (%.0f%%) |\n",
                other_page, 100 * other_page / none);
    std::printf(
        "| speed, a breakpoint in the loop's page, not hit | %.0f M T-states/s (%.0f%%) |\n",
        same_page, 100 * same_page / none);
}

// At `limit`; just below a multiple of the snapshot interval, back re-runs almost a whole one.
void time_back(const Program& p, std::uint64_t limit, const char* what) {
    std::vector<double> ms;
    std::size_t snapshots = 0, bytes = 0;
    std::uint64_t interval = 0;
    for (int i = 0; i < back_runs; ++i) {
        auto s = session_of(p, limit);
        s.start(false);  // runs to the limit
        const auto start = clock_type::now();
        s.back();
        ms.push_back(ms_since(start));
        snapshots = s.snapshot_count();
        bytes = s.snapshot_bytes();
        interval = s.snapshot_interval();
    }
    std::printf(
        "| back at the end of a 10-second run (draw.bas), %s | median %.2f ms, max %.2f ms |\n",
        what, median(ms), *std::max_element(ms.begin(), ms.end()));
    std::printf("| snapshots held then | %zu, every %llu T-states, %.1f MiB |\n", snapshots,
                static_cast<unsigned long long>(interval), static_cast<double>(bytes) / (1 << 20));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: debug_bench PROGRAMS_DIR\n");
        return 1;
    }
    const std::string dir = argv[1];
    Program draw, loop;
    if (!compile(dir + "/draw.bas", draw) || !compile(dir + "/loop.bas", loop)) {
        std::fprintf(stderr, "debug_bench: the programs do not compile\n");
        return 1;
    }
    std::printf("## The debugger\n\n| What | Time |\n|---|---|\n");
    time_steps(draw);
    time_breakpoints(loop);
    time_back(draw, ten_seconds, "40,000,000 T-states");
    const std::uint64_t before_snapshot =
        ten_seconds / debug::first_snapshot_interval * debug::first_snapshot_interval - 2000;
    time_back(draw, before_snapshot, "just before a snapshot");
    return 0;
}
