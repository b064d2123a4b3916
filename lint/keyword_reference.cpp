// SPDX-License-Identifier: GPL-2.0-or-later
#include "lint/keyword_reference.h"

namespace tobz::lint {

namespace {

using enum KeywordKind;

// In the order of the keyword index of docs/language.md (a test compares the two).
constexpr KeywordReference rows[] = {
    {"\"", statement, "a text", "prints the text between the quotes; } switches control codes"},
    {"!", statement, "hex bytes", "lays the hex bytes into the code, where they run as Z80 code"},
    {".", statement, "none", "ends the program text: the lines after it are not compiled"},
    {"{", statement_and_function, "index (and = values or ; hex)",
     "{i reads array element i; {i=a,b stores values, {i;hex stores hex bytes"},
    {"ABS", function, "1", "the operand read as a signed byte, made positive: ABS 255 is 1"},
    {"AND", operator_word, "", "bitwise and"},
    {"AREAD", function, "0", "pops the value stack"},
    {"ASN", statement, "0", "drops a subroutine's return address"},
    {"BEEP", statement, "1", "does nothing"},
    {"CHR$", statement, "1", "prints character n (a statement, not a function)"},
    {"CLEAR", statement, "1", "fills the array with n"},
    {"CLS", statement, "1", "blanks the quarters of the display chosen by the bits of m"},
    {"COS", statement, "2",
     "clears pixels in n+1 columns at the graphic origin where pattern p has 0 bits"},
    {"CURSOR", statement, "1", "moves the text cursor to column n (0 to 239)"},
    {"DATA", statement, "constants", "lays constant bytes into the code, for READ"},
    {"DEG", statement, "hex bytes", "draws pixel columns at the text cursor"},
    {"DIM", statement, "1", "pushes n on the value stack"},
    {"DMS", statement, "a text", "plays a tune"},
    {"END", statement, "0", "ends the run (lines after it are still compiled)"},
    {"EXP", function, "1", "2 to the power (n modulo 8), a single bit"},
    {"GOSUB", statement, "label", "calls the subroutine at a label"},
    {"GOTO", statement, "label or ^", "jumps to a label, or with ^ to the top of this line"},
    {"GRAD", statement, "hex bytes", "draws pixel columns at the graphic origin"},
    {"IF", statement, "condition",
     "runs the rest of the line only when the condition holds; IF ... GOTO jumps when it holds"},
    {"INKEY$", function, "0", "the code of the key down now, a number"},
    {"INPUT", function, "0", "waits for one key and gives its code; it reads no number or line"},
    {"INT", function, "0", "reads eight keys as bits"},
    {"LOG", function, "1", "the number of the lowest 1 bit of n"},
    {"LPRINT", statement, "1", "prints n with at least two digits, on the display"},
    {"ON", statement, "2", "sets the graphic origin"},
    {"OR", operator_word, "", "bitwise or"},
    {"PAUSE", statement, "1", "waits n units, but only while a key is down"},
    {"PEEK", function, "1", "reads display column n"},
    {"PI", function, "2", "tests the pixel at x, y"},
    {"POKE", statement, "1", "writes display column n at the text cursor"},
    {"PRINT", statement, "1", "prints the number n; a text is printed by a quoted statement"},
    {"READ", function, "0", "the next DATA byte"},
    {"REM", statement, "comment", "a comment to the end of the line"},
    {"RESTORE", statement, "label", "points READ at the DATA after a label"},
    {"RETURN", statement, "0", "returns from a subroutine"},
    {"RND", function, "1", "a pseudo-random number from 0 to n-1"},
    {"RUN", statement, "0", "restarts the program"},
    {"SGN", function, "1", "0 for 0, 1 for 1 to 127, 255 for 128 to 255"},
    {"SIN", statement, "2", "plays a tone of half period p and length d"},
    {"SQR", statement_and_function, "like {", "reads array element n, like {; not a square root"},
    {"STOP", statement, "0", "waits for a key press"},
    {"TROFF", statement, "2", "clears one pixel"},
    {"TRON", statement, "2", "sets one pixel"},
    {"VAL", statement, "0", "swaps the variable banks"},
    {"WAIT", statement, "1", "waits n units"},
};

}  // namespace

// The span views the static table, so it and the pointers into it stay valid for the whole run.
// The rows keep their order, and keyword_before in the source reader takes the first row that
// fits.
std::span<const KeywordReference> keyword_reference() {
    return rows;
}

// The match is exact, including case and a final $: "ABS" and "CHR$" are found, "abs" and "CHR"
// are not. A caller with a word in lower case has to convert it first, as check_variable_word
// does.
const KeywordReference* find_keyword(std::string_view word) {
    // The rows follow the index of the language reference, not byte order (the quote stands before
    // the exclamation mark), so a binary search would miss words.
    for (const KeywordReference& row : rows) {
        if (row.word == word) return &row;
    }
    // Null is an ordinary answer, not an error: THEN, for one, has no row. Callers must test for
    // it before they read the summary.
    return nullptr;
}

std::string_view kind_text(KeywordKind kind) {
    // There is no default, so that compilers which check switches over enums can point here when a
    // kind is added.
    switch (kind) {
        case statement:
            return "statement";
        case function:
            return "function";
        // The enumerator cannot be named operator, which is reserved in C++. The text for readers
        // can be the plain word.
        case operator_word:
            return "operator";
        // This is a kind of its own, used for { and SQR. Code that compares a kind with statement
        // or function alone passes these rows by, so such a test has to name this kind as well if
        // it should include them.
        case statement_and_function:
            return "statement and function";
    }
    // Reached only with a value that is none of the enumerators. The empty text also gives the
    // function a result on that path.
    return "";
}

}  // namespace tobz::lint
