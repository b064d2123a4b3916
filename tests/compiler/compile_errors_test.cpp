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

CompileOutcome compile_fake(std::string_view source) {
    return compile_text(source, "prog.bas", fake_runtime());
}

struct ErrorCase {
    const char* source;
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

INSTANTIATE_TEST_SUITE_P(
    EveryKind, ErrorReport,
    testing::Values(
        ErrorCase{"?\n", "prog.bas:1:1:syntax error\n?\n ^\n"},
        ErrorCase{"A=1\n\n", "prog.bas:2:1:syntax error\n\n ^\n"},
        ErrorCase{"A=1\n   \n", "prog.bas:2:4:syntax error\n   \n   ^\n"},
        ErrorCase{"10\n", "prog.bas:1:3:syntax error\n10\n  ^\n"},
        ErrorCase{"A=1:\n", "prog.bas:1:5:syntax error\nA=1:\n    ^\n"},
        ErrorCase{"  IF A>B GOTO #L\n", "prog.bas:1:7:syntax error\n  IF A>B GOTO #L\n      ^\n"},
        ErrorCase{"!3E0\n", "prog.bas:1:5:wrong hex data\n!3E0\n    ^\n"},
        ErrorCase{"GRAD\n", "prog.bas:1:5:wrong hex data\nGRAD\n    ^\n"},
        ErrorCase{"\"\"\n", "prog.bas:1:2:wrong string\n\"\"\n ^\n"},
        ErrorCase{"DATA 1,,2\n", "prog.bas:1:8:wrong constant\nDATA 1,,2\n       ^\n"},
        ErrorCase{"#A\n#A\n", "prog.bas:2:3:duplicate label\n#A\n  ^\n"},
        ErrorCase{"GOTO #X\n", "prog.bas:#X:unknown label\n"},
        ErrorCase{"GOTO $?\nGOSUB &Z\n", "prog.bas:$?:unknown label\n"},
        // The line is shown as read, carriage return included; a last line gets its newline.
        ErrorCase{"A=\r\n", "prog.bas:1:3:syntax error\nA=\r\n  ^\n"},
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
    const CompileOutcome outcome = compile_fake("A=1\nB=2:C=+\n");
    const std::string tail = "; B=2:C=+\nline2_top:\n\tld a,#2\n\tld (#0x0115),a ; var_b\n";
    ASSERT_GE(outcome.listing.size(), tail.size());
    EXPECT_EQ(outcome.listing.substr(outcome.listing.size() - tail.size()), tail);
}

TEST(ErrorReport, UnknownLabelLeavesTheSymbolListUnfinished) {
    const CompileOutcome outcome = compile_fake("#A PRINT 1\nGOTO #B\n");
    const std::string tail = "; Symbols\n; #A\t0x0691\n; print\t0x069c\n";
    ASSERT_GE(outcome.listing.size(), tail.size());
    EXPECT_EQ(outcome.listing.substr(outcome.listing.size() - tail.size()), tail);
}

TEST(LineTooLong, A255CharacterLineIsFine) {
    const std::string line = "A=" + std::string(252, '1') + " ";
    ASSERT_EQ(line.size(), 255u);
    EXPECT_EQ(compile_fake(line + "\n").status, 0);
    EXPECT_EQ(compile_fake(line).status, 0);
}

TEST(LineTooLong, CarriageReturnOfTheLineEndIsNotCounted) {
    const std::string line = "REM" + std::string(252, 'x');
    const CompileOutcome lf = compile_fake(line + "\nA=1\n");
    const CompileOutcome crlf = compile_fake(line + "\r\nA=1\r\n");
    EXPECT_EQ(crlf.status, 0) << crlf.err;
    EXPECT_EQ(crlf.image, lf.image);
    // Not at the end of a line it is a character like any other.
    EXPECT_EQ(compile_fake(line + "\rA=1\n").status, 1);
}

TEST(LineTooLong, A256CharacterLineStopsAtColumn256) {
    const std::string line = "A=1" + std::string(250, ' ') + "B=2";
    ASSERT_EQ(line.size(), 256u);
    const CompileOutcome outcome = compile_fake("C=3\n" + line + "\nD=4\n");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err,
              "prog.bas:2:256:line too long\n" + line + "\n" + std::string(255, ' ') + "^\n");
    // The long line is not split into pieces that compile on their own.
    EXPECT_EQ(outcome.listing.find("line2_top"), std::string::npos);
    EXPECT_EQ(outcome.listing.find("var_b"), std::string::npos);
}

TEST(LineTooLong, AfterTheEndMarkerLongLinesAreCopiedWhole) {
    const std::string line(300, 'x');
    const CompileOutcome outcome = compile_fake(".\n" + line + "\n");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.listing.find("; " + line + "\n"), std::string::npos);
}

// 127 raw bytes per line; NOP bytes so the code stays harmless.
std::string raw_line() {
    return "!" + std::string(254, '0') + "\n";
}

std::string source_of_bytes(std::size_t count) {
    std::string source;
    for (; count >= 127; count -= 127) source += raw_line();
    if (count > 0) source += "!" + std::string(2 * count, '0') + "\n";
    return source;
}

// Bytes from 0x0691 to 0x790C: the image stops short of the system byte 0x790D.
constexpr std::size_t user_room = 0x790D - 0x0691;

TEST(ProgramTooLarge, AFullImageStillCompiles) {
    const CompileOutcome outcome = compile_fake(source_of_bytes(user_room - 3));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.image.size(), 30733u);
    EXPECT_EQ(outcome.out, "Completed. prog.ihx 0100-790c\n");
}

TEST(ProgramTooLarge, TheOverflowingStatementIsReported) {
    // Six bytes left: A=1 takes five, PRINT's ld a,#57 does not fit.
    std::string source = source_of_bytes(user_room - 6);
    const std::size_t lines = (user_room - 6 + 126) / 127;
    source += "A=1 PRINT 12345\nB=2\n";
    const CompileOutcome outcome = compile_fake(source);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "prog.bas:" + std::to_string(lines + 1) +
                               ":5:program too large\nA=1 PRINT 12345\n    ^\n");
    EXPECT_TRUE(outcome.image.empty());
    // The listing ends with the last instruction that fitted.
    const std::string tail = "\tld (#0x0114),a ; var_a\n";
    EXPECT_EQ(outcome.listing.substr(outcome.listing.size() - tail.size()), tail);
}

TEST(ProgramTooLarge, ClosingJumpThatDoesNotFit) {
    const CompileOutcome outcome = compile_fake(source_of_bytes(user_room - 2));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "prog.bas:program too large\n");
}

TEST(ProgramTooLarge, ModulesThatDoNotFitAtLinkTime) {
    const CompileOutcome outcome =
        compile_fake("PRINT 1\n" + source_of_bytes(user_room - 5 - 3 - 1));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "prog.bas:program too large\n");
}

TEST(ProgramTooLarge, ModulesThatJustFit) {
    const CompileOutcome outcome =
        compile_fake("PRINT 1\n" + source_of_bytes(user_room - 5 - 3 - 3));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.image.size(), 30733u);
}

}  // namespace
}  // namespace tobz
