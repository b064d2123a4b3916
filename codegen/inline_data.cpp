// SPDX-License-Identifier: GPL-2.0-or-later
#include "codegen/inline_data.h"

#include "codegen/compilation.h"
#include "codegen/emitter.h"
#include "scanner/compile_error.h"

namespace tobz {

namespace {

constexpr char control_toggle = '}';

// Takes the cursor by value, so looking ahead does not move the caller's position.
bool ends_string(SourceCursor cursor) {
    return at_line_end(cursor) || *cursor == '"';
}

// The count byte precedes the data, so the text is walked twice. Both walks must skip the same
// toggles, or the count would not match the bytes.
int count_string_bytes(SourceCursor cursor) {
    int count = 0;
    for (; !ends_string(cursor); ++cursor) {
        if (*cursor != control_toggle) ++count;
    }
    return count;
}

// The second character is read only if the first is a digit, so the look-ahead stops at the text's
// end. A lone last digit is not counted: 12AB3 counts 2, and emit_hex_bytes then rejects the 3.
int count_hex_pairs(SourceCursor cursor) {
    int count = 0;
    while (is_hex_digit(cursor[0]) && is_hex_digit(cursor[1])) {
        ++count;
        cursor += 2;
    }
    return count;
}

// Storing one less lets a byte express 1 to 256. The count must be at least 1, so both callers
// refuse empty data first.
std::uint8_t count_byte(int count) {
    return static_cast<std::uint8_t>(count - 1);
}

}  // namespace

// Two ranges: '0' (0x30) gives 0x10 and '?' gives 0x1F, while '@' gives 0 and 'A' (0x41) gives 1.
std::uint8_t control_code(unsigned char ch) {
    return static_cast<std::uint8_t>(ch <= 0x3F ? ch - 0x20 : ch - 0x40);
}

int emit_string_literal(Compilation& compilation, SourceCursor& cursor) {
    if (*cursor == '"') return wrong_string;
    const int count = count_string_bytes(cursor);
    // Also catches a text made of toggles alone, which has characters but no data.
    if (count == 0) return wrong_string;
    if (int result = emit(compilation, db_decimal(count_byte(count))); result < 0) return result;
    bool control = false;
    for (; !ends_string(cursor); ++cursor) {
        const auto ch = static_cast<unsigned char>(*cursor);
        if (ch == control_toggle) {
            control = !control;
            continue;
        }
        const Instruction data = control ? db_decimal(control_code(ch)) : db_character(ch);
        if (int result = emit(compilation, data); result < 0) return result;
    }
    // The closing quote is consumed if present; a text ended by the line end leaves the cursor
    // there.
    if (*cursor == '"') ++cursor;
    return count;
}

int emit_hex_block(Compilation& compilation, SourceCursor& cursor) {
    const int count = count_hex_pairs(cursor);
    if (count == 0) return wrong_hex_data;
    if (int result = emit(compilation, db_decimal(count_byte(count))); result < 0) return result;
    if (int result = emit_hex_bytes(compilation, cursor); result < 0) return result;
    return count;
}

int emit_hex_bytes(Compilation& compilation, SourceCursor& cursor) {
    while (is_hex_digit(*cursor)) {
        const int byte = scan_hex_byte(cursor);
        if (byte < 0) return wrong_hex_data;
        if (int result = emit(compilation, db_hex(static_cast<std::uint8_t>(byte))); result < 0) {
            return result;
        }
    }
    return compiled;
}

}  // namespace tobz
