// SPDX-License-Identifier: GPL-2.0-or-later
// The files a run writes: names from the source path, contents equal to the in-memory result,
// what happens when a file cannot be created or written, and the refusal to overwrite the source.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "driver/compile_driver.h"
#include "output/hex_writer.h"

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

std::string read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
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
    EXPECT_EQ(read_file(at("prog.asm")), expected.listing);
    EXPECT_EQ(read_file(at("prog.ihx")), format_hex_records(expected.image, 0x0100));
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
    EXPECT_EQ(read_file(at("bad.asm")), compile_text("A=1\nB=+\n", at("bad.bas")).listing);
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
        EXPECT_EQ(read_file(at("big.asm")), expected.listing) << row.what;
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
    EXPECT_EQ(read_file(at("prog.ihx")), "old\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "prog.ihx.tmp")));
}

// Every entry of the folder with what it holds: a link as its target, a file as its bytes.
std::map<std::string, std::string> folder_contents(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        contents[name] = entry.is_symlink() ? "-> " + fs::read_symlink(entry.path()).string()
                                            : read_file(entry.path());
    }
    return contents;
}

enum class Link { none, symbolic, hard };

struct SourceOutputCase {
    const char* what;
    const char* file;    // the file holding the program
    const char* given;   // the path given to tobz: the file, or a symbolic link to it
    const char* output;  // the output that would replace the program
    Link link;           // how the output is made a link to the file, if it is one
};

// A source named like one of its outputs, or reached through one of them by a link, is refused
// before any file is written: the folder is left exactly as it was.
TEST_F(OutputFiles, AnOutputThatIsTheSourceIsRefusedAndNothingIsTouched) {
    const SourceOutputCase cases[] = {
        {"source named like the listing", "self.asm", "self.asm", "self.asm", Link::none},
        {"source named like the HEX file", "s2.ihx", "s2.ihx", "s2.ihx", Link::none},
        {"source given through a link named like the listing", "real.bas", "link.asm", "link.asm",
         Link::none},
        {"listing is a symbolic link to it", "prog.bas", "prog.bas", "prog.asm", Link::symbolic},
        {"listing is a hard link to it", "prog.bas", "prog.bas", "prog.asm", Link::hard},
        {"HEX file is a symbolic link to it", "prog.bas", "prog.bas", "prog.ihx", Link::symbolic},
        {"HEX file is a hard link to it", "prog.bas", "prog.bas", "prog.ihx", Link::hard},
        {"HEX file's temporary is a link to it", "prog.bas", "prog.bas", "prog.ihx.tmp",
         Link::symbolic},
    };
    const std::string program = "10 PRINT \"KEEP ME\"\n";
    for (const SourceOutputCase& row : cases) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        write_file(at(row.file), program);
        if (std::string(row.given) != row.file) fs::create_symlink(row.file, at(row.given));
        if (row.link == Link::symbolic) fs::create_symlink(row.file, at(row.output));
        if (row.link == Link::hard) fs::create_hard_link(at(row.file), at(row.output));
        const std::map<std::string, std::string> before = folder_contents(folder);
        const RunResult result = run_on(at(row.given));
        EXPECT_EQ(result.status, 1) << row.what;
        EXPECT_EQ(result.out, "") << row.what;
        EXPECT_EQ(result.err, "Cannot write " + at(row.output) + ": it is the source file\n")
            << row.what;
        EXPECT_EQ(folder_contents(folder), before) << row.what;
        EXPECT_EQ(read_file(at(row.file)), program) << row.what;
    }
}

// The refusal comes after the source is opened: a missing source is still "Cannot open".
TEST_F(OutputFiles, AMissingSourceNamedLikeAnOutputCannotBeOpened) {
    const RunResult result = run_on(at("self.asm"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Cannot open " + at("self.asm") + "\n");
    EXPECT_TRUE(fs::is_empty(folder));
}

// Only the very file counts: an output that merely holds the same text is replaced as usual.
TEST_F(OutputFiles, AnOutputWithTheSourcesTextIsNoSource) {
    write_file(at("prog.bas"), "A=1\n");
    write_file(at("prog.asm"), "A=1\n");
    write_file(at("prog.ihx"), "A=1\n");
    const RunResult result = run_on(at("prog.bas"));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file(at("prog.asm")), compile_text("A=1\n", at("prog.bas")).listing);
}

}  // namespace
}  // namespace tobz
