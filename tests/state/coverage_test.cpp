// SPDX-License-Identifier: GPL-2.0-or-later
// --coverage: the LCOV counts are the entries that --profile reports for the same run, every line
// with code has one, and records of the same source merge by adding.
#include "sim/coverage.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "fileio/whole_file.h"
#include "tests/state/compiled_file.h"

namespace tobz::sim {
namespace {

// Compiles small BASIC programs into the test's scratch folder, runs the simulator on the image
// with --coverage and compares the file it writes with counts worked out by hand or taken from the
// profile of the same run. The fixture adds nothing to CompiledFiles. Each sim() call replaces
// out_ and err_, so a test reads them before calling sim() again. The CoverageMerge tests need no
// files and work on records and LCOV text in memory.
class Coverage : public test::CompiledFiles {};

// Line 2 is entered five times from line 3, line 5 three times by a jump to its own start, line
// 4 (a comment) has no code.
constexpr const char* loops =
    "10 A=0\n20 #L A=A+1\n30 IF A<5 GOTO #L\n40 REM NOTHING TO RUN\n50 #M B=B+1: IF B<3 GOTO "
    "#M\n60 \"DONE\"\n";

// "entered" and "line" of each source row of the profile report.
std::map<int, std::uint64_t> profile_entries(const std::string& report) {
    std::map<int, std::uint64_t> entries;
    std::istringstream in(report);
    std::string row;
    std::getline(in, row);  // the header
    while (std::getline(in, row)) {
        std::istringstream cells(row);
        std::string tstates, share, entered, line;
        cells >> tstates >> share >> entered >> line;
        // Rows with "-" for entered have no count to compare and are skipped. Cells after the
        // fourth stay unread; a blank row would make stoi throw and fail the test.
        if (entered != "-") entries[std::stoi(line)] = std::stoull(entered);
    }
    return entries;
}

TEST_F(Coverage, CountsAreTheEntriesOfTheProfileForEveryLineWithCode) {
    const auto image = compiled("loops", loops);
    const auto info = (dir_ / "loops.info").string();
    ASSERT_EQ(sim({"--quiet", "--profile", "--coverage", info, image}), exit_ended) << err_;
    std::vector<CoverageRecord> records;
    fileio::InputError error;
    ASSERT_TRUE(parse_lcov(fileio::whole_file_text(info), records, error)) << error.message;
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].source, (dir_ / "loops.bas").string());
    const std::vector<LineCount> expected = {{1, 1}, {2, 5}, {3, 5}, {5, 3}, {6, 1}};
    EXPECT_EQ(records[0].lines, expected);
    std::map<int, std::uint64_t> from_lcov;
    for (const auto& l : records[0].lines) from_lcov[l.line] = l.count;
    // Whole maps are compared, so a line that only one of the two reports counts also fails.
    EXPECT_EQ(profile_entries(out_), from_lcov) << out_;
}

TEST_F(Coverage, TheFileIsLcovWithTheSourceNamed) {
    const auto image = compiled("two", "10 A=1\n20 IF A=2 \"NEVER\"\n");
    const auto info = (dir_ / "two.info").string();
    ASSERT_EQ(sim({"--quiet", "--coverage", info, "--source", "src/two.bas", image}), exit_ended);
    EXPECT_EQ(fileio::whole_file_text(info),
              "TN:\nSF:src/two.bas\nDA:1,1\nDA:2,1\nLF:2\nLH:2\nend_of_record\n");
}

TEST_F(Coverage, ALineNeverReachedCountsZero) {
    const auto image = compiled("skips", "10 GOTO #E\n20 A=1\n30 #E B=1\n");
    const auto info = (dir_ / "skips.info").string();
    ASSERT_EQ(sim({"--quiet", "--coverage", info, image}), exit_ended);
    EXPECT_NE(fileio::whole_file_text(info).find("DA:2,0\nDA:3,1\nLF:3\nLH:2\n"), std::string::npos)
        << fileio::whole_file_text(info);
}

TEST_F(Coverage, NeedsTheListingAndAWritableFile) {
    const auto image = compiled("one", "10 A=1\n");
    // The file exists and can be written, so the refusal comes from the listing alone.
    EXPECT_EQ(sim({"--quiet", "--no-listing", "--coverage", file("c.info", ""), image}),
              exit_bad_input);
    EXPECT_NE(err_.find("--coverage needs the listing beside the image"), std::string::npos);
    // A folder cannot be opened as the output file, which forces the write error.
    EXPECT_EQ(sim({"--quiet", "--coverage", dir_.string(), image}), exit_bad_input);
    EXPECT_NE(err_.find("cannot write the coverage"), std::string::npos) << err_;
}

TEST(CoverageMerge, CountsOfOneSourceAddUpAndOtherSourcesJoin) {
    std::vector<CoverageRecord> merged = {{"a.bas", {{1, 1}, {3, 2}}}};
    const std::vector<CoverageRecord> more = {{"b.bas", {{1, 4}}},
                                              {"a.bas", {{1, 2}, {2, 5}, {3, 0}}}};
    merge_coverage(merged, more);
    const std::vector<CoverageRecord> expected = {{"a.bas", {{1, 3}, {2, 5}, {3, 2}}},
                                                  {"b.bas", {{1, 4}}}};
    EXPECT_EQ(merged, expected);
    std::vector<CoverageRecord> read;
    fileio::InputError error;
    ASSERT_TRUE(parse_lcov(format_lcov(merged), read, error)) << error.message;
    EXPECT_EQ(read, expected);
}

TEST(CoverageMerge, BrokenTracesAreRefusedWithTheirLine) {
    // The number is the line blamed. The last trace ends with its record still open, which no
    // single line causes, so it is 0.
    const std::pair<const char*, int> bad[] = {
        {"DA:1,1\n", 1},       {"SF:a\nDA:x,1\nend_of_record\n", 2},
        {"SF:a\nSF:b\n", 2},   {"end_of_record\n", 1},
        {"SF:a\nDA:1,1\n", 0},
    };
    for (const auto& [text, line] : bad) {
        std::vector<CoverageRecord> records;
        fileio::InputError error;
        EXPECT_FALSE(parse_lcov(text, records, error)) << text;
        EXPECT_EQ(error.line, line) << text;
    }
}

}  // namespace
}  // namespace tobz::sim
