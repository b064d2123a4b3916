// SPDX-License-Identifier: GPL-2.0-or-later
// tobz_bench_gen BLOCKS: writes a generated program of that many blocks to standard output.
#include <cstdio>
#include <cstdlib>

#include "bench/program_generator.h"

int main(int argc, char** argv) {
    const int blocks = argc == 2 ? std::atoi(argv[1]) : 0;
    if (blocks < 1 || blocks > tobz::bench::max_blocks) {
        std::fprintf(stderr, "usage: tobz_bench_gen BLOCKS (1-%d)\n", tobz::bench::max_blocks);
        return 2;
    }
    const auto program = tobz::bench::generate_program(blocks);
    std::fwrite(program.data(), 1, program.size(), stdout);
    return 0;
}
