// SPDX-License-Identifier: GPL-2.0-or-later
// A program compiled to files in a scratch folder of the test, as `tobz NAME.bas` writes them,
// and tobz-sim run on it in-process.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/compile_driver.h"
#include "sim/cli.h"

namespace tobz::test {

class CompiledFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::path(::testing::TempDir()) /
               ("tobz_state_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string file(const std::string& name, const std::string& text) {
        const auto p = dir_ / name;
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    // Writes NAME.bas, compiles it; returns the path of NAME.ihx.
    std::string compiled(const std::string& name, const std::string& source) {
        const std::string bas = file(name + ".bas", source);
        const char* const argv[] = {"tobz", bas.c_str(), nullptr};
        std::string out, err;
        EXPECT_EQ(run_tobz(2, argv, out, err), 0) << err;
        return (dir_ / (name + ".ihx")).string();
    }
    int sim(std::vector<std::string> args) {
        std::ostringstream out, err;
        const int status = sim::run_command(args, out, err);
        out_ = out.str();
        err_ = err.str();
        return status;
    }

    std::filesystem::path dir_;
    std::string out_, err_;
};

}  // namespace tobz::test
