// SPDX-License-Identifier: GPL-2.0-or-later
// The statements of one source line, tried in a fixed dispatch order, and the statements that
// shape control flow.
#pragma once

#include "scanner/compile_error.h"
#include "scanner/source_cursor.h"

namespace tobz {

struct Compilation;

// compiled when the line is done, end_marker_reached after ".", or a negative CompileError with
// the cursor where the failure was found.
int compile_statements(Compilation& compilation, SourceCursor& cursor);

}  // namespace tobz
