// SPDX-License-Identifier: GPL-2.0-or-later
// One line about every keyword: what the language server shows on hover and what the keyword
// index of docs/language.md is checked against. The words the compiler matches come from its
// keyword tables; this table only explains them.
#pragma once

#include <span>
#include <string_view>

namespace tobz::lint {

enum class KeywordKind { statement, function, operator_word, statement_and_function };

struct KeywordReference {
    std::string_view word;
    KeywordKind kind;
    std::string_view operands;  // as the index of the language reference gives them
    std::string_view summary;
};

std::span<const KeywordReference> keyword_reference();
const KeywordReference* find_keyword(std::string_view word);
std::string_view kind_text(KeywordKind kind);

}  // namespace tobz::lint
