// SPDX-License-Identifier: GPL-2.0-or-later
// Statements of one line: dispatch order, control flow and the data and call statements, as
// bytes and listing lines; failures with their code and column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codegen/emitter.h"
#include "codegen/statement_compiler.h"
#include "codegen/symbol_table.h"
#include "tests/codegen/test_support.h"

namespace tobz {
namespace {

using testing_support::compile_snippet;
using testing_support::hex_bytes;
using testing_support::PreparedCompilation;
using testing_support::Unit;

// The bytes are what the statement emits before linking: module calls and jumps to labels not yet
// defined still carry 00 00 as their address.
struct StatementCase {
    const char* source;
    const char* bytes;
    std::vector<std::string> lines;
};

class Statement : public testing::TestWithParam<StatementCase> {};

// Line number 7 is passed so that the generated names line7_top and line7_last can be expected
// literally.
TEST_P(Statement, CompilesToItsBytesAndLines) {
    const StatementCase& row = GetParam();
    const auto snippet = compile_snippet(row.source, Unit::statements, 7);
    ASSERT_EQ(snippet.result, 0) << row.source;
    EXPECT_EQ(hex_bytes(snippet.bytes), row.bytes) << row.source;
    EXPECT_EQ(snippet.lines, row.lines) << row.source;
}

const char* const load_a = "ld a,(#0x0114) ; var_a";

// A comparison keeps the left value on the stack while the right one is computed, moves the right
// one to H and compares A with H. Before GOTO the jump is taken when the condition holds: A>=5
// leaves carry clear, so it is jp nc. Before other statements the test is inverted and skips to
// the line end: A>=1 RETURN uses jp c. The backslash means not equal. GOSUB counts as such another
// statement and gets a skip jump and a plain call. Code after END or after a conditional GOTO is
// still compiled.
INSTANTIATE_TEST_SUITE_P(
    ControlFlow, Statement,
    testing::Values(
        StatementCase{"REM A=1:GOTO #X", "", {}}, StatementCase{"REMARK", "", {}},
        StatementCase{"GOTO ^", "C3 91 06", {"jp line7_top"}},
        StatementCase{"A=1:GOTO ^",
                      "3E 01 32 14 01 C3 91 06",
                      {"ld a,#1", "ld (#0x0114),a ; var_a", "jp line7_top"}},
        StatementCase{"GOTO#A", "C3 00 00", {"jp label_s_a"}},
        StatementCase{"GOSUB $<", "CD 00 00", {"call label_d_lt"}},
        StatementCase{"RETURN", "C9", {"ret"}}, StatementCase{"ASN", "33 33", {"inc SP", "inc SP"}},
        StatementCase{"RUN", "C3 8A 06", {"jp 0x068a ; restart_prog"}},
        StatementCase{"END", "C3 79 06", {"jp 0x0679 ; end_prog"}},
        StatementCase{"END:RETURN", "C3 79 06 C9", {"jp 0x0679 ; end_prog", "ret"}},
        StatementCase{
            "RESTORE &?", "21 00 00 ED 63 0C 01", {"ld hl,#label_a_qu", "ld (#datap),hl"}},
        StatementCase{"#A", "", {"label_s_a:"}},
        StatementCase{"#A #B RETURN", "C9", {"label_s_a:", "label_s_b:", "ret"}},
        StatementCase{
            "IF A>=5 GOTO #B",
            "3A 14 01 F5 3E 05 67 F1 BC D2 00 00",
            {load_a, "push af", "ld a,#5", "ld h,a", "pop af", "cp h", "jp nc,label_s_b"}},
        StatementCase{"IF A=0 PRINT 1",
                      "3A 14 01 F5 AF 67 F1 BC C2 00 00 3E 01 CD 00 00",
                      {load_a, "push af", "xor a", "ld h,a", "pop af", "cp h", "jp nz,line7_last",
                       "ld a,#1", "call print"}},
        StatementCase{"IF A GOTO #L", "3A 14 01 B7 C2 00 00", {load_a, "or a", "jp nz,label_s_l"}},
        StatementCase{"IF A PRINT 1",
                      "3A 14 01 B7 CA 00 00 3E 01 CD 00 00",
                      {load_a, "or a", "jp z,line7_last", "ld a,#1", "call print"}},
        StatementCase{"IF A<B GOTO ^",
                      "3A 14 01 F5 3A 15 01 67 F1 BC DA 91 06",
                      {load_a, "push af", "ld a,(#0x0115) ; var_b", "ld h,a", "pop af", "cp h",
                       "jp c,line7_top"}},
        StatementCase{"IF A<B RETURN",
                      "3A 14 01 F5 3A 15 01 67 F1 BC D2 00 00 C9",
                      {load_a, "push af", "ld a,(#0x0115) ; var_b", "ld h,a", "pop af", "cp h",
                       "jp nc,line7_last", "ret"}},
        StatementCase{
            "IF A>=1 RETURN",
            "3A 14 01 F5 3E 01 67 F1 BC DA 00 00 C9",
            {load_a, "push af", "ld a,#1", "ld h,a", "pop af", "cp h", "jp c,line7_last", "ret"}},
        StatementCase{"IF A\\B GOTO #L",
                      "3A 14 01 F5 3A 15 01 67 F1 BC C2 00 00",
                      {load_a, "push af", "ld a,(#0x0115) ; var_b", "ld h,a", "pop af", "cp h",
                       "jp nz,label_s_l"}},
        StatementCase{"IF A\\B RETURN",
                      "3A 14 01 F5 3A 15 01 67 F1 BC CA 00 00 C9",
                      {load_a, "push af", "ld a,(#0x0115) ; var_b", "ld h,a", "pop af", "cp h",
                       "jp z,line7_last", "ret"}},
        StatementCase{"IF A=1 GOSUB #S",
                      "3A 14 01 F5 3E 01 67 F1 BC C2 00 00 CD 00 00",
                      {load_a, "push af", "ld a,#1", "ld h,a", "pop af", "cp h", "jp nz,line7_last",
                       "call label_s_s"}},
        StatementCase{"IF A GOTO #L RETURN",
                      "3A 14 01 B7 C2 00 00 C9",
                      {load_a, "or a", "jp nz,label_s_l", "ret"}}));

// A keyword needs no blank after it, as PRINT5 shows. Two arguments arrive in A and H, separated
// by a comma or a blank. DATA values are cut to a byte: 300 - 256 = 44. GRAD and DEG put a count
// byte before their hex data, while the exclamation mark emits the bare bytes. With an equals sign
// the array statement stores through DE and steps it only between values, so two values need one
// inc de; with a semicolon an inline hex block follows the call. The last row reads as p=r, i=n,
// t=5, since the equals sign is optional.
INSTANTIATE_TEST_SUITE_P(
    DataAndCalls, Statement,
    testing::Values(
        StatementCase{"STOP", "CD 00 00", {"call stop"}},
        StatementCase{"VAL", "CD 00 00", {"call val"}},
        StatementCase{"PRINT5", "3E 05 CD 00 00", {"ld a,#5", "call print"}},
        StatementCase{"CLS 0", "AF CD 00 00", {"xor a", "call cls"}},
        StatementCase{"CHR$ 65", "3E 41 CD 00 00", {"ld a,#65", "call chr"}},
        StatementCase{"ON 1,2",
                      "3E 01 F5 3E 02 67 F1 CD 00 00",
                      {"ld a,#1", "push af", "ld a,#2", "ld h,a", "pop af", "call on"}},
        StatementCase{"TRON 1 2",
                      "3E 01 F5 3E 02 67 F1 CD 00 00",
                      {"ld a,#1", "push af", "ld a,#2", "ld h,a", "pop af", "call tron"}},
        StatementCase{
            "GRAD 0102", "CD 00 00 01 01 02", {"call grad", ".db 1", ".db 0x01", ".db 0x02"}},
        StatementCase{"DEG ff", "CD 00 00 00 FF", {"call deg", ".db 0", ".db 0xff"}},
        StatementCase{"\"A\"", "CD 00 00 00 41", {"call printstr", ".db 0", ".db 0x41 ; A"}},
        StatementCase{"\" A",
                      "CD 00 00 01 20 41",
                      {"call printstr", ".db 1", ".db 0x20 ;  ", ".db 0x41 ; A"}},
        StatementCase{"DMS \"C\"", "CD 00 00 00 43", {"call dms", ".db 0", ".db 0x43 ; C"}},
        StatementCase{"DATA 1,2,300", "01 02 2C", {".db 1", ".db 2", ".db 44"}},
        StatementCase{"DATA \"A\" , 7", "41 07", {".db 65", ".db 7"}},
        StatementCase{"!3E05C9", "3E 05 C9", {".db 0x3e", ".db 0x05", ".db 0xc9"}},
        StatementCase{"!", "", {}},
        StatementCase{"{3=1,2",
                      "3E 03 CD 00 00 3E 01 12 13 3E 02 12",
                      {"ld a,#3", "call array_get", "ld a,#1", "ld (de),a", "inc de", "ld a,#2",
                       "ld (de),a"}},
        StatementCase{"SQR 5;0102",
                      "3E 05 CD 00 00 01 01 02",
                      {"ld a,#5", "call array_set", ".db 1", ".db 0x01", ".db 0x02"}},
        StatementCase{"{5;0102",
                      "3E 05 CD 00 00 01 01 02",
                      {"ld a,#5", "call array_set", ".db 1", ".db 0x01", ".db 0x02"}},
        StatementCase{"B=7", "3E 07 32 15 01", {"ld a,#7", "ld (#0x0115),a ; var_b"}},
        StatementCase{"@=0", "AF 32 13 01", {"xor a", "ld (#0x0113),a ; var_at"}},
        StatementCase{"a=1", "3E 01 32 14 01", {"ld a,#1", "ld (#0x0114),a ; var_a"}},
        StatementCase{
            "AB", "3A 15 01 32 14 01", {"ld a,(#0x0115) ; var_b", "ld (#0x0114),a ; var_a"}},
        // Keyword texts are upper case only: these are assignments to p and i.
        StatementCase{"print 5",
                      "3A 25 01 32 23 01 3A 21 01 32 1C 01 3E 05 32 27 01",
                      {"ld a,(#0x0125) ; var_r", "ld (#0x0123),a ; var_p", "ld a,(#0x0121) ; var_n",
                       "ld (#0x011c),a ; var_i", "ld a,#5", "ld (#0x0127),a ; var_t"}}));

// Blanks and colons between statements emit nothing, and several in a row are allowed. No
// separator is needed at all where a number ends by itself: in A 1B=2 the 1 stops at B, which
// starts the next assignment.
TEST(Statement, SeparatorsAndBlanksChangeNothing) {
    const auto reference = compile_snippet("A=1:B=2");
    for (const char* source : {"A=1 B=2", "A=1 : : B=2", ": A = 1 :B 2", "A 1B=2"}) {
        const auto snippet = compile_snippet(source);
        EXPECT_EQ(snippet.result, 0) << source;
        EXPECT_EQ(snippet.bytes, reference.bytes) << source;
        EXPECT_EQ(snippet.lines, reference.lines) << source;
    }
}

// Trailing blanks after a complete statement are accepted, unlike a trailing colon, which demands
// another statement.
TEST(Statement, AssignmentFormsCompileAlike) {
    const auto reference = compile_snippet("A=5");
    for (const char* source : {"A = 5", "A 5", "A=5  "}) {
        const auto snippet = compile_snippet(source);
        EXPECT_EQ(snippet.bytes, reference.bytes) << source;
        EXPECT_EQ(snippet.lines, reference.lines) << source;
    }
}

// The marker gives its own result, different from the 0 of a normally finished line. What follows
// it is not compiled: A=+ would otherwise be an error. It also counts where the second character
// of a label is expected, as in the last source.
TEST(Statement, EndMarkerStopsTheLine) {
    for (const char* source : {".", ". A=+", "A=1 . garbage", "#."}) {
        const auto snippet = compile_snippet(source);
        EXPECT_EQ(snippet.result, end_marker_reached) << source;
    }
}

// Since the equals sign is optional, ASN could also start as A=S. Keywords therefore have to be
// tried before assignments. The two increments of SP drop one word from the stack.
TEST(Statement, AsnIsAKeywordNotAnAssignment) {
    const auto snippet = compile_snippet("ASN");
    EXPECT_EQ(snippet.lines, (std::vector<std::string>{"inc SP", "inc SP"}));
}

// The column is the zero-based offset at which the cursor stands when the compiler gives up, so it
// also fixes how much was consumed before the failure.
struct StatementFailure {
    const char* source;
    int result;
    std::size_t column;
};

class StatementError : public testing::TestWithParam<StatementFailure> {};

TEST_P(StatementError, FailsWithItsCodeAtItsColumn) {
    const StatementFailure& row = GetParam();
    const auto snippet = compile_snippet(row.source);
    EXPECT_EQ(snippet.result, row.result) << row.source;
    EXPECT_EQ(snippet.column, row.column) << row.source;
}

// Here -2 comes from hex digits, -3 from an empty string, -5 from a missing or bad DATA value, -6
// from a label defined twice, and -1 from the other syntax errors. DEG 1 fails at the start of its
// digits, column 4, but GRAD 123 at column 8, after the odd third digit. In !3E 05 the blank ends
// the hex data, and 05 then fails as a statement with -1. The caret is accepted after GOTO but not
// after GOSUB or RESTORE.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatementError,
    testing::Values(StatementFailure{"", -1, 0}, StatementFailure{"   ", -1, 3},
                    StatementFailure{"A=1:", -1, 4}, StatementFailure{"A=1 :", -1, 5},
                    StatementFailure{"?", -1, 0}, StatementFailure{"GOTO 10", -1, 5},
                    StatementFailure{"GOTO #1", -1, 6}, StatementFailure{"GOSUB ^", -1, 6},
                    StatementFailure{"RESTORE ^", -1, 8}, StatementFailure{"IF A>B GOTO #L", -1, 4},
                    StatementFailure{"IF A<=B GOTO #L", -1, 5},
                    StatementFailure{"IF A GOTO X", -1, 10}, StatementFailure{"IF +", -1, 3},
                    StatementFailure{"IF A= ", -1, 6}, StatementFailure{"PRINT", -1, 5},
                    StatementFailure{"CLS", -1, 3}, StatementFailure{"ON 1,", -1, 5},
                    StatementFailure{"DMS X", -1, 4}, StatementFailure{"DMS \"\"", -3, 5},
                    StatementFailure{"\"\"", -3, 1}, StatementFailure{"\"}}", -3, 1},
                    StatementFailure{"GRAD", -2, 4}, StatementFailure{"DEG 1", -2, 4},
                    StatementFailure{"GRAD 123", -2, 8}, StatementFailure{"DATA", -5, 4},
                    StatementFailure{"DATA 1,,2", -5, 7}, StatementFailure{"DATA X", -5, 5},
                    StatementFailure{"!3E0", -2, 4}, StatementFailure{"!3E 05", -1, 4},
                    StatementFailure{"{5", -1, 2}, StatementFailure{"{5 X", -1, 3},
                    StatementFailure{"{5=", -1, 3}, StatementFailure{"SQR 1;", -2, 6},
                    StatementFailure{"A=", -1, 2}, StatementFailure{"#A #A", -6, 5},
                    StatementFailure{"# ", -1, 1}));

// Both conditions are false-skips to the same place, so the second IF must join the pending jumps
// of the first and not replace them. Each IF takes 12 bytes and the PRINT 5, which puts the line
// end at 0x0691 + 29 = 0x06AE.
TEST(Statement, SkipJumpsOfOneLineAllLandAtItsEnd) {
    PreparedCompilation prepared;
    Compilation& compilation = prepared.get();
    // The number goes into the generated label, which is why line3_last is expected below.
    compilation.line_number = 3;
    compilation.line_top = compilation.image.current_address();
    const std::string source = "IF A=1 IF B=2 PRINT 3";
    SourceCursor cursor = source.c_str();
    ASSERT_EQ(compile_statements(compilation, cursor), 0);
    // The skip jumps get their target here, so the bytes must be read after this call.
    ASSERT_EQ(close_line(compilation), 0);
    const auto bytes = prepared.user_bytes();
    const std::uint16_t end = compilation.image.current_address();
    int patched = 0;
    // The scan steps by bytes, not by instructions. Requiring the operand to equal the line end
    // keeps a data byte that happens to be C2 from being counted.
    for (std::size_t i = 0; i + 2 < bytes.size(); ++i) {
        if (bytes[i] == 0xC2 && (bytes[i + 1] | bytes[i + 2] << 8) == end) ++patched;
    }
    EXPECT_EQ(patched, 2);
    EXPECT_EQ(prepared.new_lines().back(), "");
    // The label stands last but one because closing the line adds an empty listing line after it.
    EXPECT_EQ(prepared.new_lines()[prepared.new_lines().size() - 2], "line3_last:");
}

// The same source is compiled twice into one image. If the line-end symbol kept its value from the
// first line, the second skip would jump backwards to 0x069D.
TEST(Statement, LineEndSymbolIsFreshOnEveryLine) {
    PreparedCompilation prepared;
    Compilation& compilation = prepared.get();
    for (int line = 1; line <= 2; ++line) {
        compilation.line_number = line;
        compilation.line_top = compilation.image.current_address();
        const std::string source = "IF A PRINT 1";
        SourceCursor cursor = source.c_str();
        ASSERT_EQ(compile_statements(compilation, cursor), 0);
        ASSERT_EQ(close_line(compilation), 0);
    }
    const auto bytes = prepared.user_bytes();
    // Each line: 3A 14 01 B7 CA lo hi 3E 01 CD 00 00 = 12 bytes; each CA skips to its own end.
    ASSERT_EQ(bytes.size(), 24u);
    // The opcode CA is the fifth byte of a line, so its operand starts at index 5, and at 12 + 5 =
    // 17 for the second line. The targets are 0x069D and 0x06A9.
    EXPECT_EQ(bytes[5] | bytes[6] << 8, 0x0691 + 12);
    EXPECT_EQ(bytes[17] | bytes[18] << 8, 0x0691 + 24);
}

}  // namespace
}  // namespace tobz
