// SPDX-License-Identifier: GPL-2.0-or-later
#include "lint/source_facts.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "codegen/keyword_tables.h"
#include "driver/source_lines.h"
#include "lint/keyword_reference.h"
#include "scanner/compile_error.h"
#include "scanner/source_cursor.h"

namespace tobz::lint {

namespace {

// Walks the source as the compiler does, but collects facts instead of code: labels defined and
// used, warnings, stops with their likely reason, and kinds silenced on a line. read_source_facts
// loads one line after another into a buffer and gives it to a single Reader. There the read_
// methods move a shared cursor, while the check_ methods look ahead and leave it in place. A
// negative result is a stop, and end_marker ends the program text. finish has to come last,
// because a label may be used after its definition.
constexpr int end_marker = 1;

constexpr std::string_view expect_statement =
    "a statement starts here: a keyword, a variable, a label or a text";
constexpr std::string_view expect_operand =
    "an operand is expected here: a number, a quoted character, a variable, a function or a "
    "group in parentheses";
constexpr std::string_view expect_label =
    "a label is expected here: #, $, % or & and a letter or one of ; < = > ? @";
constexpr std::string_view expect_jump_target =
    "a label is expected here (#, $, % or & and a letter or one of ; < = > ? @), or ^ for the "
    "top of this line";
constexpr std::string_view expect_hex = "hex data is expected here: pairs of hex digits";
constexpr std::string_view expect_pair = "hex digits come in pairs: this digit has no partner";
constexpr std::string_view expect_text =
    "a text is expected here: at least one character that is not } before the closing quote";
constexpr std::string_view expect_constant =
    "a constant is expected here: decimal digits or a quoted character";
constexpr std::string_view expect_array =
    "the index is followed by = and values, or ; and hex data";
constexpr std::string_view expect_dms = "DMS is followed by a quoted text of notes";

constexpr std::string_view line_number_habit =
    "jumps take labels, not line numbers (line numbers are ignored): put a label such as #A on "
    "the target line and jump to #A";

// The cast is needed: std::isalpha is undefined for a negative char, and bytes above 127 can be
// negative.
bool is_letter(char ch) {
    return std::isalpha(static_cast<unsigned char>(ch)) != 0;
}

std::string trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    return std::string(text);
}

// Both cursors must lie in the same line with from not after to, or the difference turns into a
// huge length.
std::string text_between(SourceCursor from, SourceCursor to) {
    return std::string(from, static_cast<std::size_t>(to - from));
}

// The word at the cursor if it is `word` and no letter follows it.
bool word_at(SourceCursor at, std::string_view word) {
    // The loop ends at the first difference. The NUL after the line differs from every letter of a
    // word, so a short line is not read past its end.
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (at[i] != word[i]) return false;
    }
    // A letter behind the word makes it a longer one: TO is not found in TOTAL.
    return !is_letter(at[word.size()]);
}

// The letters of a word at the cursor, up to the first character that is no letter or '$'.
std::string_view letters_at(SourceCursor at) {
    std::size_t n = 0;
    while (is_letter(at[n])) ++n;
    // The $ is taken only after letters, so MID$ comes back whole and can match the tables, while
    // the label $A gives an empty word.
    if (n > 0 && at[n] == '$') ++n;
    return {at, n};
}

std::string upper(std::string_view text) {
    std::string result(text);
    for (char& ch : result) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return result;
}

bool has_lower(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char ch) { return std::islower(static_cast<unsigned char>(ch)) != 0; });
}

// "T, H, E and N" for THEN.
std::string letters_listed(std::string_view word) {
    std::string result;
    for (std::size_t i = 0; i < word.size(); ++i) {
        // The last letter is joined by "and", the earlier ones by commas: TO gives "T and O".
        if (i > 0) result += i + 1 == word.size() ? " and " : ", ";
        result += word[i];
    }
    return result;
}

// Both pointers lead into the line buffer and are void once the next line is loaded. A null start
// means that no expression has been read on this line yet, which the MOD hint tests.
struct ExpressionSpan {
    SourceCursor start = nullptr;
    SourceCursor end = nullptr;  // before the blanks that follow
};

// The words of other BASICs that this dialect reads as variables at the start of a statement.
struct HabitWord {
    std::string_view word;
    WarningKind kind;
};

// The kind selects the wording in check_habit_word. The loop words share one kind because the same
// advice, a label and an IF with GOTO, answers all of them.
constexpr HabitWord habit_words[] = {
    {"THEN", WarningKind::then_word}, {"ELSE", WarningKind::else_word},
    {"LET", WarningKind::let_word},   {"FOR", WarningKind::loop_word},
    {"NEXT", WarningKind::loop_word}, {"STEP", WarningKind::loop_word},
    {"TO", WarningKind::loop_word},   {"MOD", WarningKind::mod_word},
};

// Functions of other BASICs that have no function here.
constexpr std::string_view foreign_functions[] = {"TAN",  "ATN",  "LEN",  "ASC",   "FIX",
                                                  "SQRT", "STR$", "MID$", "LEFT$", "RIGHT$"};

// The parts of the latest IF, kept as strings because the line buffer is reused. read_line does
// not clear them, so an ELSE on a later line can still be answered with the negated condition.
struct Condition {
    SourceCursor if_start = nullptr;
    std::string left, comparison, right;
};

// The latest GOTO, RETURN, RUN or END behind which code cannot be reached. note_terminator sets
// it, a label definition clears it, and check_unreachable warns about it once.
struct Terminator {
    bool on = false;
    bool carries = false;  // also the lines that follow (not in the conditional part of an IF)
    bool warned = false;
    std::string word;
    int line = 0;
};

// One instance reads the whole program, since terminators and conditions pass from line to line.
// The cursor members point into the line buffer, so read_line has to reset them for each line. The
// facts are held by reference and must outlive the reader.
class Reader {
  public:
    explicit Reader(SourceFacts& facts) : facts_(facts) {}
    // Gives 0 when the line was read to its end, end_marker after a "." statement, and a negative
    // code after a stop. The rest of a stopped line is not read.
    int read_line(const char* start, int number);
    void finish();

  private:
    int read_statements(SourceCursor& cursor);
    int read_statement(SourceCursor& cursor);
    // The result alone cannot tell "no keyword here" from "read without error", as both are 0.
    // matched makes the difference, and without a match the next group of keywords is tried.
    int read_keyword_tables(SourceCursor& cursor, bool& matched);
    int read_control(SourceCursor& cursor, bool& matched);
    int read_data_and_names(SourceCursor& cursor);
    int read_if(SourceCursor& cursor);
    int read_jump_target(SourceCursor& cursor, bool caret_allowed);
    int read_label_use(SourceCursor& cursor, std::string_view expected);
    int read_assignment(SourceCursor& cursor, SourceCursor statement_start);
    int read_expression(SourceCursor& cursor, ExpressionSpan& span, std::string_view function);
    int read_operand(SourceCursor& cursor, bool& closed_group, std::string& group_text);
    int read_hex_block(SourceCursor& cursor);
    int read_raw_bytes(SourceCursor& cursor);
    int read_text(SourceCursor& cursor);
    int read_data(SourceCursor& cursor);
    void check_hex_blank(SourceCursor cursor, SourceCursor data_start);
    void check_remainder_label(SourceCursor op, SourceCursor after);
    void warn_precedence(SourceCursor start, SourceCursor wrap_start, SourceCursor op,
                         SourceCursor end);
    void check_habit_word(SourceCursor at);
    void check_variable_word(SourceCursor at, bool statement_start);
    void check_constant(SourceCursor at);
    void check_unreachable(SourceCursor at);
    void note_terminator(std::string_view word);
    void record_marker(SourceCursor text);
    const KeywordReference* keyword_before(SourceCursor at) const;

    int fail(SourceCursor at, int code, std::string_view expected, std::string habit = {},
             std::string_view fallback = {});
    void warn(WarningKind kind, SourceCursor at, std::string message);
    // Columns count bytes from 1, so at must point into the line that start_ begins.
    Site site(SourceCursor at) const { return {line_, static_cast<int>(at - start_) + 1}; }

    SourceFacts& facts_;
    const char* start_ = nullptr;
    int line_ = 0;
    // Set by an IF without GOTO and valid to the end of the line. What ends the run there may be
    // skipped, so the following line stays reachable.
    bool conditional_ = false;
    Condition condition_;
    SourceCursor skip_until_ = nullptr;       // the rest of a word already warned about
    std::string last_keyword_;                // the one-operand statement just read, if any
    SourceCursor after_int_ = nullptr;        // just after an INT term, where "(" is a habit
    SourceCursor after_condition_ = nullptr;  // after an IF condition without a comparison
    ExpressionSpan last_expression_;
    Terminator terminator_;
};

// Records why reading stopped and passes the code through, so callers can return it directly. The
// hint is the caller's habit if there is one, then the nearest suitable warning on this line, then
// the fallback.
int Reader::fail(SourceCursor at, int code, std::string_view expected, std::string habit,
                 std::string_view fallback) {
    if (habit.empty()) {
        // The last warning of this line before the stop is the likeliest reason.
        for (auto it = facts_.warnings.rbegin(); it != facts_.warnings.rend(); ++it) {
            // Warnings are appended in line order while reading, so going backwards the first one
            // from another line ends the search.
            if (it->site.line != line_) break;
            // A warning to the right of the stop cannot explain it.
            if (it->site.column > site(at).column) continue;
            // The part up to the first semicolon is the diagnosis, what follows is advice. For
            // BEEP the hint ends with "its operand is computed and ignored". A message without a
            // semicolon is quoted whole, since substr accepts npos.
            habit = "see the warning at column " + std::to_string(it->site.column) + ": " +
                    it->message.substr(0, it->message.find(';'));
            break;
        }
    }
    if (habit.empty()) habit = fallback;
    facts_.stops.push_back({site(at), std::string(expected), std::move(habit)});
    return code;
}

void Reader::warn(WarningKind kind, SourceCursor at, std::string message) {
    facts_.warnings.push_back({kind, site(at), std::move(message)});
}

int Reader::read_line(const char* start, int number) {
    start_ = start;
    line_ = number;
    conditional_ = false;
    after_int_ = nullptr;
    skip_until_ = nullptr;
    after_condition_ = nullptr;
    last_expression_ = {};
    SourceCursor cursor = start;
    skip_blanks(cursor);
    // Digits at the start are a line number and are passed over: in 10 PRINT A reading begins at
    // PRINT. Digits where a later statement should start are an error.
    if (is_decimal_digit(*cursor)) {
        while (is_decimal_digit(*cursor)) ++cursor;
        skip_blanks(cursor);
    }
    const int result = read_statements(cursor);
    // A terminator in the conditional part of an IF ends with its line: after IF A=1 PRINT B:GOTO
    // #C the next line can be reached when A is not 1.
    if (terminator_.on && !terminator_.carries) terminator_ = {};
    return result;
}

int Reader::read_statements(SourceCursor& cursor) {
    for (;;) {
        skip_blanks(cursor);
        // Colons are consumed where they stand but not required: the loop goes on with another
        // statement even when none was found.
        while (match_word(cursor, ":") >= 0) {
        }
        const int result = read_statement(cursor);
        // Both an error and the end marker must leave the loop, as neither lets the rest of the
        // line be read.
        if (result < 0 || result == end_marker) return result;
        skip_blanks(cursor);
        if (at_line_end(cursor)) return 0;
    }
}

int Reader::read_statement(SourceCursor& cursor) {
    // A comma at the start of a statement is what remains of PRINT 1,2 once PRINT has taken its
    // one operand. The keyword is kept for that case, so that the stop can name it.
    if (*cursor != ',') last_keyword_.clear();
    // REM comes before the reachability check, because a comment after a GOTO is no code that
    // could run.
    if (match_word(cursor, "REM") >= 0) {
        record_marker(cursor);
        while (!at_line_end(cursor)) ++cursor;
        return 0;
    }
    check_unreachable(cursor);
    bool matched = false;
    if (int result = read_keyword_tables(cursor, matched); matched) return result;
    if (*cursor == '"') {
        ++cursor;
        return read_text(cursor);
    }
    if (int result = read_control(cursor, matched); matched) return result;
    if (match_word(cursor, "DATA") >= 0) return read_data(cursor);
    if (match_word(cursor, "!") >= 0) return read_raw_bytes(cursor);
    // Names are tried last. A variable is a single letter, so scanned earlier it would take the
    // first letter of a keyword.
    return read_data_and_names(cursor);
}

int Reader::read_keyword_tables(SourceCursor& cursor, bool& matched) {
    matched = true;
    const SourceCursor keyword = cursor;
    ExpressionSpan span;
    if (match_table(cursor, zero_operand_statements) >= 0) return 0;
    if (match_table(cursor, one_operand_statements) >= 0) {
        const std::string_view word(keyword, static_cast<std::size_t>(cursor - keyword));
        // The matched text may include blanks, which would spoil the comparisons with plain names
        // below.
        const std::string name = trimmed(word);
        if ((name == "PRINT" || name == "LPRINT") && *cursor == '"') {
            SourceCursor text = cursor + 1;
            while (!at_line_end(text) && *text != '"') ++text;
            const std::string quoted(
                cursor, static_cast<std::size_t>(text - cursor) + (*text == '"' ? 1 : 0));
            warn(WarningKind::print_text, cursor,
                 name + " takes a number: " + quoted +
                     " is the code of its last character; a text is a statement of its own: "
                     "write " +
                     quoted);
        }
        // Only the look of an array declaration is reported: one letter and then ( or a comma, as
        // in DIM A(10). DIM A by itself is a proper statement that pushes A.
        if (name == "DIM" && is_letter(*cursor)) {
            SourceCursor after = cursor + 1;
            skip_blanks(after);
            if (*after == '(' || *after == ',') {
                warn(WarningKind::dim_array, keyword,
                     "DIM pushes one value on the value stack and declares nothing; the array "
                     "needs no DIM: write {I=... to store and {I to read element I");
            }
        }
        if (name == "BEEP") {
            warn(WarningKind::beep_sound, keyword,
                 "BEEP does nothing here: its operand is computed and ignored; write SIN p,d for a "
                 "tone of half period p and length d");
        }
        last_keyword_ = name;
        return read_expression(cursor, span, {});
    }
    if (match_table(cursor, two_operand_statements) >= 0) {
        const std::string name = trimmed(text_between(keyword, cursor));
        if (int result = read_expression(cursor, span, {}); result < 0) return result;
        if (name == "ON" && (word_at(cursor, "GOTO") || word_at(cursor, "GOSUB"))) {
            warn(WarningKind::on_goto, keyword,
                 "ON sets the graphic origin, and there is no ON ... GOTO: the jump is read as "
                 "the origin's second operand; write IF X=1 GOTO #A, IF X=2 GOTO #B and so on");
            // The letters of the jump word are read next as variables. This keeps
            // check_variable_word from warning about the same word again.
            skip_until_ = cursor + 4;
        }
        last_keyword_ = {};
        // The result is not looked at, so a missing comma between the operands is accepted.
        match_comma(cursor);
        return read_expression(cursor, span, {});
    }
    if (match_table(cursor, hex_data_statements) >= 0) return read_hex_block(cursor);
    matched = false;
    return 0;
}

int Reader::read_control(SourceCursor& cursor, bool& matched) {
    matched = true;
    if (match_word(cursor, "DMS") >= 0) {
        if (*cursor != '"') return fail(cursor, syntax_error, expect_dms);
        ++cursor;
        return read_text(cursor);
    }
    if (match_word(cursor, "GOTO") >= 0) {
        const int result = read_jump_target(cursor, true);
        note_terminator("GOTO");
        return result;
    }
    // The run goes on behind GOSUB and RESTORE, so neither is noted as a terminator. Both need a
    // real label: ^ is not accepted here.
    if (match_word(cursor, "GOSUB") >= 0) return read_label_use(cursor, expect_label);
    if (match_word(cursor, "RETURN") >= 0) {
        note_terminator("RETURN");
        return 0;
    }
    if (match_word(cursor, "ASN") >= 0) return 0;
    if (match_word(cursor, "RUN") >= 0) {
        note_terminator("RUN");
        return 0;
    }
    if (match_word(cursor, "END") >= 0) {
        note_terminator("END");
        return 0;
    }
    if (match_word(cursor, "RESTORE") >= 0) return read_label_use(cursor, expect_label);
    const SourceCursor if_start = cursor;
    if (match_word(cursor, "IF") >= 0) {
        // Without the reset, an IF without a comparison would keep the operator of the IF before
        // it, and the advice for ELSE would negate a mixture of the two.
        condition_ = {};
        condition_.if_start = if_start;
        return read_if(cursor);
    }
    matched = false;
    return 0;
}

void Reader::note_terminator(std::string_view word) {
    // The first one stands until a label clears it, since a second terminator in the meantime is
    // itself out of reach. This also keeps the warned flag, so one stretch of dead code gives one
    // warning.
    if (terminator_.on) return;
    terminator_ = {true, !conditional_, false, std::string(word), line_};
}

void Reader::check_unreachable(SourceCursor at) {
    if (!terminator_.on || terminator_.warned) return;
    // DATA is reached through READ and not by running into it, and "." only ends the program text.
    // Raw bytes are left out as well.
    if (std::string_view(at).starts_with("DATA") || *at == '!' || *at == '.') return;
    // A label starts reachable code; it is handled where it is defined.
    SourceCursor probe = at;
    const char* label = nullptr;
    if (scan_label(probe, label) >= 0) return;
    terminator_.warned = true;
    const std::string where =
        terminator_.line == line_ ? "on this line" : "on line " + std::to_string(terminator_.line);
    warn(WarningKind::unreachable, at,
         "this code can never run: it follows " + terminator_.word + " " + where +
             " and no label comes before it; write a label before it, or remove it");
}

int Reader::read_jump_target(SourceCursor& cursor, bool caret_allowed) {
    // ^ names the top of the current line and no label, so no use is recorded for it.
    if (caret_allowed && match_word(cursor, "^") >= 0) return 0;
    return read_label_use(cursor, caret_allowed ? expect_jump_target : expect_label);
}

int Reader::read_label_use(SourceCursor& cursor, std::string_view expected) {
    const SourceCursor at = cursor;
    const char* label = nullptr;
    if (scan_label(cursor, label) < 0) {
        // GOTO 100 stops here with the advice about line numbers. For other input the habit stays
        // empty, and fail looks for an earlier warning on the line instead.
        return fail(cursor, syntax_error, expected,
                    is_decimal_digit(*at) ? std::string(line_number_habit) : std::string());
    }
    // label points at the sigil and the name behind it. Both are copied as characters, because the
    // buffer they stand in is overwritten by the next line.
    facts_.uses.push_back({label[0], label[1], site(at)});
    return 0;
}

int Reader::read_if(SourceCursor& cursor) {
    ExpressionSpan left;
    const SourceCursor left_start = cursor;
    if (int result = read_expression(cursor, left, {}); result < 0) return result;
    condition_.left =
        trimmed(std::string_view(left_start, static_cast<std::size_t>(cursor - left_start)));
    static constexpr std::string_view comparisons[] = {">=", "<", "=", "\\"};
    bool compared = false;
    for (std::string_view comparison : comparisons) {
        // data() can serve as a C string because the views cover whole literals, which end in a
        // NUL.
        if (match_word(cursor, comparison.data()) < 0) continue;
        compared = true;
        condition_.comparison = comparison;
        const SourceCursor right_start = cursor;
        // IF A<=5 matches "<" first and would then stop at the = for want of an operand. Testing
        // for it here gives the reader the spelling to use instead.
        if (comparison == "<" && (*cursor == '=' || *cursor == '>')) {
            const std::string habit =
                *cursor == '='
                    ? "<= is no comparison here: write IF B>=A for A<=B"
                    : "<> is no comparison here: write \\ for \"differs\", as in IF A\\B";
            return fail(cursor, syntax_error, expect_operand, habit);
        }
        ExpressionSpan right;
        if (int result = read_expression(cursor, right, {}); result < 0) return result;
        condition_.right =
            trimmed(std::string_view(right_start, static_cast<std::size_t>(cursor - right_start)));
        break;
    }
    // In IF A>B the condition ends after A, and the > is then taken for the start of a statement.
    // This position lets read_data_and_names recognise the case and explain it.
    if (!compared) after_condition_ = cursor;
    // This jump happens only when the condition holds. The code behind it stays reachable, so it
    // is not noted as a terminator.
    if (match_word(cursor, "GOTO") >= 0) return read_jump_target(cursor, true);
    conditional_ = true;
    return 0;
}

int Reader::read_data(SourceCursor& cursor) {
    // A constant is required first and again after each comma, so DATA 1, with nothing behind the
    // comma is a stop.
    do {
        const SourceCursor at = cursor;
        if (scan_constant(cursor) < 0) return fail(cursor, wrong_constant, expect_constant);
        check_constant(at);
    } while (match_comma(cursor) >= 0);
    return 0;
}

int Reader::read_raw_bytes(SourceCursor& cursor) {
    const SourceCursor data_start = cursor;
    // No digits at all are accepted here, whereas read_hex_block insists on a first pair.
    while (is_hex_digit(*cursor)) {
        if (scan_hex_byte(cursor) < 0) return fail(cursor, wrong_hex_data, expect_pair);
    }
    if (cursor != data_start) check_hex_blank(cursor, data_start);
    return 0;
}

int Reader::read_hex_block(SourceCursor& cursor) {
    const SourceCursor data_start = cursor;
    if (!is_hex_digit(cursor[0]) || !is_hex_digit(cursor[1])) {
        // One digit alone, as in DEG 1, is reported as lacking its partner; DEG Z is told that hex
        // data is expected. The second character is looked at only if the first is a digit, so the
        // NUL is not passed.
        return fail(cursor, wrong_hex_data, is_hex_digit(cursor[0]) ? expect_pair : expect_hex);
    }
    while (is_hex_digit(*cursor)) {
        if (scan_hex_byte(cursor) < 0) return fail(cursor, wrong_hex_data, expect_pair);
    }
    check_hex_blank(cursor, data_start);
    return 0;
}

void Reader::check_hex_blank(SourceCursor cursor, SourceCursor data_start) {
    if (*cursor != ' ' && *cursor != '\t') return;
    SourceCursor next = cursor;
    skip_blanks(next);
    // Two hex digits must follow the blank. GRAD 1F 2C is reported with the advice to write 1F2C,
    // but in GRAD 1F A=1 the A is followed by = and begins an ordinary assignment.
    if (!is_hex_digit(next[0]) || !is_hex_digit(next[1])) return;
    SourceCursor end = next;
    while (is_hex_digit(*end)) ++end;
    const std::string first(data_start, static_cast<std::size_t>(cursor - data_start));
    const std::string second(next, static_cast<std::size_t>(end - next));
    warn(WarningKind::hex_blank, next,
         "the blank ends the hex data, so " + second + " is read as statements; write " + first +
             second);
}

int Reader::read_text(SourceCursor& cursor) {
    if (*cursor == '"') return fail(cursor, wrong_string, expect_text);
    SourceCursor end = cursor;
    int count = 0;
    while (!at_line_end(end) && *end != '"') {
        // } switches control codes and prints nothing, so it does not count: a text made up only
        // of } is refused like an empty one.
        if (*end != '}') ++count;
        ++end;
    }
    if (count == 0) return fail(cursor, wrong_string, expect_text);
    // The closing quote may be missing, in which case the text runs to the end of the line.
    cursor = *end == '"' ? end + 1 : end;
    return 0;
}

int Reader::read_data_and_names(SourceCursor& cursor) {
    if (match_word(cursor, "{") >= 0 || match_word(cursor, "SQR") >= 0) {
        ExpressionSpan span;
        if (int result = read_expression(cursor, span, {}); result < 0) return result;
        // After the index either = and one or more values or ; and hex data must follow. SQR takes
        // the same path as {, being another spelling of it.
        if (match_word(cursor, "=") >= 0) {
            do {
                if (int result = read_expression(cursor, span, {}); result < 0) return result;
            } while (match_comma(cursor) >= 0);
            return 0;
        }
        if (match_word(cursor, ";") < 0) return fail(cursor, syntax_error, expect_array);
        return read_hex_block(cursor);
    }
    const SourceCursor statement_start = cursor;
    const char* variable = nullptr;
    if (scan_variable(cursor, variable) >= 0) return read_assignment(cursor, statement_start);
    const char* label = nullptr;
    const SourceCursor label_start = cursor;
    if (scan_label(cursor, label) >= 0) {
        facts_.definitions.push_back({label[0], label[1], site(label_start)});
        // Code behind a label can be reached by a jump, whatever ended the run before it.
        terminator_ = {};
        return 0;
    }
    if (match_word(cursor, ".") >= 0) return end_marker;
    std::string habit;
    std::string_view fallback;
    // The position is equal only directly behind INT. In A=INT(B) the expression is complete after
    // INT, so the ( arrives here as the start of a statement.
    if (cursor == after_int_ && *cursor == '(') {
        habit = "INT takes no operand: it reads eight keys as bits, and ( starts a new statement";
    } else if (cursor == after_condition_ && *cursor == '>') {
        habit = cursor[1] == '='
                    ? "the comparisons are >=, <, = and \\: A>=B is written >="
                    : "> is no comparison here: write IF B<A for A>B (the comparisons are >=, <, "
                      "= and \\)";
    } else if (*cursor == ',' && !last_keyword_.empty()) {
        if (const KeywordReference* known = find_keyword(last_keyword_)) {
            habit = last_keyword_ + " takes one operand (" + std::string(known->summary) + ")";
        }
    } else if (is_decimal_digit(*cursor)) {
        // This is a fallback and not a habit, so fail prefers an earlier warning on the line,
        // which is the likelier cause of a stray digit.
        fallback =
            "a number cannot start a statement; a line number stands only at the start of "
            "a line";
    }
    return fail(cursor, syntax_error, expect_statement, habit, fallback);
}

int Reader::read_assignment(SourceCursor& cursor, SourceCursor statement_start) {
    check_habit_word(statement_start);
    // The = is optional, as its result is dropped. That is how THEN gets through as T=H and E=N,
    // and why such words need a warning rather than an error.
    match_word(cursor, "=");
    ExpressionSpan span;
    return read_expression(cursor, span, {});
}

void Reader::check_habit_word(SourceCursor at) {
    if (std::string_view(at).starts_with("INPUT")) {
        skip_until_ = at + 5;
        SourceCursor after = at + 5;
        skip_blanks(after);
        // INPUT A leads to the advice A=INPUT. When no letter follows, K serves as the example
        // variable.
        const std::string target = is_letter(*after) ? std::string(1, *after) : "K";
        warn(WarningKind::input_statement, at,
             "INPUT is read as the variables I, N, P, U and T, and nothing waits for a key; INPUT "
             "is a function that waits for one key and gives its code: write " +
                 target + "=INPUT");
        return;
    }
    for (const HabitWord& habit : habit_words) {
        if (!word_at(at, habit.word)) continue;
        std::string message(habit.word);
        message += " is read as the variables " + letters_listed(habit.word);
        SourceCursor rest = at + habit.word.size();
        skip_blanks(rest);
        const std::string after = trimmed(without_newline(std::string_view(rest)));
        // What stands before the word on this line. Together with the text after it, it lets the
        // advice quote the user's own statement.
        const std::string before =
            trimmed(std::string_view(start_, static_cast<std::size_t>(at - start_)));
        switch (habit.kind) {
            case WarningKind::then_word:
                // A digit after THEN is a jump to a line number: IF A=1 THEN 100 becomes IF A=1
                // GOTO #A. Anything else drops to the next case, which leaves the word out: IF A=1
                // THEN B=2 becomes IF A=1 B=2.
                if (is_decimal_digit(*rest)) {
                    message += "; write " + before +
                               " GOTO #A, with the label #A at the start of the target line";
                    break;
                }
                [[fallthrough]];
            case WarningKind::let_word:
                message += "; write " + (before.empty() ? after : before + " " + after);
                break;
            case WarningKind::else_word:
                // After IF A<5 the advice for ELSE B=1 is IF A>=5 B=1. A condition without a
                // comparison is negated by adding =0. With no IF read so far there is nothing to
                // negate, and the advice stays general.
                if (!condition_.left.empty()) {
                    std::string negated = condition_.left;
                    if (condition_.comparison.empty()) {
                        negated += "=0";
                    } else {
                        static constexpr std::pair<std::string_view, std::string_view> opposite[] =
                            {{">=", "<"}, {"<", ">="}, {"=", "\\"}, {"\\", "="}};
                        // No break is needed: each comparison occurs once on the left side, so one
                        // opposite at most is appended.
                        for (const auto& [from, to] : opposite) {
                            if (condition_.comparison == from) negated += to;
                        }
                        negated += condition_.right;
                    }
                    message += "; there is no ELSE: write " + before +
                               " and, on a line of its own, IF " + negated + " " + after;
                } else {
                    message += "; there is no ELSE: write the other branch as an IF of its own";
                }
                break;
            case WarningKind::loop_word:
                message +=
                    "; there are no FOR loops: write I=1, a label such as #L at the top "
                    "of the loop and I=I+1: IF 10>=I GOTO #L at its end";
                break;
            case WarningKind::mod_word: {
                // The expression read just before MOD is the left operand: in A=7 MOD 4 it is 7,
                // and the advice is 7%4. If this line has had no expression yet, A stands in for
                // it. The right operand is cut at the first blank or colon.
                const std::string left =
                    last_expression_.start == nullptr
                        ? std::string("A")
                        : trimmed(
                              std::string_view(last_expression_.start,
                                               static_cast<std::size_t>(last_expression_.end -
                                                                        last_expression_.start)));
                SourceCursor operand_end = rest;
                while (!at_line_end(operand_end) && *operand_end != ' ' && *operand_end != ':')
                    ++operand_end;
                message += "; the remainder is %: write " + left + "%" +
                           std::string(rest, static_cast<std::size_t>(operand_end - rest));
                break;
            }
            default:
                break;
        }
        warn(habit.kind, at, std::move(message));
        // The remaining letters are still read as variables, and this keeps them from being judged
        // as a word of their own.
        skip_until_ = at + habit.word.size();
        return;
    }
    check_variable_word(at, true);
}

// A keyword in lower case, a statement keyword or another BASIC's function read as a variable.
void Reader::check_variable_word(SourceCursor at, bool statement_start) {
    // The cursor is inside a word that was judged at its first letter. Without this test THEN
    // would be looked at again as HEN.
    if (at < skip_until_) return;
    const std::string_view word = letters_at(at);
    if (word.size() < 2) return;
    // Set before the checks, so the word is done with even when it gives no warning.
    skip_until_ = at + word.size();
    const std::string spelled = upper(word);
    const KeywordReference* known = find_keyword(spelled);
    if (has_lower(word)) {
        if (known == nullptr) return;
        // As an operand only a function makes sense: A=abs B is reported, A=print is not. At the
        // start of a statement a keyword of any kind is reported.
        const bool fits = statement_start || known->kind == KeywordKind::function;
        if (!fits) return;
        warn(WarningKind::lower_case, at,
             std::string(word) + " is read as the variables " + letters_listed(word) +
                 "; keywords are upper case: write " + spelled);
        return;
    }
    if (statement_start) return;
    // A=CHR$ 65 ends here: CHR$ is only a statement, so C is read as a variable.
    if (known != nullptr && known->kind == KeywordKind::statement) {
        warn(WarningKind::not_a_function, at,
             spelled + " is a statement (" + std::string(known->summary) +
                 "), not a function: here " + std::string(word.substr(0, 1)) +
                 " is read as a variable; write " + spelled + " as a statement of its own");
        return;
    }
    for (std::string_view foreign : foreign_functions) {
        if (word == foreign) {
            warn(WarningKind::not_a_function, at,
                 spelled + " is no function here: " + std::string(word.substr(0, 1)) +
                     " is read as a variable and the rest as new statements; write the value "
                     "with the functions this dialect has (section 10 of the language reference)");
            return;
        }
    }
}

void Reader::check_constant(SourceCursor at) {
    if (!is_decimal_digit(*at)) return;
    SourceCursor end = at;
    unsigned long long value = 0;
    bool big = false;
    while (is_decimal_digit(*end)) {
        // Reducing at each digit keeps value below 256, so a constant of any length cannot
        // overflow. For 300 the steps are 3, 30 and 300, which sets big and leaves 44. The flag is
        // needed because the reduced value no longer shows that it was too large.
        value = value * 10 + static_cast<unsigned>(*end - '0');
        if (value > 255) big = true;
        value %= 256;
        ++end;
    }
    if (!big) return;
    const std::string digits(at, static_cast<std::size_t>(end - at));
    warn(WarningKind::big_constant, at,
         digits + " is stored as " + std::to_string(value) +
             ": values are one byte and digits are kept modulo 256; write " +
             std::to_string(value) + ", or a constant from 0 to 255");
}

// "warn=no-constant,no-precedence" anywhere in the comment silences those kinds on this line.
void Reader::record_marker(SourceCursor text) {
    const std::string_view rest(text);
    std::uint32_t mask = 0;
    for (std::size_t at = rest.find("warn="); at != std::string_view::npos;
         at = rest.find("warn=", at)) {
        at += 5;
        for (;;) {
            // An entry without "no-" ends this list, and the outer loop then searches for another
            // "warn=". compare throws for a position beyond the end, but at reaches the end at
            // most, as it only moves over characters that were found.
            if (rest.compare(at, 3, "no-") != 0) break;
            at += 3;
            std::size_t end = at;
            while (end < rest.size() &&
                   (std::isalpha(static_cast<unsigned char>(rest[end])) != 0 || rest[end] == '-'))
                ++end;
            // An unknown name adds no bit, and the list goes on after it.
            if (const auto kind = warning_kind_named(rest.substr(at, end - at)))
                mask |= kind_bit(*kind);
            at = end;
            if (at >= rest.size() || rest[at] != ',') break;
            ++at;
        }
    }
    // All markers of one comment go into a single mask, and a comment without a known kind leaves
    // no entry.
    if (mask != 0) facts_.silenced.emplace_back(line_, mask);
}

// The keyword that ends just before `at` (blanks between), if one that takes operands does.
const KeywordReference* Reader::keyword_before(SourceCursor at) const {
    SourceCursor end = at;
    while (end > start_ && (end[-1] == ' ' || end[-1] == '\t')) --end;
    for (const KeywordReference& row : keyword_reference()) {
        const std::size_t n = row.word.size();
        // The operands column also holds texts such as "label" or "hex bytes". Only rows with
        // exactly one or two operands suit the message that asks for one.
        if (row.operands != "1" && row.operands != "2") continue;
        // Without this test end - n would point before the start of the line for a word longer
        // than the text read so far.
        if (static_cast<std::size_t>(end - start_) < n) continue;
        if (std::string_view(end - n, n) == row.word) return &row;
    }
    return nullptr;
}

// As the compiler reads an operand: the function tables first, then a variable, then a constant.
int Reader::read_operand(SourceCursor& cursor, bool& closed_group, std::string& group_text) {
    closed_group = false;
    const SourceCursor at = cursor;
    if (match_table(cursor, zero_operand_functions) >= 0) {
        // The position behind INT is remembered because a ( there is likely meant as its argument,
        // which read_data_and_names explains once the ( fails as a statement.
        if (std::string_view(at).starts_with("INT")) after_int_ = cursor;
        return 0;
    }
    ExpressionSpan inner;
    if (match_table(cursor, one_operand_functions) >= 0) {
        const std::string keyword =
            trimmed(std::string_view(at, static_cast<std::size_t>(cursor - at)));
        // The opening parenthesis is matched through the table of one-operand functions, and its
        // operand is the whole expression inside.
        if (keyword == "(") {
            const SourceCursor inside = cursor;
            const int result = read_expression(cursor, inner, {});
            if (result < 0) return result;
            // read_expression has already taken the ), so it is looked for backwards past the
            // blanks. For (A+B) the group text is A+B. If there is none, closed_group stays false.
            SourceCursor back = cursor;
            while (back > inside && (back[-1] == ' ' || back[-1] == '\t')) --back;
            if (back > inside && back[-1] == ')') {
                closed_group = true;
                group_text =
                    trimmed(std::string_view(inside, static_cast<std::size_t>(back - 1 - inside)));
            }
            return 0;
        }
        if (keyword == "SQR" && *cursor == '(') {
            warn(WarningKind::sqr_call, at,
                 "SQR reads an element of the array, not a square root: SQR(16) is element 16; "
                 "write {16 for the element");
        }
        // The operand of a function is a full expression, not just the next term. The name is
        // passed along so that read_expression can warn when the operand runs on behind a closed
        // group.
        return read_expression(cursor, inner, keyword);
    }
    if (match_table(cursor, two_operand_functions) >= 0) {
        if (int result = read_expression(cursor, inner, {}); result < 0) return result;
        match_comma(cursor);
        return read_expression(cursor, inner, {});
    }
    const char* variable = nullptr;
    if (scan_variable(cursor, variable) >= 0) {
        check_variable_word(at, false);
        return 0;
    }
    if (scan_constant(cursor) >= 0) {
        check_constant(at);
        return 0;
    }
    std::string habit;
    // A minus where an operand should stand is a sign, which the language does not have. Otherwise
    // the keyword just before this place, if it takes operands, is named as the one that lacks
    // one.
    if (*at == '-') {
        habit = "there is no unary minus: write 0-N, or the byte 256-N as a constant";
    } else if (const KeywordReference* known = keyword_before(at)) {
        habit = std::string(known->word) + " needs " +
                (known->operands == "2" ? "two operands" : "an operand") + " here (" +
                std::string(known->summary) + ")";
    }
    return fail(at, syntax_error, expect_operand, habit);
}

enum class OperatorClass { none, additive, multiplicative };

OperatorClass operator_class(std::string_view op) {
    // Every other operator, AND and OR included, counts as additive. The classes serve only the
    // warnings, since evaluation runs from left to right without precedence.
    if (op == "*" || op == "/" || op == "%") return OperatorClass::multiplicative;
    return OperatorClass::additive;
}

bool is_label_second(char ch) {
    // In ASCII the range from ; to @ is exactly ; < = > ? @, the signs that may name a label
    // besides letters.
    return is_letter(ch) || (ch >= ';' && ch <= '@');
}

SourceCursor before_blanks(SourceCursor end, SourceCursor floor) {
    while (end > floor && (end[-1] == ' ' || end[-1] == '\t')) --end;
    return end;
}

// For A+B*C start is at A, wrap_start at B and op at the *. The message reads "A+B*C is (A+B)*C"
// and proposes A+(B*C), the grouping usual elsewhere.
void Reader::warn_precedence(SourceCursor start, SourceCursor wrap_start, SourceCursor op,
                             SourceCursor end) {
    end = before_blanks(end, wrap_start);
    const std::string left = trimmed(text_between(start, op));
    warn(WarningKind::precedence, op,
         text_between(start, end) + " is (" + left + ")" + text_between(op, end) +
             ": operators work strictly left to right; write " + text_between(start, wrap_start) +
             "(" + text_between(wrap_start, end) + ") if that is meant");
}

void Reader::check_remainder_label(SourceCursor op, SourceCursor after) {
    const bool blank_before = op > start_ && (op[-1] == ' ' || op[-1] == '\t');
    // Only the spelling of a label is reported: a blank before the %, none after it and a single
    // name character. PRINT A %B gets the warning, A%B and A % B do not. A second letter would
    // make it the start of a word.
    if (!blank_before || after != op + 1 || !is_label_second(after[0]) || is_letter(after[1]))
        return;
    const std::string label{'%', after[0]};
    warn(WarningKind::remainder_label, op,
         label +
             " right after an expression is read as the remainder operator, not as a label; "
             "write " +
             trimmed(text_between(start_, op)) + ":" + label);
}

// One expression level, as compile_expression reads it; `function` names the one-operand function
// whose operand this is, if any.
int Reader::read_expression(SourceCursor& cursor, ExpressionSpan& span, std::string_view function) {
    span.start = cursor;
    bool closed_group = false;
    std::string group_text;
    SourceCursor operand_start = cursor;
    if (int result = read_operand(cursor, closed_group, group_text); result < 0) return result;
    OperatorClass previous = OperatorClass::none;
    SourceCursor wrap_start = nullptr;  // a pending precedence warning: the grouping's start
    SourceCursor wrap_op = nullptr;     // and the operator it is about
    SourceCursor function_op = nullptr;
    for (;;) {
        // The ) is taken by the innermost level still open: in (ABS A) it ends the operand of ABS.
        if (match_word(cursor, ")") >= 0) break;
        const SourceCursor op_at = cursor;
        if (match_table(cursor, expression_operators) < 0) break;
        const OperatorClass now = operator_class(trimmed(text_between(op_at, cursor)));
        // A multiplicative operator after an additive one is where the usual precedence would
        // differ. The warning has to wait, as the end of the group is not known yet: in A+B*C*D it
        // must cover B*C*D. The null test keeps the first such operator.
        if (now == OperatorClass::multiplicative && previous == OperatorClass::additive &&
            wrap_op == nullptr) {
            wrap_start = operand_start;
            wrap_op = op_at;
        } else if (now == OperatorClass::additive && wrap_op != nullptr) {
            // An additive operator closes the group: in A+B*C+D the warning covers A+B*C. Clearing
            // the pending operator lets a later group in the same expression be reported too.
            warn_precedence(span.start, wrap_start, wrap_op, op_at);
            wrap_op = nullptr;
        }
        // Noted only at the first operator, while previous is still none, and only if the first
        // operand was a complete group. Then the line looks as if the function ended at the ).
        if (!function.empty() && closed_group && previous == OperatorClass::none)
            function_op = op_at;
        if (*op_at == '%') check_remainder_label(op_at, cursor);
        previous = now;
        operand_start = cursor;
        bool closed = false;
        std::string text;
        if (int result = read_operand(cursor, closed, text); result < 0) return result;
    }
    span.end = before_blanks(cursor, span.start);
    // A group that reaches the end of the expression met no additive operator, so its warning is
    // still pending here.
    if (wrap_op != nullptr) warn_precedence(span.start, wrap_start, wrap_op, span.end);
    if (function_op != nullptr) {
        // ABS(A)+1 is explained as ABS of (A)+1, with (ABS A)+1 as the way to apply the function
        // to A alone.
        const std::string rest = trimmed(text_between(function_op, span.end));
        const std::string name(function);
        warn(WarningKind::function_operand, function_op,
             name + "(" + group_text + ")" + rest + " is " + name + " of (" + group_text + ")" +
                 rest + ": the operand runs on after the ); write (" + name + " " + group_text +
                 ")" + rest);
    }
    // Inner levels store their span first and the outermost one last, so the advice for MOD quotes
    // the whole expression.
    last_expression_ = span;
    return 0;
}

void Reader::finish() {
    for (std::size_t i = 0; i < facts_.definitions.size(); ++i) {
        const LabelSite& definition = facts_.definitions[i];
        const auto same_key = [&](const LabelSite& other) {
            // The sigil is part of the identity: #A and $A are different labels.
            return other.sigil == definition.sigil && other.name == definition.name;
        };
        // A second definition is an error of its own.
        if (std::any_of(facts_.definitions.begin(),
                        facts_.definitions.begin() + static_cast<std::ptrdiff_t>(i), same_key))
            continue;
        const bool used =
            std::any_of(facts_.uses.begin(), facts_.uses.end(), [&](const LabelSite& use) {
                return use.sigil == definition.sigil && use.name == definition.name;
            });
        if (used) continue;
        // Added directly, because warn would use the line read last and the warning belongs at the
        // definition.
        facts_.warnings.push_back(
            {WarningKind::unused_label, definition.site,
             std::string{definition.sigil, definition.name} +
                 " is defined but no GOTO, GOSUB, RESTORE or IF ... GOTO names it; jump to it, "
                 "or write nothing there"});
    }
    // Precedence and unused-label warnings are added later than their position suggests, hence the
    // sort. It must wait until reading is over, since fail relies on the order of adding. Being
    // stable, it keeps that order for warnings at the same place.
    std::stable_sort(facts_.warnings.begin(), facts_.warnings.end(),
                     [](const Warning& a, const Warning& b) {
                         return a.site.line != b.site.line ? a.site.line < b.site.line
                                                           : a.site.column < b.site.column;
                     });
}

}  // namespace

SourceFacts read_source_facts(std::string_view source) {
    SourceFacts facts;
    Reader reader(facts);
    SourceLines lines(source);
    LineBuffer buffer;
    std::string_view line;
    int number = 0;
    while (lines.next(line)) {
        ++number;
        // An overlong line is not read, as the buffer could not hold it whole, but it has been
        // counted, so later line numbers stay right.
        if (line_length(line) > max_line_length) continue;
        buffer.load(line);
        // Only the end marker stops the loop. A negative result is already recorded in the stops,
        // and the next line is read as usual, so one bad line does not hide the facts of the
        // others.
        if (reader.read_line(buffer.start(), number) == end_marker) break;
    }
    reader.finish();
    return facts;
}

// Filters a copy and leaves the facts unchanged, so one reading can serve several settings. The
// result keeps the sorted order.
std::vector<Warning> active_warnings(const SourceFacts& facts, std::uint32_t disabled_kinds) {
    std::vector<Warning> result;
    for (const Warning& warning : facts.warnings) {
        if ((disabled_kinds & kind_bit(warning.kind)) != 0) continue;
        const bool silenced =
            std::any_of(facts.silenced.begin(), facts.silenced.end(), [&](const auto& marker) {
                // A marker counts only for warnings on its own line, and only for the kinds in its
                // mask.
                return marker.first == warning.site.line &&
                       (marker.second & kind_bit(warning.kind)) != 0;
            });
        if (!silenced) result.push_back(warning);
    }
    return result;
}

}  // namespace tobz::lint
