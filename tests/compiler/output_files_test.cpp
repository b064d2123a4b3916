// SPDX-License-Identifier: GPL-2.0-or-later
// The files a run writes: names from the source path, contents equal to the in-memory result,
// and what happens when a file cannot be created or written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/compile_driver.h"
#include "fileio/intel_hex.h"
#include "fileio/whole_file.h"

namespace tobz {
namespace {

namespace fs = std::filesystem;

struct RunResult {
    int status;
    std::string out, err;
};

RunResult run_on(const std::string& path) {
    const char* arguments[] = {"tobz", path.c_str(), "ignored"};
    std::ostringstream out, err;
    const int status = run_tobz(3, arguments, out, err);
    return {status, out.str(), err.str()};
}

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
}

class OutputFiles : public testing::Test {
  protected:
    void SetUp() override {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        folder =
            fs::temp_directory_path() / ("tobz-" + std::to_string(getpid()) + "-" + test->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string at(const std::string& name) const { return (folder / name).string(); }

    fs::path folder;
};

TEST_F(OutputFiles, WritesListingAndHexNextToTheSource) {
    const std::string source = "10 A=5\n20 PRINT A\n";
    write_file(at("prog.bas"), source);
    const RunResult result = run_on(at("prog.bas"));
    ASSERT_EQ(result.status, 0) << result.err;
    const CompileOutcome expected = compile_text(source, at("prog.bas"));
    EXPECT_EQ(result.out, expected.out);
    EXPECT_EQ(result.out.rfind("Completed. " + at("prog.ihx") + " 0100-", 0), 0u);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(tobz::fileio::whole_file_text(at("prog.asm")), expected.listing);
    EXPECT_EQ(tobz::fileio::whole_file_text(at("prog.ihx")),
              fileio::format_hex_records(expected.image, 0x0100));
    EXPECT_FALSE(fs::exists(at("prog.ihx.tmp")));
}

struct NameCase {
    const char* source;
    const char* base;
};

TEST_F(OutputFiles, BaseNameDropsOnlyTheLastExtensionOfTheFileName) {
    const NameCase cases[] = {
        {"prog.bas", "prog"},         {"prog", "prog"}, {"a.b.c", "a.b"},
        {"src.d/prog", "src.d/prog"}, {".hidden", ""},  {"x.", "x"},
    };
    fs::create_directories(folder / "src.d");
    for (const NameCase& row : cases) {
        write_file(at(row.source), "A=1\n");
        const RunResult result = run_on(at(row.source));
        ASSERT_EQ(result.status, 0) << row.source << result.err;
        EXPECT_TRUE(fs::exists(at(std::string(row.base) + ".asm"))) << row.source;
        EXPECT_TRUE(fs::exists(at(std::string(row.base) + ".ihx"))) << row.source;
        EXPECT_EQ(result.out.substr(0, result.out.find(' ', 11)),
                  "Completed. " + at(std::string(row.base) + ".ihx"));
    }
}

TEST_F(OutputFiles, CompileErrorKeepsThePartialListingAndWritesNoHex) {
    write_file(at("bad.bas"), "A=1\nB=+\n");
    const RunResult result = run_on(at("bad.bas"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, at("bad.bas") + ":2:3:syntax error\nB=+\n  ^\n");
    EXPECT_EQ(tobz::fileio::whole_file_text(at("bad.asm")),
              compile_text("A=1\nB=+\n", at("bad.bas")).listing);
    EXPECT_FALSE(fs::exists(at("bad.ihx")));
}

struct LargeCase {
    const char* what;
    int lines;         // of "A=B+1:PRINT A"
    const char* tail;  // a last line
    int status;
};

// Listings of several times the size the file is written in at once, so that the file is written
// in several parts: it must hold the same bytes as the listing made in memory, also when the
// compilation fails near the end or when the image overflows.
TEST_F(OutputFiles, LargeListingsOnDiskEqualTheListingInMemory) {
    const LargeCase cases[] = {
        {"compiles", 2000, "END\n", 0},
        {"fails on the last line", 2000, "B=+\n", 1},
        {"image overflows", 3000, "END\n", 1},
        {"unknown label after the last line", 2000, "GOTO #Z\n", 1},
    };
    for (const LargeCase& row : cases) {
        std::string source;
        for (int i = 0; i < row.lines; ++i) source += "A=B+1:PRINT A\n";
        source += row.tail;
        write_file(at("big.bas"), source);
        const RunResult result = run_on(at("big.bas"));
        const CompileOutcome expected = compile_text(source, at("big.bas"));
        EXPECT_EQ(result.status, row.status) << row.what;
        EXPECT_EQ(expected.status, row.status) << row.what;
        EXPECT_EQ(result.err, expected.err) << row.what;
        EXPECT_GT(expected.listing.size(), 200'000u) << row.what;
        EXPECT_EQ(tobz::fileio::whole_file_text(at("big.asm")), expected.listing) << row.what;
    }
}

TEST_F(OutputFiles, UnknownLabelWritesNoHex) {
    write_file(at("bad.bas"), "GOTO #Z\n");
    const RunResult result = run_on(at("bad.bas"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, at("bad.bas") + ":#Z:unknown label\n");
    EXPECT_TRUE(fs::exists(at("bad.asm")));
    EXPECT_FALSE(fs::exists(at("bad.ihx")));
}

TEST_F(OutputFiles, ListingThatCannotBeCreated) {
    write_file(at("prog.bas"), "A=1\n");
    fs::create_directories(folder / "prog.asm");
    const RunResult result = run_on(at("prog.bas"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Cannot open " + at("prog.asm") + "\n");
    EXPECT_FALSE(fs::exists(at("prog.ihx")));
}

TEST_F(OutputFiles, ListingThatCannotBeWritten) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    write_file(at("prog.bas"), "A=1\n");
    fs::create_symlink("/dev/full", folder / "prog.asm");
    const RunResult result = run_on(at("prog.bas"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Cannot write " + at("prog.asm") + "\n");
    EXPECT_FALSE(fs::exists(at("prog.ihx")));
}

TEST_F(OutputFiles, HexThatCannotBeCreated) {
    write_file(at("prog.bas"), "A=1\n");
    fs::create_directories(folder / "prog.ihx.tmp");
    const RunResult result = run_on(at("prog.bas"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Cannot open " + at("prog.ihx") + "\n");
    EXPECT_FALSE(fs::exists(at("prog.ihx")));
}

TEST_F(OutputFiles, HexThatCannotBeWrittenLeavesNoFileThatLooksComplete) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    write_file(at("prog.bas"), "A=1\n");
    write_file(at("prog.ihx"), "old\n");
    fs::create_symlink("/dev/full", folder / "prog.ihx.tmp");
    const RunResult result = run_on(at("prog.bas"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Cannot write " + at("prog.ihx") + "\n");
    EXPECT_EQ(tobz::fileio::whole_file_text(at("prog.ihx")), "old\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "prog.ihx.tmp")));
}

}  // namespace
}  // namespace tobz
