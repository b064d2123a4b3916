// SPDX-License-Identifier: GPL-2.0-or-later
// The keyword reference (the language server's hover text) covers every word of the compiler's
// keyword tables, and the keyword index of docs/language.md lists exactly its words, in its order;
// section 19 lists the kinds of warning.
#include "lint/keyword_reference.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "codegen/keyword_tables.h"
#include "lint/warning_kinds.h"

namespace tobz::lint {
namespace {

TEST(KeywordReference, CoversEveryWordOfTheKeywordTables) {
    for (const KeywordTable* table :
         {&zero_operand_statements, &one_operand_statements, &two_operand_statements,
          &hex_data_statements, &zero_operand_functions, &one_operand_functions,
          &two_operand_functions, &expression_operators}) {
        for (const KeywordEntry* row = table->rows(); row->text != nullptr; ++row) {
            const std::string word = row->text;
            if (word == "(" || word == "+" || word == "-" || word == "*" || word == "/" ||
                word == "%")
                continue;  // signs, explained with the expressions
            EXPECT_NE(find_keyword(word), nullptr) << word;
        }
    }
}

TEST(KeywordReference, IsTheKeywordIndexOfTheLanguageReference) {
    std::ifstream in(std::string(TOBZ_SOURCE_DIR) + "/docs/language.md");
    std::ostringstream text;
    text << in.rdbuf();
    const std::string doc = text.str();
    const std::size_t index = doc.find(". Keyword index\n");
    ASSERT_NE(index, std::string::npos);
    const std::size_t end = doc.find("\n## ", index + 1);
    std::istringstream lines(doc.substr(index, end - index));
    std::vector<std::string> listed;
    for (std::string line; std::getline(lines, line);) {
        // | `WORD` | kind | operands | section |, the quoted text written `"`...`"`
        if (!line.starts_with("| `") || line.starts_with("| `Keyword")) continue;
        const std::size_t close = line.find('`', 3);
        listed.push_back(line.substr(3, close - 3));
    }
    std::vector<std::string> words;
    for (const KeywordReference& row : keyword_reference()) words.emplace_back(row.word);
    EXPECT_EQ(listed, words);
}

}  // namespace
}  // namespace tobz::lint

namespace tobz::lint {
namespace {

// The section "Warnings" of the language reference lists every kind of warning, in the order of the
// table that --warn=no-KIND reads.
TEST(WarningKinds, AreTheKindsListedInTheLanguageReference) {
    std::ifstream in(std::string(TOBZ_SOURCE_DIR) + "/docs/language.md");
    std::ostringstream text;
    text << in.rdbuf();
    const std::string doc = text.str();
    // Found by its title, whatever its number.
    const std::size_t section = doc.find(". Warnings\n");
    ASSERT_NE(section, std::string::npos);
    const std::size_t table = doc.find("| Kind | Set off by |", section);
    ASSERT_NE(table, std::string::npos);
    std::istringstream lines(doc.substr(table));
    std::vector<std::string> listed;
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    while (std::getline(lines, line) && line.starts_with("| `")) {
        listed.push_back(line.substr(3, line.find('`', 3) - 3));
    }
    std::vector<std::string> kinds;
    for (const WarningKindRow& row : warning_kinds()) kinds.emplace_back(row.name);
    EXPECT_EQ(listed, kinds);
}

}  // namespace
}  // namespace tobz::lint
