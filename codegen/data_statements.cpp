// SPDX-License-Identifier: GPL-2.0-or-later
#include "codegen/data_statements.h"

#include "codegen/compilation.h"
#include "codegen/emitter.h"
#include "codegen/expression_compiler.h"
#include "codegen/inline_data.h"
#include "codegen/routine_ids.h"
#include "codegen/symbol_table.h"
#include "scanner/compile_error.h"

namespace tobz {

namespace {

// Behind printstr and dms: the cursor stands on the opening quote.
int compile_string_call(Compilation& compilation, SourceCursor& cursor, RoutineId id) {
    // Steps over the opening quote without looking at it, so callers must have made sure it is
    // there.
    ++cursor;
    if (int result = emit_module_call(compilation, id); result < 0) return result;
    const int result = emit_string_literal(compilation, cursor);
    return result < 0 ? result : 0;
}

// The element address stays in DE across the value expressions; the routines they call keep it.
int compile_array_list(Compilation& compilation, SourceCursor& cursor) {
    if (int result = emit_module_call(compilation, routine::array_get); result < 0) return result;
    for (;;) {
        if (int result = compile_expression(compilation, cursor); result < 0) return result;
        if (int result = emit(compilation, ld_de_a()); result < 0) return result;
        // A value with no comma behind it ends the list. DE moves only between values: 1,2,3 gives
        // three stores and two increments.
        if (match_comma(cursor) < 0) return compiled;
        if (int result = emit(compilation, inc_de()); result < 0) return result;
    }
}

}  // namespace

// Operands are compiled in source order and the call comes last, when the registers are loaded. An
// error returns at once and leaves the code emitted so far in the image.
int compile_keyword_call(Compilation& compilation, SourceCursor& cursor, RoutineId id,
                         int operands) {
    if (operands >= 1) {
        if (int result = compile_expression(compilation, cursor); result < 0) return result;
    }
    if (operands == 2) {
        // Both expressions leave their value in A, so the first waits on the stack while the
        // second is computed. Operands 3,4 end as H=4 from the second and A=3 from the pop.
        if (int result = emit(compilation, push_af()); result < 0) return result;
        match_comma(cursor);
        if (int result = compile_expression(compilation, cursor); result < 0) return result;
        if (int result = emit_all(compilation, {ld_h_a(), pop_af()}); result < 0) return result;
    }
    return emit_module_call(compilation, id);
}

// The call goes out before the block, which puts the data directly behind it. Negative results are
// errors and pass through; any other becomes 0.
int compile_hex_data_call(Compilation& compilation, SourceCursor& cursor, RoutineId id) {
    if (int result = emit_module_call(compilation, id); result < 0) return result;
    const int result = emit_hex_block(compilation, cursor);
    return result < 0 ? result : 0;
}

int compile_print_string(Compilation& compilation, SourceCursor& cursor) {
    return compile_string_call(compilation, cursor, routine::printstr);
}

int compile_dms(Compilation& compilation, SourceCursor& cursor) {
    // Checked here because compile_string_call skips one character whatever it is.
    if (*cursor != '"') return syntax_error;
    return compile_string_call(compilation, cursor, routine::dms);
}

int compile_data(Compilation& compilation, SourceCursor& cursor) {
    do {
        const int value = scan_constant(cursor);
        // The loop tests for a comma only after a constant, so at least one constant is required
        // and another must follow each comma.
        if (value < 0) return wrong_constant;
        if (int result = emit(compilation, db_decimal(static_cast<std::uint8_t>(value)));
            result < 0) {
            return result;
        }
    } while (match_comma(cursor) >= 0);
    return compiled;
}

// No count byte: these bytes run as instructions where they stand.
int compile_raw_bytes(Compilation& compilation, SourceCursor& cursor) {
    return emit_hex_bytes(compilation, cursor);
}

// The index is compiled first, then the next sign picks the form: {10=1,2,3 stores computed values
// one by one, {20;0102030405 calls array_set with the hex bytes inline.
int compile_array_statement(Compilation& compilation, SourceCursor& cursor) {
    if (int result = compile_expression(compilation, cursor); result < 0) return result;
    if (match_word(cursor, "=") >= 0) return compile_array_list(compilation, cursor);
    if (match_word(cursor, ";") < 0) return syntax_error;
    return compile_hex_data_call(compilation, cursor, routine::array_set);
}

// The store follows the whole expression, so A=A+1 reads the old value of A before replacing it.
int compile_assignment(Compilation& compilation, SourceCursor& cursor, char variable) {
    match_word(cursor, "=");
    if (int result = compile_expression(compilation, cursor); result < 0) return result;
    return emit(compilation, ld_variable_a(variable));
}

}  // namespace tobz
