// SPDX-License-Identifier: GPL-2.0-or-later
// Whole outputs compared with files in golden/; TOBZ_UPDATE_GOLDEN=1 rewrites them (then read the
// diff before committing it).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "fileio/whole_file.h"

namespace tobz::sim::test {

inline std::string golden_path(const std::string& name) {
    return std::string(TOBZ_SIM_GOLDEN) + "/" + name;
}

inline std::string read_golden(const std::string& name) {
    return fileio::whole_file_text(golden_path(name));
}

inline void expect_golden(const std::string& name, const std::string& actual) {
    if (std::getenv("TOBZ_UPDATE_GOLDEN")) {
        std::ofstream(golden_path(name), std::ios::binary) << actual;
        return;
    }
    std::ifstream probe(golden_path(name));
    ASSERT_TRUE(probe) << "missing golden file " << golden_path(name);
    EXPECT_EQ(actual, read_golden(name)) << "differs from " << golden_path(name);
}

}  // namespace tobz::sim::test
