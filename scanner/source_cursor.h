// SPDX-License-Identifier: GPL-2.0-or-later
// The recognisers that work directly on one source line. There is no token stream: callers try
// recognisers in a fixed order at the cursor and act on the first that succeeds. A line is a
// NUL-terminated buffer that may still end in its newline.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "scanner/compile_error.h"

namespace tobz {

// The next unread character of the current line.
using SourceCursor = const char*;

// What a keyword or operator compiles to: nothing, a RuntimeModule, an inline ALU operation or
// a jump condition; codegen/routine_ids.h names every value.
using RoutineId = std::uint8_t;

struct KeywordEntry {
    const char* text;  // nullptr ends a table
    RoutineId id;
};

// A keyword table and the set of characters its rows start with: a character that starts no row
// rules out the whole table in one test, and most statements and operands start with one.
class KeywordTable {
  public:
    template <std::size_t N>
    constexpr explicit KeywordTable(const KeywordEntry (&rows)[N]) : rows_(rows) {
        for (const KeywordEntry& row : rows) {
            if (row.text == nullptr) break;
            // An empty text matches anywhere.
            if (row.text[0] == '\0') {
                for (std::uint64_t& word : first_) word = ~std::uint64_t{0};
            } else {
                const auto ch = static_cast<unsigned char>(row.text[0]);
                first_[ch >> 6] |= std::uint64_t{1} << (ch & 63);
            }
        }
    }
    constexpr bool may_start_with(char ch) const {
        const auto c = static_cast<unsigned char>(ch);
        return ((first_[c >> 6] >> (c & 63)) & 1) != 0;
    }
    constexpr const KeywordEntry* rows() const { return rows_; }

  private:
    const KeywordEntry* rows_;
    std::array<std::uint64_t, 4> first_{};
};

void skip_blanks(SourceCursor& cursor);
bool at_line_end(SourceCursor cursor);
// Most words are told apart by their first character, so that test comes first and inline: the
// statement dispatch tries a dozen words in a row before an assignment.
constexpr bool may_match(SourceCursor cursor, const char* text) {
    return text[0] == '\0' || cursor[0] == text[0];
}
int match_whole_word(SourceCursor& cursor, const char* text);
inline int match_word(SourceCursor& cursor, const char* text) {
    return may_match(cursor, text) ? match_whole_word(cursor, text) : syntax_error;
}
int match_table(SourceCursor& cursor, const KeywordEntry* table);
inline int match_table(SourceCursor& cursor, const KeywordTable& table) {
    return table.may_start_with(*cursor) ? match_table(cursor, table.rows()) : syntax_error;
}
int match_comma(SourceCursor& cursor);
int scan_variable(SourceCursor& cursor, const char*& out);
int scan_label(SourceCursor& cursor, const char*& out);
int scan_constant(SourceCursor& cursor);
bool is_hex_digit(char ch);
int scan_hex_byte(SourceCursor& cursor);
bool is_decimal_digit(char ch);

}  // namespace tobz
