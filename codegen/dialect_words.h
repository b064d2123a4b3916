// SPDX-License-Identifier: GPL-2.0-or-later
// Every word of the dialect with its kind, taken from codegen/keyword_tables.h, for the faces that
// show the language rather than compile it: the keyword index of the docs (checked by a test),
// `tobz_dialect_words` for editor grammars, a language server or a web highlighter.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "scanner/source_cursor.h"

namespace tobz {

// Bits: a word may be both a statement and a function ("SQR", "{").
enum WordKind : std::uint8_t { statement_word = 1, function_word = 2, operator_word = 4 };

// The operands of a word that takes something other than a number of values: a text, hex
// bytes, a label, a condition, constants or a comment.
inline constexpr int not_a_count = -1;

struct DialectWord {
    std::string_view text;
    std::uint8_t kinds;  // WordKind bits
    int operands;        // values it takes (0, 1, 2), or not_a_count
    RoutineId routine;   // the module or inline operation it compiles to; routine::none if neither
};

// Each word once, in the order of its first appearance in the tables, the dispatch and the
// comparisons.
std::vector<DialectWord> dialect_words();

// "statement", "function", "statement,function" or "operator".
std::string_view kind_name(std::uint8_t kinds);

}  // namespace tobz
