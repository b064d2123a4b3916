// The keyword tables, tried in row order; the first prefix match wins, so a keyword must stand
// before any shorter keyword that is its prefix.
#pragma once

#include "scanner/source_cursor.h"

namespace tobz {

inline constexpr KeywordEntry zero_operand_functions[] = {
    {"INKEY$", 18}, {"INPUT", 19}, {"AREAD", 2}, {"READ", 32}, {"INT", 20}, {nullptr, 0},
};

// "SQR" and "{" both read the array; "(" opens a group and calls nothing.
inline constexpr KeywordEntry one_operand_functions[] = {
    {"PEEK", 27}, {"RND", 33}, {"LOG", 21}, {"EXP", 16}, {"ABS", 1},
    {"SGN", 34},  {"SQR", 3},  {"{", 3},    {"(", 0},    {nullptr, 0},
};

inline constexpr KeywordEntry two_operand_functions[] = {
    {"PI", 28},
    {nullptr, 0},
};

inline constexpr KeywordEntry expression_operators[] = {
    {"AND", 130}, {"OR", 131}, {"+", 128}, {"-", 129},
    {"*", 24},    {"/", 14},   {"%", 23},  {nullptr, 0},
};

inline constexpr KeywordEntry zero_operand_statements[] = {
    {"STOP", 36},
    {"VAL", 39},
    {nullptr, 0},
};

inline constexpr KeywordEntry one_operand_statements[] = {
    {"CURSOR", 11}, {"LPRINT", 22}, {"CLEAR", 8}, {"PAUSE", 26}, {"PRINT", 30}, {"WAIT", 40},
    {"POKE", 29},   {"BEEP", 6},    {"CHR$", 7},  {"DIM", 13},   {"CLS", 9},    {nullptr, 0},
};

inline constexpr KeywordEntry two_operand_statements[] = {
    {"TROFF", 37}, {"TRON", 38}, {"COS", 10}, {"SIN", 35}, {"ON", 25}, {nullptr, 0},
};

inline constexpr KeywordEntry hex_data_statements[] = {
    {"GRAD", 17},
    {"DEG", 12},
    {nullptr, 0},
};

}  // namespace tobz
