// SPDX-License-Identifier: GPL-2.0-or-later
#include "scanner/compile_error.h"
#include "scanner/source_cursor.h"

namespace tobz {

namespace {

// Recognises the small tokens of a source line: words, variables, labels, constants and hex bytes.
// The scanners take the cursor by reference, move it past what they accept and return a
// non-negative length or value, or a negative error code. Most also skip the blanks behind a
// token; scan_hex_byte does not do so after a complete byte. On failure scan_variable,
// scan_constant and match_whole_word leave the cursor in place, while scan_label and scan_hex_byte
// may already have moved it.
unsigned char byte_at(SourceCursor cursor) {
    return static_cast<unsigned char>(*cursor);
}

bool is_letter(unsigned char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

bool is_label_sigil(unsigned char ch) {
    return ch >= '#' && ch <= '&';
}

// The second character of a label: a letter or one of ; < = > ? @ (0x3B-0x40).
bool is_label_second(unsigned char ch) {
    return is_letter(ch) || (ch >= ';' && ch <= '@');
}

// Needs a character that passed is_hex_digit, since anything else falls through to the last line.
// 'b' gives 98 - 97 + 10 = 11.
int hex_value(unsigned char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return ch - 'a' + 10;
}

int scan_decimal(SourceCursor& cursor) {
    int value = 0;
    while (is_decimal_digit(*cursor)) {
        // Reducing at each digit keeps the value modulo 256 and stops a long number from
        // overflowing: 300 goes 3, 30, 44.
        value = (value * 10 + (byte_at(cursor) - '0')) & 0xFF;
        ++cursor;
    }
    skip_blanks(cursor);
    return value;
}

// The value is the last character before the closing quote; an unclosed quote runs to the line
// end and keeps the last character read.
int scan_quoted(SourceCursor& cursor) {
    ++cursor;
    // Stays 0 for an empty string; "AB" ends with 66, the code of B.
    int value = 0;
    while (!at_line_end(cursor) && *cursor != '"') {
        value = byte_at(cursor);
        ++cursor;
    }
    if (at_line_end(cursor)) return value;
    ++cursor;
    skip_blanks(cursor);
    return value;
}

}  // namespace

void skip_blanks(SourceCursor& cursor) {
    while (*cursor == ' ' || *cursor == '\t') ++cursor;
}

// NUL, line feed and carriage return: the bits 0, 10 and 13 of 0x2401.
bool at_line_end(SourceCursor cursor) {
    const unsigned char ch = byte_at(cursor);
    // The comparison guards the shift, which is undefined from 32 upwards. For 10 the shift gives
    // 9, whose lowest bit is set; for a tab, 9, it gives 18, whose lowest bit is clear.
    return ch < 14 && ((0x2401u >> ch) & 1u) != 0;
}

int match_whole_word(SourceCursor& cursor, const char* text) {
    int length = 0;
    while (text[length] != '\0') {
        // A line that ends early differs at its NUL, so nothing beyond it is read.
        if (cursor[length] != text[length]) return syntax_error;
        ++length;
    }
    cursor += length;
    skip_blanks(cursor);
    return length;
}

int match_table(SourceCursor& cursor, const KeywordEntry* table) {
    // The first match wins and the character after the word is not examined, so a word that begins
    // another must stand behind the longer one.
    for (const KeywordEntry* row = table; row->text != nullptr; ++row) {
        if (may_match(cursor, row->text) && match_whole_word(cursor, row->text) >= 0)
            return row->id;
    }
    return syntax_error;
}

int match_comma(SourceCursor& cursor) {
    return match_word(cursor, ",");
}

int scan_variable(SourceCursor& cursor, const char*& out) {
    const unsigned char ch = byte_at(cursor);
    if (!is_letter(ch) && ch != '@') {
        out = nullptr;
        return wrong_variable;
    }
    out = cursor;
    ++cursor;
    skip_blanks(cursor);
    return 1;
}

int scan_label(SourceCursor& cursor, const char*& out) {
    // Set before the checks, so out is not null after a failure, unlike in scan_variable.
    out = cursor;
    if (!is_label_sigil(byte_at(cursor))) return syntax_error;
    ++cursor;
    if (!is_label_second(byte_at(cursor))) return syntax_error;
    ++cursor;
    skip_blanks(cursor);
    return 2;
}

int scan_constant(SourceCursor& cursor) {
    if (is_decimal_digit(*cursor)) return scan_decimal(cursor);
    if (*cursor == '"') return scan_quoted(cursor);
    return wrong_constant;
}

bool is_hex_digit(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool is_decimal_digit(char ch) {
    return ch >= '0' && ch <= '9';
}

int scan_hex_byte(SourceCursor& cursor) {
    if (!is_hex_digit(*cursor)) {
        // The cursor moves to the next non-blank character although the result is an error.
        skip_blanks(cursor);
        return wrong_hex_data;
    }
    const int high = hex_value(byte_at(cursor));
    ++cursor;
    if (!is_hex_digit(*cursor)) return wrong_hex_data;
    const int low = hex_value(byte_at(cursor));
    ++cursor;
    return high * 16 + low;
}

}  // namespace tobz
