// SPDX-License-Identifier: GPL-2.0-or-later
// The data blocks laid directly behind a call for the routine to read: a count byte (bytes - 1)
// and the bytes. The caller has already emitted the call.
#pragma once

#include <cstdint>

#include "scanner/source_cursor.h"

namespace tobz {

struct Compilation;

// The text after an opening quote up to the closing quote or the line end; "}" toggles control
// mode. Result: the number of data bytes, or wrong_string.
int emit_string_literal(Compilation& compilation, SourceCursor& cursor);

// Pairs of hex digits. Result: the number of data bytes, or wrong_hex_data.
int emit_hex_block(Compilation& compilation, SourceCursor& cursor);

// The same pairs without the count byte, up to the first character that is no hex digit.
// Result: compiled, or wrong_hex_data for a digit without its partner.
int emit_hex_bytes(Compilation& compilation, SourceCursor& cursor);

// The byte a character stands for in control mode.
std::uint8_t control_code(unsigned char ch);

}  // namespace tobz
