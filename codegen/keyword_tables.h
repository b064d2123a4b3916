// SPDX-License-Identifier: GPL-2.0-or-later
// The one home of the dialect's words: the keyword tables, tried in row order (the first prefix
// match wins, so a keyword must stand before any shorter keyword that is its prefix), and the
// words that the statement dispatch matches one by one. codegen/dialect_words.h lists them all
// for the faces that show the language (docs, editor grammars, highlighters).
#pragma once

#include "codegen/routine_ids.h"
#include "scanner/source_cursor.h"

namespace tobz {

inline constexpr KeywordEntry zero_operand_functions_rows[] = {
    {"INKEY$", routine::inkey}, {"INPUT", routine::input}, {"AREAD", routine::aread},
    {"READ", routine::read},    {"INT", routine::int_},    {nullptr, routine::none},
};
inline constexpr KeywordTable zero_operand_functions{zero_operand_functions_rows};

// "SQR" and "{" both read the array; "(" opens a group and calls nothing.
inline constexpr KeywordEntry one_operand_functions_rows[] = {
    {"PEEK", routine::peek},  {"RND", routine::rnd}, {"LOG", routine::log},
    {"EXP", routine::exp},    {"ABS", routine::abs}, {"SGN", routine::sgn},
    {"SQR", routine::array},  {"{", routine::array}, {"(", routine::none},
    {nullptr, routine::none},
};
inline constexpr KeywordTable one_operand_functions{one_operand_functions_rows};

inline constexpr KeywordEntry two_operand_functions_rows[] = {
    {"PI", routine::pi},
    {nullptr, routine::none},
};
inline constexpr KeywordTable two_operand_functions{two_operand_functions_rows};

inline constexpr KeywordEntry expression_operators_rows[] = {
    {"AND", routine::op_and}, {"OR", routine::op_or},   {"+", routine::op_add},
    {"-", routine::op_sub},   {"*", routine::mul},      {"/", routine::div},
    {"%", routine::mod},      {nullptr, routine::none},
};
inline constexpr KeywordTable expression_operators{expression_operators_rows};

inline constexpr KeywordEntry zero_operand_statements_rows[] = {
    {"STOP", routine::stop},
    {"VAL", routine::val},
    {nullptr, routine::none},
};
inline constexpr KeywordTable zero_operand_statements{zero_operand_statements_rows};

inline constexpr KeywordEntry one_operand_statements_rows[] = {
    {"CURSOR", routine::cursor}, {"LPRINT", routine::lprint}, {"CLEAR", routine::clear},
    {"PAUSE", routine::pause},   {"PRINT", routine::print},   {"WAIT", routine::wait},
    {"POKE", routine::poke},     {"BEEP", routine::beep},     {"CHR$", routine::chr},
    {"DIM", routine::dim},       {"CLS", routine::cls},       {nullptr, routine::none},
};
inline constexpr KeywordTable one_operand_statements{one_operand_statements_rows};

inline constexpr KeywordEntry two_operand_statements_rows[] = {
    {"TROFF", routine::troff}, {"TRON", routine::tron}, {"COS", routine::cos},
    {"SIN", routine::sin},     {"ON", routine::on},     {nullptr, routine::none},
};
inline constexpr KeywordTable two_operand_statements{two_operand_statements_rows};

inline constexpr KeywordEntry hex_data_statements_rows[] = {
    {"GRAD", routine::grad},
    {"DEG", routine::deg},
    {nullptr, routine::none},
};
inline constexpr KeywordTable hex_data_statements{hex_data_statements_rows};

// The comparisons of IF, tried in row order, with the jumps they compile to.
struct Comparison {
    const char* text;
    routine::JumpCondition jump_with_goto;  // taken when the condition holds
    routine::JumpCondition skip;            // taken when it fails, to the line end
};

inline constexpr Comparison comparisons[] = {
    {">=", routine::jp_nc, routine::jp_c},
    {"<", routine::jp_c, routine::jp_nc},
    {"=", routine::jp_z, routine::jp_nz},
    {"\\", routine::jp_nz, routine::jp_z},
};

// The words that the statement dispatch (codegen/statement_compiler.cpp) matches one by one.
namespace word {
inline constexpr char rem[] = "REM";
inline constexpr char quote[] = "\"";  // a printed text starts with it
inline constexpr char dms[] = "DMS";
inline constexpr char goto_[] = "GOTO";
inline constexpr char gosub[] = "GOSUB";
inline constexpr char return_[] = "RETURN";
inline constexpr char asn[] = "ASN";
inline constexpr char run[] = "RUN";
inline constexpr char end[] = "END";
inline constexpr char restore[] = "RESTORE";
inline constexpr char if_[] = "IF";
inline constexpr char data[] = "DATA";
inline constexpr char raw_bytes[] = "!";
inline constexpr char array[] = "{";
inline constexpr char sqr[] = "SQR";
inline constexpr char end_marker[] = ".";
}  // namespace word

}  // namespace tobz
