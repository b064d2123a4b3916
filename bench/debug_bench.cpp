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

debug::Session session_of(const Program& p, std::uint64_t limit) {
    return debug::Session({}, p.image, p.map, {}, limit);
}

void time_steps(const Program& p) {
    auto s = session_of(p, 1'000'000'000);
    s.start(true);
    std::vector<double> ms;
    for (int i = 0; i < steps; ++i) {
        const auto start = clock_type::now();
        s.step();
        ms.push_back(ms_since(start));
    }
    std::printf("| BASIC-line step (draw.bas, %d steps) | median %.4f ms, max %.3f ms |\n", steps,
                median(ms), *std::max_element(ms.begin(), ms.end()));
}

// Millions of T-states a second of the plain machine with these break addresses.
double speed(const Program& p, const std::vector<std::uint16_t>& breaks) {
    tobz::sim::Machine m;
    m.load(p.image);
    m.start_program();
    m.set_breakpoints(breaks);
    const auto start = clock_type::now();
    m.resume(speed_run);
    return static_cast<double>(m.tstates()) / ms_since(start) / 1000.0;
}

void time_breakpoints(const Program& loop) {
    const double none = speed(loop, {});
    // The closing jump never runs but shares its page with the loop; 0x7000 is far from it.
    const double same_page = speed(loop, {loop.map.user_end()});
    const double other_page = speed(loop, {0x7000});
    std::printf("| speed, no breakpoints (loop.bas) | %.0f M T-states/s |\n", none);
    std::printf("| speed, a breakpoint in another page | %.0f M T-states/s (%.0f%%) |\n",
                other_page, 100 * other_page / none);
    std::printf(
        "| speed, a breakpoint in the loop's page, not hit | %.0f M T-states/s (%.0f%%) |\n",
        same_page, 100 * same_page / none);
}

void time_back(const Program& p) {
    std::vector<double> ms;
    std::size_t snapshots = 0, bytes = 0;
    std::uint64_t interval = 0;
    for (int i = 0; i < back_runs; ++i) {
        auto s = session_of(p, ten_seconds);
        s.start(false);  // runs to the limit
        const auto start = clock_type::now();
        s.back();
        ms.push_back(ms_since(start));
        snapshots = s.snapshot_count();
        bytes = s.snapshot_bytes();
        interval = s.snapshot_interval();
    }
    std::printf("| back at the end of a 10-second run (draw.bas) | median %.2f ms, max %.2f ms |\n",
                median(ms), *std::max_element(ms.begin(), ms.end()));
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
    time_back(draw);
    return 0;
}
