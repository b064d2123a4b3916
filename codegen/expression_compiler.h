// SPDX-License-Identifier: GPL-2.0-or-later
// One byte expression into code that leaves its value in A. No precedence: operators apply left
// to right; function operands and groups nest by recursion.
#pragma once

#include "scanner/source_cursor.h"

namespace tobz {

struct Compilation;

// 0, or syntax_error with the cursor where an operand was expected (program_too_large when the
// image is full). The cursor must stand on the expression's first character.
int compile_expression(Compilation& compilation, SourceCursor& cursor);

}  // namespace tobz
