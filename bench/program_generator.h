// SPDX-License-Identifier: GPL-2.0-or-later
// Large valid tobz programs for timing the compiler: a chain of blocks, each with a label that the
// block before jumps to forward, backward jumps, forward subroutine calls, inline expressions,
// calls of the runtime modules and inline data. Every block compiles to roughly the same number of
// bytes, so a program of n blocks is n times the work of one.
#pragma once

#include <string>

namespace tobz::bench {

// The labels bound the chain: three sigils of 32 labels each for the blocks (one more than the
// blocks, for the end), the fourth for subroutines and data.
inline constexpr int max_blocks = 3 * 32 - 1;

std::string generate_program(int blocks);

}  // namespace tobz::bench
