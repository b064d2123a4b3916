// SPDX-License-Identifier: GPL-2.0-or-later
#include "codegen/dialect_words.h"

#include "codegen/keyword_tables.h"
#include "codegen/routine_ids.h"

namespace tobz {

namespace {

// Builds one list of the dialect's words from the keyword tables, the control words and the
// comparisons, in that order. Each source passes through add, which keeps one entry per text and
// merges the kinds of a word found in several places. The first source to supply a word fixes its
// position and routine id, so the order of the three loops matters. kind_name turns the merged
// bits into text.
struct TableKind {
    const KeywordTable* table;
    std::uint8_t kinds;
    int operands;
};

constexpr TableKind tables[] = {
    {&zero_operand_functions, function_word, 0},
    {&one_operand_functions, function_word, 1},
    {&two_operand_functions, function_word, 2},
    {&expression_operators, operator_word, 2},
    {&zero_operand_statements, statement_word, 0},
    {&one_operand_statements, statement_word, 1},
    {&two_operand_statements, statement_word, 2},
    {&hex_data_statements, statement_word, not_a_count},
};

// A statement word listed by hand, outside the keyword tables; it enters the list with no routine
// id.
struct ControlWord {
    const char* text;
    int operands;
};

constexpr ControlWord control_words[] = {
    {word::rem, not_a_count},
    {word::quote, not_a_count},
    {word::dms, not_a_count},
    {word::goto_, not_a_count},
    {word::gosub, not_a_count},
    {word::return_, 0},
    {word::asn, 0},
    {word::run, 0},
    {word::end, 0},
    {word::restore, not_a_count},
    {word::if_, not_a_count},
    {word::data, not_a_count},
    {word::raw_bytes, not_a_count},
    {word::array, not_a_count},
    {word::sqr, not_a_count},
    {word::end_marker, 0},
};

// A word met again ("SQR", "{") adds its kind; its operands are then no single count.
void add(std::vector<DialectWord>& words, const DialectWord& word) {
    for (DialectWord& known : words) {
        if (known.text != word.text) continue;
        // Only a new kind clears the count, even if both counts agree. A one-operand function met
        // again as a statement becomes not_a_count; a repeat within the same kind keeps its 1.
        if ((known.kinds & word.kinds) == 0) known.operands = not_a_count;
        known.kinds = static_cast<std::uint8_t>(known.kinds | word.kinds);
        return;
    }
    words.push_back(word);
}

}  // namespace

std::vector<DialectWord> dialect_words() {
    std::vector<DialectWord> words;
    for (const TableKind& kind : tables) {
        // Each table ends with a row whose text is null.
        for (const KeywordEntry* row = kind.table->rows(); row->text != nullptr; ++row) {
            // "(" opens a group: a row of the table, but no word.
            if (kind.kinds == function_word && row->id == routine::none) continue;
            add(words, {row->text, kind.kinds, kind.operands, row->id});
        }
    }
    for (const ControlWord& control : control_words)
        add(words, {control.text, statement_word, control.operands, routine::none});
    for (const Comparison& comparison : comparisons)
        add(words, {comparison.text, operator_word, 2, routine::none});
    return words;
}

// The tests are for equality, so a mask that mixes the operator bit with another kind also gives
// "operator".
std::string_view kind_name(std::uint8_t kinds) {
    if (kinds == (statement_word | function_word)) return "statement,function";
    if (kinds == statement_word) return "statement";
    if (kinds == function_word) return "function";
    return "operator";
}

}  // namespace tobz
