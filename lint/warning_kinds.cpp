// SPDX-License-Identifier: GPL-2.0-or-later
#include "lint/warning_kinds.h"

namespace tobz::lint {

namespace {

// In the order of the enum; docs/language.md lists the same rows.
constexpr WarningKindRow rows[] = {
    {WarningKind::then_word, "then", "a statement that starts with the word THEN"},
    {WarningKind::else_word, "else", "a statement that starts with the word ELSE"},
    {WarningKind::let_word, "let", "a statement that starts with the word LET"},
    {WarningKind::loop_word, "loop", "a statement that starts with the word FOR, TO, STEP or NEXT"},
    {WarningKind::mod_word, "mod", "a statement that starts with the word MOD"},
    {WarningKind::input_statement, "input", "a statement that starts with INPUT"},
    {WarningKind::lower_case, "lower-case",
     "a keyword written in lower case where a statement or an operand starts"},
    {WarningKind::print_text, "print-text", "PRINT or LPRINT followed by a double quote"},
    {WarningKind::dim_array, "dim", "DIM, a variable and ( or ,"},
    {WarningKind::beep_sound, "beep", "the statement BEEP"},
    {WarningKind::on_goto, "on-goto", "ON, an expression, and GOTO or GOSUB"},
    {WarningKind::not_a_function, "not-function",
     "a statement keyword (SIN, COS, CHR$ ...) or a function of other BASICs (TAN, LEN ...) where "
     "an operand starts"},
    {WarningKind::sqr_call, "sqr", "SQR followed by ( in an expression"},
    {WarningKind::function_operand, "operand",
     "a function followed by a group in parentheses and then an operator"},
    {WarningKind::big_constant, "constant", "decimal digits with a value over 255"},
    {WarningKind::precedence, "precedence",
     "*, / or % after +, -, AND or OR in the same expression"},
    {WarningKind::remainder_label, "remainder",
     "a blank, % and a label's second character right after an expression"},
    {WarningKind::hex_blank, "hex-blank", "hex data, blanks and another pair of hex digits"},
    {WarningKind::unused_label, "unused-label",
     "a label that no GOTO, GOSUB, RESTORE or IF ... GOTO names"},
    {WarningKind::unreachable, "unreachable",
     "a statement after END, GOTO, RUN or RETURN, on the same line or on the lines that follow, "
     "before the next label; DATA and ! are never counted"},
};

}  // namespace

// The span views the constant table above without copying it, so it stays valid for the whole run
// and the rows come in enum order.
std::span<const WarningKindRow> warning_kinds() {
    return rows;
}

// The match is exact and case-sensitive: "then" gives then_word, while "THEN" or a name in no row
// gives nullopt, which lets a caller tell a misspelt kind from a real one.
std::optional<WarningKind> warning_kind_named(std::string_view name) {
    for (const WarningKindRow& row : rows) {
        if (row.name == name) return row.kind;
    }
    return std::nullopt;
}

// The enum value is used directly as the row index, with no search and no bounds check. So the
// table needs one row for each enumerator, in the same order: beep_sound has the value 9 and its
// row is the tenth. A kind added to the enum but not at the same place in the table would shift
// the names of the kinds after it, and warning_kind_named would no longer be the inverse of this
// function.
std::string_view warning_kind_name(WarningKind kind) {
    return rows[static_cast<std::size_t>(kind)].name;
}

}  // namespace tobz::lint
