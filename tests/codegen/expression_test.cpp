// SPDX-License-Identifier: GPL-2.0-or-later
// Expressions: bytes and listing lines left to right, nesting, and where failures stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/codegen/test_support.h"

namespace tobz {
namespace {

using testing_support::compile_snippet;
using testing_support::hex_bytes;
using testing_support::Unit;

// A source text with the code it must compile to, both as bytes and as listing lines.
struct ExpressionCase {
    const char* source;
    const char* bytes;  // routine references are still 00 00: modules are linked at the end
    // Without the tab and newline that the listing puts around them.
    std::vector<std::string> lines;
};

// The fixture adds nothing of its own; it lets the three tables below and the plain tests share
// one suite name.
class Expression : public testing::TestWithParam<ExpressionCase> {};

TEST_P(Expression, CompilesToItsBytesAndLines) {
    const ExpressionCase& row = GetParam();
    const auto snippet = compile_snippet(row.source, Unit::expression);
    // With a failed compilation the bytes and lines would only add noise, so the row ends here.
    ASSERT_EQ(snippet.result, 0) << row.source;
    EXPECT_EQ(hex_bytes(snippet.bytes), row.bytes) << row.source;
    EXPECT_EQ(snippet.lines, row.lines) << row.source;
}

// The loads that open most rows; var_b is the byte after var_a.
const char* const load_a = "ld a,(#0x0114) ; var_a";
const char* const load_b = "ld a,(#0x0115) ; var_b";

// The running value is in A. A constant or variable on the right needs no stack: it becomes an
// immediate, (hl), or H when a routine does the work. Anything longer saves the left side: A*(B+1)
// loads A, pushes it, computes B+1, moves that to H, pops A and calls mul. A one-operand function
// without an enclosing group takes the rest of the expression as its operand, so PEEK(A)+1
// increments before the call.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, Expression,
    testing::Values(
        ExpressionCase{"A+1", "3A 14 01 3C", {load_a, "inc a"}},
        ExpressionCase{"B*3", "3A 15 01 26 03 CD 00 00", {load_b, "ld h,#3", "call mul"}},
        ExpressionCase{
            "5-A", "3E 05 21 14 01 96", {"ld a,#5", "ld hl,#0x0114 ; var_a", "sub (hl)"}},
        ExpressionCase{"A AND 15", "3A 14 01 E6 0F", {load_a, "and #15"}},
        ExpressionCase{"A/B",
                       "3A 14 01 21 15 01 66 CD 00 00",
                       {load_a, "ld hl,#0x0115 ; var_b", "ld h,(hl)", "call div"}},
        ExpressionCase{"A*(B+1)",
                       "3A 14 01 F5 3A 15 01 3C 67 F1 CD 00 00",
                       {load_a, "push af", load_b, "inc a", "ld h,a", "pop af", "call mul"}},
        ExpressionCase{"PEEK(A)+1", "3A 14 01 3C CD 00 00", {load_a, "inc a", "call peek"}},
        ExpressionCase{"A OR INKEY$",
                       "3A 14 01 F5 CD 00 00 67 F1 B4",
                       {load_a, "push af", "call inkey", "ld h,a", "pop af", "or h"}},
        ExpressionCase{"A+PI(B,D)",
                       "3A 14 01 F5 3A 15 01 F5 3A 17 01 67 F1 CD 00 00 67 F1 84",
                       {load_a, "push af", load_b, "push af", "ld a,(#0x0117) ; var_d", "ld h,a",
                        "pop af", "call pi", "ld h,a", "pop af", "add h"}},
        ExpressionCase{"0", "AF", {"xor a"}}, ExpressionCase{"\"A\"", "3E 41", {"ld a,#65"}}));

// Constants are reduced to a byte first: 257 becomes 1 and so inc a, 256 becomes 0 and so xor a.
// Only adding or subtracting 1 gets the short form; A+0, A OR 1 and A*1 keep their general code.
INSTANTIATE_TEST_SUITE_P(
    Constants, Expression,
    testing::Values(
        ExpressionCase{"A-1", "3A 14 01 3D", {load_a, "dec a"}},
        ExpressionCase{"A+257", "3A 14 01 3C", {load_a, "inc a"}},
        ExpressionCase{"A+2", "3A 14 01 C6 02", {load_a, "add #2"}},
        ExpressionCase{"A+0", "3A 14 01 C6 00", {load_a, "add #0"}},
        ExpressionCase{"A AND 1", "3A 14 01 E6 01", {load_a, "and #1"}},
        ExpressionCase{"A OR 1", "3A 14 01 F6 01", {load_a, "or #1"}},
        ExpressionCase{"A*1", "3A 14 01 26 01 CD 00 00", {load_a, "ld h,#1", "call mul"}},
        ExpressionCase{"A%7", "3A 14 01 26 07 CD 00 00", {load_a, "ld h,#7", "call mod"}},
        ExpressionCase{"256", "AF", {"xor a"}}, ExpressionCase{"\"\"", "AF", {"xor a"}},
        ExpressionCase{"255", "3E FF", {"ld a,#255"}}));

// Blanks and the case of variables make no difference, and a missing ")" is accepted. Keywords
// need capitals: peek(a) is just the variable P, at 0x0114 + 15 = 0x0123. Brackets around the
// whole call, as in (PEEK A)+1, end the operand early, so here the increment follows the call. The
// operands of PI may be parted by a comma or a blank.
INSTANTIATE_TEST_SUITE_P(
    Forms, Expression,
    testing::Values(
        ExpressionCase{"A + 1", "3A 14 01 3C", {load_a, "inc a"}},
        ExpressionCase{
            "a+b", "3A 14 01 21 15 01 86", {load_a, "ld hl,#0x0115 ; var_b", "add (hl)"}},
        ExpressionCase{"@-Z",
                       "3A 13 01 21 2D 01 96",
                       {"ld a,(#0x0113) ; var_at", "ld hl,#0x012d ; var_z", "sub (hl)"}},
        ExpressionCase{"A B", "3A 14 01", {load_a}}, ExpressionCase{"A)", "3A 14 01", {load_a}},
        ExpressionCase{"(A", "3A 14 01", {load_a}},
        ExpressionCase{"((((A))))", "3A 14 01", {load_a}},
        ExpressionCase{"1+PEEK(A)",
                       "3E 01 F5 3A 14 01 CD 00 00 67 F1 84",
                       {"ld a,#1", "push af", load_a, "call peek", "ld h,a", "pop af", "add h"}},
        ExpressionCase{"(PEEK A)+1", "3A 14 01 CD 00 00 3C", {load_a, "call peek", "inc a"}},
        ExpressionCase{"ABS(A)-B",
                       "3A 14 01 21 15 01 96 CD 00 00",
                       {load_a, "ld hl,#0x0115 ; var_b", "sub (hl)", "call abs"}},
        // "AND" at the start is the variable A; the text ND is left to the caller.
        ExpressionCase{"AND", "3A 14 01", {load_a}},
        ExpressionCase{"PI A B",
                       "3A 14 01 F5 3A 15 01 67 F1 CD 00 00",
                       {load_a, "push af", load_b, "ld h,a", "pop af", "call pi"}},
        ExpressionCase{"PI(A B)",
                       "3A 14 01 F5 3A 15 01 67 F1 CD 00 00",
                       {load_a, "push af", load_b, "ld h,a", "pop af", "call pi"}},
        ExpressionCase{"{5", "3E 05 CD 00 00", {"ld a,#5", "call array"}},
        ExpressionCase{"SQR 5", "3E 05 CD 00 00", {"ld a,#5", "call array"}},
        ExpressionCase{"READ", "CD 00 00", {"call read"}},
        ExpressionCase{"A+AREAD",
                       "3A 14 01 F5 CD 00 00 67 F1 84",
                       {load_a, "push af", "call aread", "ld h,a", "pop af", "add h"}},
        ExpressionCase{"A*RND 6",
                       "3A 14 01 F5 3E 06 CD 00 00 67 F1 CD 00 00",
                       {load_a, "push af", "ld a,#6", "call rnd", "ld h,a", "pop af", "call mul"}},
        ExpressionCase{"A-PI(B,1)",
                       "3A 14 01 F5 3A 15 01 F5 3E 01 67 F1 CD 00 00 67 F1 94",
                       {load_a, "push af", load_b, "push af", "ld a,#1", "ld h,a", "pop af",
                        "call pi", "ld h,a", "pop af", "sub h"}},
        ExpressionCase{"peek(a)", "3A 23 01", {"ld a,(#0x0123) ; var_p"}}));

// The group's result is already in A when * is read, so nothing is pushed; D goes to H through HL,
// its address being 0x0117.
TEST(Expression, GroupOnTheLeftThenRoutineOperator) {
    const auto snippet = compile_snippet("(A+B)*D", Unit::expression);
    ASSERT_EQ(snippet.result, 0);
    EXPECT_EQ(hex_bytes(snippet.bytes), "3A 14 01 21 15 01 86 21 17 01 66 CD 00 00");
}

TEST(Expression, OperatorsAfterATwoOperandFunctionApplyToTheWhole) {
    // A+PI(B,D)*2 is (A+PI(B,D))*2: the ")" after D ends PI's second operand only.
    const auto snippet = compile_snippet("A+PI(B,D)*2", Unit::expression);
    ASSERT_EQ(snippet.result, 0);
    // Guards the indexes below: with fewer than three lines, size() - 3 would wrap to a huge
    // number.
    ASSERT_GE(snippet.lines.size(), 3u);
    EXPECT_EQ(snippet.lines[snippet.lines.size() - 3], "add h");
    EXPECT_EQ(snippet.lines[snippet.lines.size() - 2], "ld h,#2");
    EXPECT_EQ(snippet.lines.back(), "call mul");
}

// The expression ends without an error and leaves the rest to its caller.
TEST(Expression, StopsBeforeTextThatIsNoOperator) {
    for (const char* source : {"A,B", "A=1", "A<B", "A:B=1", "A GOTO"}) {
        const auto snippet = compile_snippet(source, Unit::expression);
        EXPECT_EQ(snippet.result, 0) << source;
        // The column counts from 0, so the stop after A is 1. A blank there is skipped first,
        // which makes it 2 for "A GOTO", at the G.
        EXPECT_EQ(snippet.column, 1u + (source[1] == ' ')) << source;
    }
}

TEST(Expression, IntTakesNoOperand) {
    const auto snippet = compile_snippet("INT(5)", Unit::expression);
    EXPECT_EQ(snippet.result, 0);
    EXPECT_EQ(snippet.lines, std::vector<std::string>{"call int"});
    // The "(5)" is still unread: the column stands on the bracket.
    EXPECT_EQ(snippet.column, 3u);
}

// A source that breaks off or goes wrong where an operand has to start.
struct FailureCase {
    const char* source;
    // Counted from 0, where the missing operand should have begun; at the end of the text it
    // equals the length.
    std::size_t column;
    std::vector<std::string> lines;  // what was emitted before the failure stays
};

class ExpressionFailure : public testing::TestWithParam<FailureCase> {};

// The error must be reported at the exact column, and earlier output is not taken back, even when
// a push af is left without its pop.
TEST_P(ExpressionFailure, SyntaxErrorWhereAnOperandWasExpected) {
    const FailureCase& row = GetParam();
    const auto snippet = compile_snippet(row.source, Unit::expression);
    EXPECT_EQ(snippet.result, -1) << row.source;
    EXPECT_EQ(snippet.column, row.column) << row.source;
    EXPECT_EQ(snippet.lines, row.lines) << row.source;
}

// There is no sign operator, so "-1" fails at 0 and "A+-1" at 2, after A was loaded. A newline
// ends the text like its real end does. In "PI(A)" the bracket is passed over before the second
// operand is missed, hence column 5 and not 4. "A*(B+" has already pushed A and loaded B when it
// fails.
INSTANTIATE_TEST_SUITE_P(Cases, ExpressionFailure,
                         testing::Values(FailureCase{"-1", 0, {}}, FailureCase{"A+-1", 2, {load_a}},
                                         FailureCase{"A+", 2, {load_a}},
                                         FailureCase{"A+\n", 2, {load_a}}, FailureCase{"", 0, {}},
                                         FailureCase{"PI(A)", 5, {load_a, "push af"}},
                                         FailureCase{"PEEK", 4, {}}, FailureCase{"(", 1, {}},
                                         FailureCase{"A*(B+", 5, {load_a, "push af", load_b}},
                                         FailureCase{"#A", 0, {}}));

}  // namespace
}  // namespace tobz
