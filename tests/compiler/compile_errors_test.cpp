// SPDX-License-Identifier: GPL-2.0-or-later
// Error reports as the user sees them: path:line:column:message, the line, the caret; and what
// the listing and image hold after an error.
#include <gtest/gtest.h>

#include <string>

#include "driver/compile_driver.h"
#include "tests/codegen/test_support.h"

namespace tobz {
namespace {

using testing_support::fake_runtime;

// The path is fixed to "prog.bas", so the expected texts of the tests that use this helper begin
// with it. The tests about paths call compile_text themselves.
CompileOutcome compile_fake(std::string_view source) {
    return compile_text(source, "prog.bas", fake_runtime());
}

struct ErrorCase {
    const char* source;
    // Compared as a whole, final newline included. The caret follows column minus one blanks, so
    // column 7 gives six, but column 1 still gets one. An unknown label has no column: its name
    // replaces line and column, and no source line or caret follows.
    const char* err;
};

class ErrorReport : public testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorReport, NamesLineColumnAndMessageThenShowsTheLineAndCaret) {
    const ErrorCase& row = GetParam();
    const CompileOutcome outcome = compile_fake(row.source);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, row.err);
    EXPECT_EQ(outcome.out, "");
    EXPECT_TRUE(outcome.image.empty());
}

// An empty line is a syntax error at column 1, a line of three blanks one at column 4. The row
// with $? and &Z has two unknown labels and expects only the first.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, ErrorReport,
    testing::Values(ErrorCase{"?\n", "prog.bas:1:1:syntax error\n?\n ^\n"},
                    ErrorCase{"A=1\n\n", "prog.bas:2:1:syntax error\n\n ^\n"},
                    ErrorCase{"A=1\n   \n", "prog.bas:2:4:syntax error\n   \n   ^\n"},
                    ErrorCase{"  IF A>B GOTO #L\n",
                              "prog.bas:1:7:syntax error\n  IF A>B GOTO #L\n      ^\n"},
                    ErrorCase{"GOTO #X\n", "prog.bas:#X:unknown label\n"},
                    ErrorCase{"GOTO $?\nGOSUB &Z\n", "prog.bas:$?:unknown label\n"},
                    // A last line gets its newline. (The rows of every message at its column, and
                    // the carriage return shown as read, are CompileErrors.EachAtItsColumn and
                    // SourceBytes.AnErrorOnACrLfLineShowsTheLineAsRead, on disk.)
                    ErrorCase{"A=1\nB=", "prog.bas:2:3:syntax error\nB=\n  ^\n"}));

TEST(ErrorReport, CompilationStopsAtTheFirstError) {
    const CompileOutcome outcome = compile_fake("A=1\n?\n?\nGOTO #X\n");
    EXPECT_EQ(outcome.err, "prog.bas:2:1:syntax error\n?\n ^\n");
}

TEST(ErrorReport, PathIsUsedAsGiven) {
    const CompileOutcome outcome = compile_text("?", "dir.x/my prog.bas", fake_runtime());
    EXPECT_EQ(outcome.err.substr(0, outcome.err.find('\n')), "dir.x/my prog.bas:1:1:syntax error");
}

TEST(ErrorReport, LongPathsAreNotCut) {
    const std::string path = std::string(600, 'd') + "/prog.bas";
    EXPECT_EQ(compile_text("GOTO #X", path, fake_runtime()).err, path + ":#X:unknown label\n");
    EXPECT_EQ(compile_text("?", path, fake_runtime()).err, path + ":1:1:syntax error\n?\n ^\n");
}

TEST(ErrorReport, ListingHoldsEverythingUpToTheFailingConstruct) {
    // B=2 is complete before C=+ fails, so its two instructions stay in the listing and nothing
    // for C follows them.
    const CompileOutcome outcome = compile_fake("A=1\nB=2:C=+\n");
    const std::string tail = "; B=2:C=+\nline2_top:\n\tld a,#2\n\tld (#0x0115),a ; var_b\n";
    // Guards the subtraction below: for a listing shorter than tail it would wrap around and
    // substr would throw.
    ASSERT_GE(outcome.listing.size(), tail.size());
    EXPECT_EQ(outcome.listing.substr(outcome.listing.size() - tail.size()), tail);
}

TEST(ErrorReport, UnknownLabelLeavesTheSymbolListUnfinished) {
    // #A has its address 0x0691 and print, 11 bytes further on, 0x069c; the list breaks off where
    // #B would need one.
    const CompileOutcome outcome = compile_fake("#A PRINT 1\nGOTO #B\n");
    const std::string tail = "; Symbols\n; #A\t0x0691\n; print\t0x069c\n";
    ASSERT_GE(outcome.listing.size(), tail.size());
    EXPECT_EQ(outcome.listing.substr(outcome.listing.size() - tail.size()), tail);
}

}  // namespace
}  // namespace tobz
