// SPDX-License-Identifier: GPL-2.0-or-later
// The recognisers on source text: what each accepts, its result, and where it leaves the cursor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codegen/keyword_tables.h"
#include "scanner/compile_error.h"
#include "scanner/source_cursor.h"

namespace tobz {
namespace {

// A line as the driver hands it over: NUL-terminated, the cursor at its start.
struct Line {
    // The cursor points into this object's own text_, so text_ has to stay declared before cursor:
    // members are initialised in declaration order. For the same reason a Line is used where it
    // was built; a copy's cursor would still point into the first object's buffer.
    explicit Line(std::string text) : text_(std::move(text)), cursor(text_.c_str()) {}
    // The distance the recogniser moved the cursor, in characters from the start of the text. The
    // tests compare it along with the result, because a recogniser that fails may still have
    // moved.
    std::size_t offset() const { return static_cast<std::size_t>(cursor - text_.c_str()); }
    std::string text_;
    SourceCursor cursor;
};

// The four blanks end at the line feed, which has to stay in place so that at_line_end can still
// see it. A vertical tab counts as an ordinary character, not as a blank.
TEST(SkipBlanks, SkipsSpacesAndTabsOnly) {
    Line line(" \t \t\nX");
    skip_blanks(line.cursor);
    EXPECT_EQ(line.offset(), 4u);
    Line vertical("\vX");
    skip_blanks(vertical.cursor);
    EXPECT_EQ(vertical.offset(), 0u);
}

TEST(AtLineEnd, NulLineFeedAndCarriageReturnOnly) {
    for (int ch = 0; ch < 256; ++ch) {
        // For ch 0 this is an empty string, so the same loop also covers the terminating NUL.
        // Values from 128 up become negative where char is signed and must still not count as a
        // line end.
        const char text[2] = {static_cast<char>(ch), '\0'};
        const bool expected = ch == 0 || ch == '\n' || ch == '\r';
        EXPECT_EQ(at_line_end(text), expected) << "character " << ch;
    }
}

TEST(AtLineEnd, CarriageReturnBeforeLineFeedEndsTheLine) {
    Line line("A\r\n");
    ++line.cursor;
    EXPECT_TRUE(at_line_end(line.cursor));
}

// One row for match_word: `result` is the length of the matched word, or -1 for no match, and
// `offset` is where the cursor stands afterwards. The two differ when blanks follow the word: ",
// 5" matches one character but leaves the cursor at 3.
struct MatchWordCase {
    const char* text;
    const char* word;
    int result;
    std::size_t offset;
};

class MatchWord : public testing::TestWithParam<MatchWordCase> {};

// A match needs no word boundary, so PRINT matches at the start of PRINTX and REM at the start of
// REMARK. Case counts, and blanks before the word are not skipped. An empty word matches with
// length 0 and still skips blanks, which is why "  A" ends at offset 2. A failed match leaves the
// cursor where it was.
TEST_P(MatchWord, MatchesPrefixAndSkipsBlanksAfterIt) {
    const MatchWordCase& row = GetParam();
    Line line(row.text);
    EXPECT_EQ(match_word(line.cursor, row.word), row.result);
    EXPECT_EQ(line.offset(), row.offset);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MatchWord,
    testing::Values(MatchWordCase{"GOTO#A", "GOTO", 4, 4},
                    MatchWordCase{"GOTO  \t#A", "GOTO", 4, 7},
                    MatchWordCase{"PRINTX", "PRINT", 5, 5}, MatchWordCase{"print", "PRINT", -1, 0},
                    MatchWordCase{"PRIN", "PRINT", -1, 0}, MatchWordCase{" GOTO", "GOTO", -1, 0},
                    MatchWordCase{"REMARK", "REM", 3, 3}, MatchWordCase{",  5", ",", 1, 3},
                    MatchWordCase{"GOSUB", "GOTO", -1, 0}, MatchWordCase{"", "GOTO", -1, 0},
                    MatchWordCase{"A", "", 0, 0}, MatchWordCase{"  A", "", 0, 2}));

// The result is the id stored in the matching row, not its length or position, and 0 is a valid
// id, as "(" shows. Callers must therefore test for -1 to detect a failure. As with match_word,
// the blanks after the keyword are consumed: "INT A" ends at offset 4.
TEST(MatchTable, FirstMatchingRowWinsAndGivesItsId) {
    Line inkey("INKEY$");
    EXPECT_EQ(match_table(inkey.cursor, zero_operand_functions), 18);
    EXPECT_EQ(inkey.offset(), 6u);
    Line group("( A");
    EXPECT_EQ(match_table(group.cursor, one_operand_functions), 0);
    EXPECT_EQ(group.offset(), 2u);
    Line integer("INT A");
    EXPECT_EQ(match_table(integer.cursor, zero_operand_functions), 20);
    EXPECT_EQ(integer.offset(), 4u);
    Line none("X");
    EXPECT_EQ(match_table(none.cursor, expression_operators), -1);
    EXPECT_EQ(none.offset(), 0u);
}

TEST(MatchTable, EmptyTableMatchesNothing) {
    // A row with a null text ends a table, so this one has no keywords before its terminator.
    constexpr KeywordEntry empty[] = {{nullptr, 0}};
    Line line("ANY");
    EXPECT_EQ(match_table(line.cursor, empty), -1);
}

// The set of first characters only saves work: through it or row by row, every table gives the
// same result and leaves the cursor at the same place, on every keyword and every character.
TEST(MatchTable, FirstCharacterSetChangesNoResult) {
    // The test goes through both forms of match_table: the one given a KeywordTable, which has the
    // first-character set, and the one given the bare rows. A table missing from this list is not
    // checked for agreement between the two.
    const KeywordTable* tables[] = {
        &zero_operand_functions, &one_operand_functions,   &two_operand_functions,
        &expression_operators,   &zero_operand_statements, &one_operand_statements,
        &two_operand_statements, &hex_data_statements,
    };
    std::vector<std::string> inputs;
    for (const KeywordTable* table : tables) {
        // Each keyword of each table becomes an input, followed by a blank and a digit so that the
        // skipping of blanks is compared too. The null text ends the rows.
        for (const KeywordEntry* row = table->rows(); row->text != nullptr; ++row) {
            inputs.push_back(std::string(row->text) + " 1");
        }
    }
    // Starts at 1 because a leading NUL would make the line empty, and that input is added
    // separately below. The "NT" tail turns the character 'I' into "INT", a real keyword.
    for (int ch = 1; ch < 256; ++ch) inputs.push_back(std::string(1, static_cast<char>(ch)) + "NT");
    inputs.emplace_back("");
    for (const KeywordTable* table : tables) {
        for (const std::string& input : inputs) {
            // Each form gets its own Line, since a match moves the cursor and the second call
            // would otherwise start further on.
            Line through_set(input);
            Line by_rows(input);
            const int result = match_table(through_set.cursor, *table);
            EXPECT_EQ(result, match_table(by_rows.cursor, table->rows())) << input;
            EXPECT_EQ(through_set.offset(), by_rows.offset()) << input;
        }
    }
}

TEST(MatchTable, EmptyTextMakesEveryCharacterAStart) {
    static constexpr KeywordEntry rows[] = {{"X", 1}, {"", 2}, {nullptr, 0}};
    constexpr KeywordTable table{rows};
    Line x("X");
    EXPECT_EQ(match_table(x.cursor, table), 1);
    // No keyword starts with Q, yet the row with the empty text has to match it. If the set held
    // only the first characters of nonempty texts, this input would be turned away before that row
    // was reached.
    Line other("Q");
    EXPECT_EQ(match_table(other.cursor, table), 2);
    EXPECT_EQ(other.offset(), 0u);
}

TEST(MatchTable, LongerKeywordsStandBeforeTheirPrefixes) {
    // LPRINT before PRINT, INKEY$ and INPUT before INT, TROFF/TRON before ON.
    Line lprint("LPRINT 1");
    EXPECT_EQ(match_table(lprint.cursor, one_operand_statements), 22);
    Line input("INPUT");
    EXPECT_EQ(match_table(input.cursor, zero_operand_functions), 19);
    Line tron("TRON 1,2");
    EXPECT_EQ(match_table(tron.cursor, two_operand_statements), 38);
}

// One row shared by the four scanner suites below. `result` is the value or length on success and
// a negative error code on failure; `offset` is where the cursor ends in both cases.
struct ScanCase {
    const char* text;
    int result;
    std::size_t offset;
};

class ScanVariable : public testing::TestWithParam<ScanCase> {};

TEST_P(ScanVariable, OneLetterOrAt) {
    const ScanCase& row = GetParam();
    Line line(row.text);
    // A non-null start value that is never dereferenced. It makes the check for null on failure
    // meaningful: had scan_variable left `out` alone, the 1 would still be there.
    const char* out = reinterpret_cast<const char*>(1);
    EXPECT_EQ(scan_variable(line.cursor, out), row.result);
    EXPECT_EQ(line.offset(), row.offset);
    if (row.result > 0) {
        EXPECT_EQ(out, line.text_.c_str());
    } else {
        EXPECT_EQ(out, nullptr);
    }
}

// Only one letter is taken, so "AB" leaves the cursor on B. '[' and '`' are the ASCII neighbours
// of 'Z' and 'a', and catch a letter range that is one too wide.
INSTANTIATE_TEST_SUITE_P(Cases, ScanVariable,
                         testing::Values(ScanCase{"A", 1, 1}, ScanCase{"z =", 1, 2},
                                         ScanCase{"@\t5", 1, 2}, ScanCase{"AB", 1, 1},
                                         ScanCase{"[", -4, 0}, ScanCase{"`", -4, 0},
                                         ScanCase{"1", -4, 0}, ScanCase{"#A", -4, 0},
                                         ScanCase{"", -4, 0}));

class ScanLabel : public testing::TestWithParam<ScanCase> {};

// Unlike scan_variable, this one sets `out` to the start of the label on failure too. A failed
// scan keeps the sigil consumed: "#1" stops at offset 1, while "X", which has no sigil, stays at
// 0. No blank may stand between the sigil and its name, but blanks after the name are skipped.
TEST_P(ScanLabel, SigilAndLetterOrSign) {
    const ScanCase& row = GetParam();
    Line line(row.text);
    const char* out = nullptr;
    EXPECT_EQ(scan_label(line.cursor, out), row.result);
    EXPECT_EQ(line.offset(), row.offset);
    EXPECT_EQ(out, line.text_.c_str());
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanLabel,
                         testing::Values(ScanCase{"#A", 2, 2}, ScanCase{"$<  X", 2, 4},
                                         ScanCase{"%@", 2, 2}, ScanCase{"&?", 2, 2},
                                         ScanCase{"#;", 2, 2}, ScanCase{"#z", 2, 2},
                                         ScanCase{"#1", -1, 1}, ScanCase{"#:", -1, 1},
                                         ScanCase{"#[", -1, 1}, ScanCase{"# A", -1, 1},
                                         ScanCase{"X", -1, 0}, ScanCase{"'A", -1, 0},
                                         ScanCase{"\"A", -1, 0}));

class ScanConstant : public testing::TestWithParam<ScanCase> {};

// Numbers wrap to one byte: 300 gives 300 - 256 = 44 and 1000 gives 1000 - 768 = 232. In quotes
// the last character wins, so "AB" gives 66, the code of B, and an empty pair gives 0. Trailing
// blanks are skipped but leading ones are an error, as is a minus sign.
TEST_P(ScanConstant, DecimalModulo256OrQuotedCharacter) {
    const ScanCase& row = GetParam();
    Line line(row.text);
    EXPECT_EQ(scan_constant(line.cursor), row.result);
    EXPECT_EQ(line.offset(), row.offset);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScanConstant,
    testing::Values(ScanCase{"0", 0, 1}, ScanCase{"255", 255, 3}, ScanCase{"256", 0, 3},
                    ScanCase{"300", 44, 3}, ScanCase{"1000 ,", 232, 5}, ScanCase{"007", 7, 3},
                    ScanCase{"\"A\"", 65, 3}, ScanCase{"\"AB\" X", 66, 5}, ScanCase{"\"\"", 0, 2},
                    // An unclosed quote keeps the last character and stops at the line end.
                    ScanCase{"\"XY\n", 89, 3}, ScanCase{"\"", 0, 1}, ScanCase{"-1", -5, 0},
                    ScanCase{"A", -5, 0}, ScanCase{" 1", -5, 0}));

TEST(IsHexDigit, BothCases) {
    const std::string digits = "0123456789ABCDEFabcdef";
    for (int ch = 0; ch < 256; ++ch) {
        // All 256 values are tried, so characters next to the digit ranges, such as '/', ':', '@'
        // and 'G', are checked without being listed.
        const bool expected = ch != 0 && digits.find(static_cast<char>(ch)) != std::string::npos;
        EXPECT_EQ(is_hex_digit(static_cast<char>(ch)), expected) << "character " << ch;
    }
}

class ScanHexByte : public testing::TestWithParam<ScanCase> {};

// The high digit comes first: "3E" is 3 * 16 + 14 = 62. If the second character is not a digit,
// the first stays consumed and the cursor is left at offset 1.
TEST_P(ScanHexByte, TwoDigitsHighFirst) {
    const ScanCase& row = GetParam();
    Line line(row.text);
    EXPECT_EQ(scan_hex_byte(line.cursor), row.result);
    EXPECT_EQ(line.offset(), row.offset);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanHexByte,
                         testing::Values(ScanCase{"3E", 0x3E, 2}, ScanCase{"ff", 0xFF, 2},
                                         ScanCase{"aB ", 0xAB, 2}, ScanCase{"00", 0, 2},
                                         // No blanks skipped after a byte.
                                         ScanCase{"12 34", 0x12, 2}, ScanCase{"7 ", -2, 1},
                                         ScanCase{"7G", -2, 1},
                                         // Not a digit: blanks skipped, nothing else.
                                         ScanCase{"  G", -2, 2}, ScanCase{"G", -2, 0}));

// These are the codes the scanners return: -1 from scan_label, -2 from scan_hex_byte, -4 from
// scan_variable and -5 from scan_constant. A change to a number has to be made on both sides. Code
// 0 is no error and has an empty text.
TEST(ErrorMessage, EveryCodeHasItsText) {
    EXPECT_EQ(error_message(-1), "syntax error");
    EXPECT_EQ(error_message(-2), "wrong hex data");
    EXPECT_EQ(error_message(-3), "wrong string");
    EXPECT_EQ(error_message(-4), "wrong variable");
    EXPECT_EQ(error_message(-5), "wrong constant");
    EXPECT_EQ(error_message(-6), "duplicate label");
    EXPECT_EQ(error_message(-7), "unknown label");
    EXPECT_EQ(error_message(-8), "line too long");
    EXPECT_EQ(error_message(-9), "program too large");
    EXPECT_EQ(error_message(0), "");
}

}  // namespace
}  // namespace tobz
