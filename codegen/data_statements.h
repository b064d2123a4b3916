// SPDX-License-Identifier: GPL-2.0-or-later
// The statements that store values, lay data into the code or call a runtime routine. Each takes
// the cursor just after the text that recognised it (keyword and blanks, or the variable).
#pragma once

#include "scanner/source_cursor.h"

namespace tobz {

struct Compilation;

// A keyword statement with 0, 1 or 2 operands (A, then H) and a call of id.
int compile_keyword_call(Compilation& compilation, SourceCursor& cursor, RoutineId id,
                         int operands);
// A call of id followed by an inline hex block.
int compile_hex_data_call(Compilation& compilation, SourceCursor& cursor, RoutineId id);
// A quoted text printed by printstr; the cursor stands on the opening quote.
int compile_print_string(Compilation& compilation, SourceCursor& cursor);
int compile_dms(Compilation& compilation, SourceCursor& cursor);
int compile_data(Compilation& compilation, SourceCursor& cursor);
int compile_raw_bytes(Compilation& compilation, SourceCursor& cursor);
int compile_array_statement(Compilation& compilation, SourceCursor& cursor);
int compile_assignment(Compilation& compilation, SourceCursor& cursor, char variable);

}  // namespace tobz
