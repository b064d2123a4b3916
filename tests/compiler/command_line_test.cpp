// SPDX-License-Identifier: GPL-2.0-or-later
// The command line: usage, --help, --version, and the source that cannot be read.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "driver/compile_driver.h"

namespace tobz {
namespace {

struct RunResult {
    int status;
    std::string out, err;
};

RunResult run(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "tobz");
    std::ostringstream out, err;
    const int status = run_tobz(static_cast<int>(arguments.size()), arguments.data(), out, err);
    return {status, out.str(), err.str()};
}

TEST(CommandLine, NoArgumentIsTheUsageError) {
    const RunResult result = run({});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "USAGE: tobz [source file]\n");
}

TEST(CommandLine, HelpGoesToStandardOutput) {
    const RunResult result = run({"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.rfind("USAGE: tobz [source file]\n", 0), 0u);
    EXPECT_NE(result.out.find("--version"), std::string::npos);
}

TEST(CommandLine, VersionGoesToStandardOutput) {
    const RunResult result = run({"--version"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "tobz 0.1.0\n");
}

TEST(CommandLine, OptionsCountOnlyAsTheOnlyArgument) {
    const RunResult result = run({"--help", "more"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Cannot open --help\n");
}

TEST(CommandLine, MissingSourceCannotBeOpened) {
    const RunResult result = run({"/nonexistent/folder/prog.bas"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Cannot open /nonexistent/folder/prog.bas\n");
}

TEST(CommandLine, AFolderIsNoSource) {
    const RunResult result = run({"/"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Cannot open /\n");
}

}  // namespace
}  // namespace tobz
