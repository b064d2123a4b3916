// SPDX-License-Identifier: GPL-2.0-or-later
// The seed of a random test: TOBZ_TEST_SEED when it is set, so that a run can be repeated, and
// otherwise a new one on every run, from base and the test framework's random seed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace tobz::harness {

inline std::uint64_t test_seed(std::uint64_t base) {
    if (const char* s = std::getenv("TOBZ_TEST_SEED")) return std::strtoull(s, nullptr, 0);
    return base + static_cast<std::uint64_t>(::testing::UnitTest::GetInstance()->random_seed());
}

}  // namespace tobz::harness
