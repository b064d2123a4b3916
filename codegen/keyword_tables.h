// SPDX-License-Identifier: GPL-2.0-or-later
// The keyword tables, tried in row order; the first prefix match wins, so a keyword must stand
// before any shorter keyword that is its prefix.
#pragma once

#include "scanner/source_cursor.h"

namespace tobz {

inline constexpr KeywordEntry zero_operand_functions_rows[] = {
    {"INKEY$", 18}, {"INPUT", 19}, {"AREAD", 2}, {"READ", 32}, {"INT", 20}, {nullptr, 0},
};
inline constexpr KeywordTable zero_operand_functions{zero_operand_functions_rows};

// "SQR" and "{" both read the array; "(" opens a group and calls nothing.
inline constexpr KeywordEntry one_operand_functions_rows[] = {
    {"PEEK", 27}, {"RND", 33}, {"LOG", 21}, {"EXP", 16}, {"ABS", 1},
    {"SGN", 34},  {"SQR", 3},  {"{", 3},    {"(", 0},    {nullptr, 0},
};
inline constexpr KeywordTable one_operand_functions{one_operand_functions_rows};

inline constexpr KeywordEntry two_operand_functions_rows[] = {
    {"PI", 28},
    {nullptr, 0},
};
inline constexpr KeywordTable two_operand_functions{two_operand_functions_rows};

inline constexpr KeywordEntry expression_operators_rows[] = {
    {"AND", 130}, {"OR", 131}, {"+", 128}, {"-", 129},
    {"*", 24},    {"/", 14},   {"%", 23},  {nullptr, 0},
};
inline constexpr KeywordTable expression_operators{expression_operators_rows};

inline constexpr KeywordEntry zero_operand_statements_rows[] = {
    {"STOP", 36},
    {"VAL", 39},
    {nullptr, 0},
};
inline constexpr KeywordTable zero_operand_statements{zero_operand_statements_rows};

inline constexpr KeywordEntry one_operand_statements_rows[] = {
    {"CURSOR", 11}, {"LPRINT", 22}, {"CLEAR", 8}, {"PAUSE", 26}, {"PRINT", 30}, {"WAIT", 40},
    {"POKE", 29},   {"BEEP", 6},    {"CHR$", 7},  {"DIM", 13},   {"CLS", 9},    {nullptr, 0},
};
inline constexpr KeywordTable one_operand_statements{one_operand_statements_rows};

inline constexpr KeywordEntry two_operand_statements_rows[] = {
    {"TROFF", 37}, {"TRON", 38}, {"COS", 10}, {"SIN", 35}, {"ON", 25}, {nullptr, 0},
};
inline constexpr KeywordTable two_operand_statements{two_operand_statements_rows};

inline constexpr KeywordEntry hex_data_statements_rows[] = {
    {"GRAD", 17},
    {"DEG", 12},
    {nullptr, 0},
};
inline constexpr KeywordTable hex_data_statements{hex_data_statements_rows};

}  // namespace tobz
