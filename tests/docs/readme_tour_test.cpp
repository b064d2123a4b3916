// SPDX-License-Identifier: GPL-2.0-or-later
// The README's tour shows real output: the completion line of `tobz hi.bas`, a part of hi.asm and
// what `tobz-sim --summary hi.ihx` prints, and the completion line that docs/simulator.md shows.
// These tests run the same commands and compare.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/compile_driver.h"
#include "fileio/whole_file.h"
#include "sim/cli.h"
#include "tests/docs/doc_blocks.h"

namespace {

namespace fs = std::filesystem;
using tobz::docs::FencedBlock;

class ReadmeTour : public testing::Test {
  protected:
    void SetUp() override {
        blocks_ = tobz::docs::fenced_blocks(
            tobz::fileio::whole_file_text(fs::path(TOBZ_SOURCE_DIR) / "README.md"));
        // A folder per test, as CTest may run them at the same time.
        folder_ = fs::path(TOBZ_DOCS_WORK) /
                  testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(folder_);
        const FencedBlock* program = block_starting_with("basic", "10 \"WHAT IS 12*12?\"");
        ASSERT_NE(program, nullptr) << "the README's hi.bas";
        std::ofstream(folder_ / "hi.bas", std::ios::binary) << program->body;
    }

    // The first block of that kind whose text begins so.
    const FencedBlock* block_starting_with(const std::string& info,
                                           const std::string& start) const {
        for (const FencedBlock& block : blocks_) {
            if (block.info == info && block.body.rfind(start, 0) == 0) return &block;
        }
        return nullptr;
    }

    int tobz(std::string& out, std::string& err) const {
        const std::string source = (folder_ / "hi.bas").string();
        const char* const argv[] = {"tobz", source.c_str(), nullptr};
        std::ostringstream out_stream, err_stream;
        const int status = tobz::run_tobz(2, argv, out_stream, err_stream);
        out = out_stream.str();
        err = err_stream.str();
        return status;
    }

    std::vector<FencedBlock> blocks_;
    fs::path folder_;
};

TEST_F(ReadmeTour, CompletionLineAndListingAreWhatTobzWrites) {
    std::string out, err;
    ASSERT_EQ(tobz(out, err), 0) << err;
    const FencedBlock* completed = block_starting_with("text", "Completed. hi.ihx");
    ASSERT_NE(completed, nullptr);
    // The README runs tobz beside hi.bas; here it runs on a path, which the line repeats.
    EXPECT_EQ(out, "Completed. " + (folder_ / "hi.ihx").string() + completed->body.substr(17));
    const FencedBlock* listing = block_starting_with("text", "; 20 CURSOR 120: PRINT 12*12");
    ASSERT_NE(listing, nullptr);
    EXPECT_NE(tobz::fileio::whole_file_text(folder_ / "hi.asm").find(listing->body),
              std::string::npos)
        << listing->body;
}

TEST_F(ReadmeTour, SimulatorSummaryIsWhatTobzSimPrints) {
    std::string out, err;
    ASSERT_EQ(tobz(out, err), 0) << err;
    const FencedBlock* summary = block_starting_with("text", "┌");
    ASSERT_NE(summary, nullptr);
    std::ostringstream sim_out, sim_err;
    EXPECT_EQ(
        tobz::sim::run_command({"--summary", (folder_ / "hi.ihx").string()}, sim_out, sim_err),
        tobz::sim::exit_ended)
        << sim_err.str();
    EXPECT_EQ(sim_out.str(), summary->body);
}

}  // namespace

namespace {

// docs/simulator.md opens with the commands a new user types after `bash scripts/dev.sh run`; its
// completion line is what tobz prints for examples/hello.bas.
TEST(SimulatorPage, ShowsTheCompletionLineOfHello) {
    const fs::path work = fs::path(TOBZ_DOCS_WORK) / "simulator_page";
    fs::create_directories(work);
    fs::copy_file(fs::path(TOBZ_SOURCE_DIR) / "examples/hello.bas", work / "hello.bas",
                  fs::copy_options::overwrite_existing);
    const std::string source = (work / "hello.bas").string();
    const char* const argv[] = {"tobz", source.c_str(), nullptr};
    std::ostringstream out, err;
    ASSERT_EQ(tobz::run_tobz(2, argv, out, err), 0) << err.str();
    const std::string page =
        tobz::fileio::whole_file_text((fs::path(TOBZ_SOURCE_DIR) / "docs/simulator.md").string());
    const std::string shown = "$ build-run/driver/tobz examples/hello.bas\nCompleted. examples/";
    const std::size_t at = page.find(shown);
    ASSERT_NE(at, std::string::npos) << shown;
    const std::string line =
        page.substr(at + shown.size(), page.find('\n', at + shown.size()) - at - shown.size() + 1);
    EXPECT_EQ("Completed. " + (work / line).string(), out.str());
}

}  // namespace
