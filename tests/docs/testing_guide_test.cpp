// SPDX-License-Identifier: GPL-2.0-or-later
// docs/testing.md's worked example as it stands in the page: the program, its keys and its
// assertions are written to guide/, and tobz-test, tobz-sim and the coverage print what the page
// shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fileio/whole_file.h"
#include "runner/test_runner.h"
#include "sim/cli.h"
#include "tests/docs/doc_blocks.h"

namespace {

namespace fs = std::filesystem;

// Keeps page order, so callers can pair blocks by index. The info string must match exactly, and
// "" selects the fences that carry none.
std::vector<tobz::docs::FencedBlock> blocks(const std::string& info) {
    const std::string page =
        tobz::fileio::whole_file_text(std::string(TOBZ_SOURCE_DIR) + "/docs/testing.md");
    std::vector<tobz::docs::FencedBlock> found;
    for (auto& block : tobz::docs::fenced_blocks(page))
        if (block.info == info) found.push_back(std::move(block));
    return found;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // Stepping past the inserted text matters because the replacement may contain the pattern:
    // "guide/" becomes a path that itself ends in "guide/", and searching it again would never
    // end. For the same reason `from` must not be empty.
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

class TestingGuide : public ::testing::Test {
  protected:
    void SetUp() override {
        // A folder of each test's own: CTest runs the tests of this file side by side.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The last folder must be named guide, as shown() puts this path in place of the page's
        // "guide/".
        guide_ = fs::path(TOBZ_DOCS_WORK) / ("testing-guide-" + test) / "guide";
        // Outputs of an earlier run must not pass for those of this one.
        fs::remove_all(guide_);
        fs::create_directories(guide_);
        const auto basic = blocks("basic");
        const auto keys = blocks("keys");
        expects_ = blocks("expect");
        // A failed assertion here keeps the test body from running, so the tests can index
        // expects_[0] and expects_[1] unchecked.
        ASSERT_EQ(basic.size(), 1u);
        ASSERT_EQ(keys.size(), 1u);
        ASSERT_EQ(expects_.size(), 2u);
        write("sum.bas", basic[0].body);
        write("sum.keys", keys[0].body);
    }
    void write(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a program reads it. Binary mode keeps the page's line ends.
        std::ofstream(guide_ / name, std::ios::binary) << text;
    }
    // What the page shows, with guide/ standing for the folder of this test.
    std::string shown(const std::string& text) const {
        return replaced(text, "guide/", guide_.string() + "/");
    }

    fs::path guide_;
    std::vector<tobz::docs::FencedBlock> expects_;
};

TEST_F(TestingGuide, TheRunnerPrintsWhatThePageShows) {
    const auto outputs = blocks("text");
    ASSERT_EQ(outputs.size(), 2u);
    // The expect and text blocks pair up by position, and the index is also the exit status: 0
    // with the first assertions, 1 with the second, which overwrite sum.expect.
    for (std::size_t i = 0; i < 2; ++i) {
        write("sum.expect", expects_[i].body);
        std::ostringstream out, err;
        EXPECT_EQ(tobz::runner::run_tests({guide_.string()}, out, err), static_cast<int>(i));
        EXPECT_EQ(out.str(), shown(outputs[i].body)) << err.str();
    }
}

TEST_F(TestingGuide, TheSimulatorAndItsCoveragePrintWhatThePageShows) {
    std::ostringstream compile_out, compile_err;
    write("sum.expect", expects_[0].body);
    // This run is needed for the sum.ihx it leaves in guide/, which the simulator loads below.
    ASSERT_EQ(tobz::runner::run_tests({guide_.string()}, compile_out, compile_err), 0);
    const std::string image = (guide_ / "sum.ihx").string();
    const std::string keys = (guide_ / "sum.keys").string();
    std::ostringstream out, err;
    EXPECT_EQ(tobz::sim::run_command({"--quiet", "--keys", keys, "--expect", "S=16", "--expect",
                                      "text 2 \"SUM 16\"", image},
                                     out, err),
              tobz::sim::exit_mismatch);
    const auto plain = blocks("");
    ASSERT_FALSE(plain.empty());
    const std::string& session = plain[0].body;  // "$ tobz-sim ..." and what it prints
    // Drops the command line and compares the rest with the error stream. This must come before
    // the coverage run, which writes to the same streams.
    EXPECT_EQ(shown(session.substr(session.find('\n') + 1)), err.str());

    const std::string info = (guide_ / "sum.info").string();
    ASSERT_EQ(
        tobz::sim::run_command({"--quiet", "--keys", keys, "--coverage", info, image}, out, err),
        0);
    // The trace has no info string either, so its first line, "TN:", identifies it.
    const auto trace = std::find_if(plain.begin(), plain.end(),
                                    [](const auto& b) { return b.body.starts_with("TN:\n"); });
    ASSERT_NE(trace, plain.end());
    EXPECT_EQ(tobz::fileio::whole_file_text(info), shown(trace->body));
}

}  // namespace
