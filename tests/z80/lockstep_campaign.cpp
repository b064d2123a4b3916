// SPDX-License-Identifier: GPL-2.0-or-later
// lockstep_campaign [INSTRUCTIONS [FIRST_SEED [THREADS]]]: random streams of a million
// instructions each, on our core and z80ex in lockstep, until the total is reached (default 300
// million from seed 1000 on 6 threads). Prints every failing stream's report, then the total;
// exit status 1 when any stream differed. Run by scripts/lockstep-campaign.sh, never by the suite.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/z80/lockstep.h"

int main(int argc, char** argv) {
    using namespace tobz::sim::z80::lockstep;
    const std::uint64_t total = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 300'000'000;
    const std::uint64_t first_seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000;
    const int threads = argc > 3 ? std::atoi(argv[3]) : 6;
    constexpr std::uint64_t stream_length = 1'000'000;
    const std::uint64_t streams = (total + stream_length - 1) / stream_length;
    std::atomic<std::uint64_t> next{0}, instructions{0}, failures{0};
    std::mutex print;
    auto worker = [&] {
        for (std::uint64_t k = next++; k < streams; k = next++) {
            const StreamResult r = run_stream(first_seed + k, stream_length);
            instructions += r.matched;
            if (r.report.empty()) continue;
            ++failures;
            const std::lock_guard<std::mutex> lock(print);
            std::printf("DIFFERENCE %s\n", r.report.c_str());
            std::fflush(stdout);
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back(worker);
    for (auto& t : pool) t.join();
    std::printf("%llu streams from seed %llu, %llu instructions in lockstep, %llu differing\n",
                static_cast<unsigned long long>(streams),
                static_cast<unsigned long long>(first_seed),
                static_cast<unsigned long long>(instructions.load()),
                static_cast<unsigned long long>(failures.load()));
    return failures ? 1 : 0;
}
