// SPDX-License-Identifier: GPL-2.0-or-later
#include "scanner/compile_error.h"

namespace tobz {

namespace {

// Finds the message for a compiler error code by a linear search through a small table, so the
// order of its rows does not matter; a code without a row, such as a non-negative result, gives an
// empty text.
struct ErrorText {
    int code;
    std::string_view message;
};

constexpr ErrorText error_texts[] = {
    {syntax_error, "syntax error"},           {wrong_hex_data, "wrong hex data"},
    {wrong_string, "wrong string"},           {wrong_variable, "wrong variable"},
    {wrong_constant, "wrong constant"},       {duplicate_label, "duplicate label"},
    {unknown_label, "unknown label"},         {line_too_long, "line too long"},
    {program_too_large, "program too large"}, {too_many_symbols, "too many symbols"},
};

}  // namespace

std::string_view error_message(int code) {
    for (const ErrorText& row : error_texts) {
        // The view refers to a string literal and stays valid for the whole run.
        if (row.code == code) return row.message;
    }
    return "";
}

}  // namespace tobz
