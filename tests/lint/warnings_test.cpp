// SPDX-License-Identifier: GPL-2.0-or-later
// Each habit gives its warning at its place with its fix; programs without habits give none; a
// marker in a REM and --warn=no-KIND silence a kind; errors get the note that explains them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/compile_driver.h"
#include "lint/source_facts.h"
#include "lint/warning_report.h"

namespace tobz::lint {
namespace {

// The first line of every message --warn adds or keeps, for prog.bas.
std::vector<std::string> message_lines(const std::string& source, std::uint32_t disabled = 0) {
    // The compiler runs first because the report merges its error text with the warnings and
    // attaches the notes to it.
    const CompileOutcome outcome = compile_text(source);
    const std::string report =
        warning_report(source, "prog.bas", read_source_facts(source), disabled, outcome.err);
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < report.size()) {
        // Relies on each report line, the last one included, ending in a newline, since the next
        // search starts one past it.
        const std::size_t end = report.find('\n', at);
        const std::string line = report.substr(at, end - at);
        // Keeps only lines that open a message; the quoted source line and the caret line lack the
        // prefix and drop out. The 9 is the length of "prog.bas:", so what remains starts with the
        // line number.
        if (line.starts_with("prog.bas:")) lines.push_back(line.substr(9));
        at = end + 1;
    }
    return lines;
}

// One row of the table: a small program and the complete, ordered list of messages expected for
// it. An empty list means the program must give no message.
struct Case {
    const char* source;
    std::vector<std::string> messages;  // line:column: kind: text, without "prog.bas:"
};

// Needs no set-up of its own; it only carries a Case into the parameterized test.
class WarningTable : public testing::TestWithParam<Case> {};

TEST_P(WarningTable, GivesEachWarningAtItsPlace) {
    // The vectors are compared whole, so an extra, missing or reordered message fails as surely as
    // a wrong word. The source is printed because it identifies the row.
    EXPECT_EQ(message_lines(GetParam().source), GetParam().messages) << GetParam().source;
}

// Lines and columns count from 1: in IF A=5 THEN the T is the eighth character, hence 1:8.
// Constants wrap modulo 256, so 1000 - 3*256 gives 232 and 256 gives 0. For 120+I*5 with I=1,
// strict left-to-right order means 121*5, not 120+5. Dead code is reported once, at its first
// statement, and DATA after END is passed over. A conditional END leaves the next line reachable,
// and a RETURN behind IF cuts off only the rest of its own line.
const Case cases[] = {
    {"IF A=5 THEN PRINT A\n",
     {"1:8: warning: THEN is read as the variables T, H, E and N; write IF A=5 PRINT A"}},
    {"IF A=5 THEN 100\n",
     {"1:8: warning: THEN is read as the variables T, H, E and N; write IF A=5 GOTO #A, with the "
      "label #A at the start of the target line",
      "1:13:syntax error",
      "1:13: note: a statement starts here: a keyword, a variable, a label or a text; see the "
      "warning at column 8: THEN is read as the variables T, H, E and N"}},
    {"IF A<3 PRINT 1 ELSE PRINT 2\n",
     {"1:16: warning: ELSE is read as the variables E, L, S and E; there is no ELSE: write IF A<3 "
      "PRINT 1 and, on a line of its own, IF A>=3 PRINT 2"}},
    {"IF K PRINT 1 ELSE PRINT 2\n",
     {"1:14: warning: ELSE is read as the variables E, L, S and E; there is no ELSE: write IF K "
      "PRINT 1 and, on a line of its own, IF K=0 PRINT 2"}},
    {"LET A=5\n",
     {"1:1: warning: LET is read as the variables L, E and T; write A=5", "1:6:syntax error",
      "1:6: note: a statement starts here: a keyword, a variable, a label or a text; see the "
      "warning at column 1: LET is read as the variables L, E and T"}},
    {"NEXT\n",
     {"1:1: warning: NEXT is read as the variables N, E, X and T; there are no FOR loops: write "
      "I=1, a label such as #L at the top of the loop and I=I+1: IF 10>=I GOTO #L at its end"}},
    {"PRINT 7 MOD 3\n",
     {"1:9: warning: MOD is read as the variables M, O and D; the remainder is %: write 7%3"}},
    {"INPUT A\n",
     {"1:1: warning: INPUT is read as the variables I, N, P, U and T, and nothing waits for a "
      "key; INPUT is a function that waits for one key and gives its code: write A=INPUT"}},
    {"print 5\n",
     {"1:1: warning: print is read as the variables p, r, i, n and t; keywords are upper case: "
      "write PRINT"}},
    {"A=rnd\n",
     {"1:3: warning: rnd is read as the variables r, n and d; keywords are upper case: write RND"}},
    {"PRINT \"HELLO\"\n",
     {"1:7: warning: PRINT takes a number: \"HELLO\" is the code of its last character; a text is "
      "a statement of its own: write \"HELLO\""}},
    {"DIM A(10)\n",
     {"1:1: warning: DIM pushes one value on the value stack and declares nothing; the array "
      "needs no DIM: write {I=... to store and {I to read element I",
      "1:6:syntax error",
      "1:6: note: a statement starts here: a keyword, a variable, a label or a text; see the "
      "warning at column 1: DIM pushes one value on the value stack and declares nothing"}},
    {"BEEP 5\n",
     {"1:1: warning: BEEP does nothing here: its operand is computed and ignored; write SIN p,d "
      "for a tone of half period p and length d"}},
    {"ON X GOTO #A,#B\n",
     {"1:1: warning: ON sets the graphic origin, and there is no ON ... GOTO: the jump is read as "
      "the origin's second operand; write IF X=1 GOTO #A, IF X=2 GOTO #B and so on",
      "1:11:syntax error",
      "1:11: note: an operand is expected here: a number, a quoted character, a variable, a "
      "function or a group in parentheses; see the warning at column 1: ON sets the graphic "
      "origin, and there is no ON ... GOTO: the jump is read as the origin's second operand"}},
    {"A=COS 5\n",
     {"1:3: warning: COS is a statement (clears pixels in n+1 columns at the graphic origin where "
      "pattern p has 0 bits), not a function: here C is read as a variable; write COS as a "
      "statement of its own",
      "1:7:syntax error",
      "1:7: note: a statement starts here: a keyword, a variable, a label or a text; see the "
      "warning at column 3: COS is a statement (clears pixels in n+1 columns at the graphic "
      "origin where pattern p has 0 bits), not a function: here C is read as a variable"}},
    {"A=SQR(4)\n",
     {"1:3: warning: SQR reads an element of the array, not a square root: SQR(16) is element "
      "16; write {16 for the element"}},
    {"A=PEEK(B)+1\n",
     {"1:10: warning: PEEK(B)+1 is PEEK of (B)+1: the operand runs on after the ); write (PEEK "
      "B)+1"}},
    {"A=1000\n",
     {"1:3: warning: 1000 is stored as 232: values are one byte and digits are kept modulo 256; "
      "write 232, or a constant from 0 to 255"}},
    {"DATA 1,256\n",
     {"1:8: warning: 256 is stored as 0: values are one byte and digits are kept modulo 256; "
      "write 0, or a constant from 0 to 255"}},
    {"CURSOR 120+I*5\n",
     {"1:13: warning: 120+I*5 is (120+I)*5: operators work strictly left to right; write "
      "120+(I*5) if that is meant"}},
    {"A=B OR C/2*D+1\n",
     {"1:9: warning: B OR C/2*D is (B OR C)/2*D: operators work strictly left to right; write "
      "B OR (C/2*D) if that is meant"}},
    {"A=5 %L\n",
     {"1:5: warning: %L right after an expression is read as the remainder operator, not as a "
      "label; write A=5:%L"}},
    {"GRAD 0102 0304\n",
     {"1:11: warning: the blank ends the hex data, so 0304 is read as statements; write "
      "01020304",
      "1:11:syntax error",
      "1:11: note: a statement starts here: a keyword, a variable, a label or a text; see the "
      "warning at column 11: the blank ends the hex data, so 0304 is read as statements"}},
    {"!3E C9\n",
     {"1:5: warning: the blank ends the hex data, so C9 is read as statements; write 3EC9"}},
    {"#A PRINT 1\n",
     {"1:1: warning: #A is defined but no GOTO, GOSUB, RESTORE or IF ... GOTO names it; jump to "
      "it, or write nothing there"}},
    {"#A GOTO #A PRINT 1\nPRINT 2\n#B GOTO #B\n",
     {"1:12: warning: this code can never run: it follows GOTO on this line and no label comes "
      "before it; write a label before it, or remove it"}},
    {"END\nDATA 1\nPRINT 2\n",
     {"3:1: warning: this code can never run: it follows END on line 1 and no label comes before "
      "it; write a label before it, or remove it"}},
    {"IF A END\nPRINT 1\n", {}},
    {"IF A PRINT 1 RETURN PRINT 2\nPRINT 3\n",
     {"1:21: warning: this code can never run: it follows RETURN on this line and no label comes "
      "before it; write a label before it, or remove it"}},
    // Notes on errors.
    {"GOTO 10\n",
     {"1:6:syntax error",
      "1:6: note: a label is expected here (#, $, % or & and a letter or one of ; < = > ? @), or "
      "^ for the top of this line; jumps take labels, not line numbers (line numbers are "
      "ignored): put a label such as #A on the target line and jump to #A"}},
    {"IF A<=B PRINT 1\n",
     {"1:6:syntax error",
      "1:6: note: an operand is expected here: a number, a quoted character, a variable, a "
      "function or a group in parentheses; <= is no comparison here: write IF B>=A for A<=B"}},
    {"A=INT(5)\n",
     {"1:6:syntax error",
      "1:6: note: a statement starts here: a keyword, a variable, a label or a text; INT takes "
      "no operand: it reads eight keys as bits, and ( starts a new statement"}},
    {"A=PI*2\n",
     {"1:5:syntax error",
      "1:5: note: an operand is expected here: a number, a quoted character, a variable, a "
      "function or a group in parentheses; PI needs two operands here (tests the pixel at x, y)"}},
    {"POKE 100,5\n",
     {"1:9:syntax error",
      "1:9: note: a statement starts here: a keyword, a variable, a label or a text; POKE takes "
      "one operand (writes display column n at the text cursor)"}},
    {"A=1:\n",
     {"1:5:syntax error",
      "1:5: note: a statement starts here: a keyword, a variable, a label or a text"}},
    {"GOSUB #S\nGOTO #X\n#S RETURN\n",
     {"#X:unknown label",
      "2:6: note: #X is used here, and no line defines it; write #X at the start of the line to "
      "jump to"}},
    {"#A PRINT 1 GOTO #A\n#A PRINT 2\n",
     {"2:4:duplicate label", "1:1: note: #A is first defined here; a label marks one place only"}},
};

// No name generator is given, so rows are named by their index, and inserting a row renumbers
// those after it.
INSTANTIATE_TEST_SUITE_P(Habits, WarningTable, testing::ValuesIn(cases));

TEST(WarningFormat, ShowsTheLineACaretAndTheFix) {
    // The leading line number counts towards the column: "10 " moves THEN from column 8 to 11, and
    // the caret follows ten blanks. The suggested fix keeps the number as well.
    const std::string source = "10 IF A=5 THEN PRINT A\n";
    // The empty last argument stands for a compile without errors, so the report holds warnings
    // alone.
    const std::string report = warning_report(source, "prog.bas", read_source_facts(source), 0, "");
    EXPECT_EQ(report,
              "prog.bas:1:11: warning: THEN is read as the variables T, H, E and N; write 10 IF "
              "A=5 PRINT A\n"
              "10 IF A=5 THEN PRINT A\n"
              "          ^\n");
}

TEST(WarningFormat, WarningsAfterTheErrorLineAreLeftOut) {
    const std::string source = "A=1000\nPRINT\nB=1000\n";
    const auto lines = message_lines(source);
    ASSERT_EQ(lines.size(), 3u);
    // Thirteen characters cover the place and the word warning:, which leaves the wording to the
    // table above.
    EXPECT_EQ(lines[0].substr(0, 13), "1:3: warning:");
    EXPECT_EQ(lines[1], "2:6:syntax error");
}

TEST(Silencing, AMarkerInARemSilencesItsKindsOnItsLineOnly) {
    const std::string source =
        "A=1000 REM warn=no-constant\nB=1000+C*2 REM warn=no-precedence,no-constant\nD=1000\n";
    const auto lines = message_lines(source);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 4), "3:3:");
}

TEST(Silencing, AKindSwitchedOffStaysOff) {
    const std::string source = "A=1000\nIF A THEN\n";
    const auto lines = message_lines(source, kind_bit(WarningKind::big_constant));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("THEN"), std::string::npos);
}

TEST(SourceFacts, LabelsAreFoundWithTheirPlaces) {
    const SourceFacts facts = read_source_facts("#A GOSUB #S\n  IF A GOTO #A\n#S RESTORE #A\n");
    ASSERT_EQ(facts.definitions.size(), 2u);
    // Definitions come in source order, so index 1 is #S, and a Site is given as line, then
    // column.
    EXPECT_EQ(facts.definitions[1].site, (Site{3, 1}));
    ASSERT_EQ(facts.uses.size(), 3u);
    EXPECT_EQ(facts.uses[0].site, (Site{1, 10}));
    // The two leading blanks count, which puts the # of #A at column 13.
    EXPECT_EQ(facts.uses[1].site, (Site{2, 13}));
    // The name is stored as the bare letter, without its #.
    EXPECT_EQ(facts.uses[2].name, 'A');
}

TEST(SourceFacts, NothingAfterTheEndMarkerIsRead) {
    const SourceFacts facts = read_source_facts(".\nA=1000 GOTO #X\n");
    EXPECT_TRUE(facts.warnings.empty());
    EXPECT_TRUE(facts.uses.empty());
}

}  // namespace
}  // namespace tobz::lint
