// SPDX-License-Identifier: GPL-2.0-or-later
#include "codegen/statement_compiler.h"

#include "codegen/compilation.h"
#include "codegen/data_statements.h"
#include "codegen/emitter.h"
#include "codegen/expression_compiler.h"
#include "codegen/keyword_tables.h"
#include "codegen/listing_names.h"
#include "codegen/routine_ids.h"
#include "codegen/symbol_table.h"
#include "scanner/compile_error.h"

namespace tobz {

namespace {

// Callers test for a negative result, which means no match, before they convert: after the cast it
// could no longer be told from a real id.
RoutineId as_id(int matched) {
    return static_cast<RoutineId>(matched);
}

// Consumes the line to its end, so a colon inside a comment starts no new statement.
int compile_comment(SourceCursor& cursor) {
    while (!at_line_end(cursor)) ++cursor;
    return compiled;
}

// "^" stands for the top of the current line, whose address is already known. A label may still be
// undefined, so that jump goes by its key.
int compile_goto(Compilation& compilation, SourceCursor& cursor) {
    if (match_word(cursor, "^") >= 0) {
        return emit(compilation, jp_line_top(compilation.line_top, compilation.line_number));
    }
    const char* label = nullptr;
    if (scan_label(cursor, label) < 0) return syntax_error;
    return emit(compilation, jp_label(label_key(label)));
}

// Same label rules as GOTO, but the target is called. There is no "^" form here, so anything other
// than a label is a syntax error.
int compile_gosub(Compilation& compilation, SourceCursor& cursor) {
    const char* label = nullptr;
    if (scan_label(cursor, label) < 0) return syntax_error;
    return emit(compilation, call_label(label_key(label)));
}

// HL receives the label's address first and is then stored as the data pointer, so the two
// instructions cannot change places.
int compile_restore(Compilation& compilation, SourceCursor& cursor) {
    const char* label = nullptr;
    if (scan_label(cursor, label) < 0) return syntax_error;
    return emit_all(compilation, {ld_hl_label(label_key(label)), ld_datap_hl()});
}

// Without an operator the condition is "left is not 0".
constexpr Comparison non_zero_test = {"", routine::jp_nz, routine::jp_z};

// Compiles the comparison and leaves the flags set; result: the row that applies.
int compile_condition(Compilation& compilation, SourceCursor& cursor, const Comparison*& applies) {
    // The left side is compiled before an operator is looked for, because a condition may consist
    // of that value alone.
    if (int result = compile_expression(compilation, cursor); result < 0) return result;
    for (const Comparison& row : comparisons) {
        if (match_word(cursor, row.text) < 0) continue;
        applies = &row;
        // The right side is evaluated into A as well, so the left value waits on the stack
        // meanwhile.
        if (int result = emit(compilation, push_af()); result < 0) return result;
        if (int result = compile_expression(compilation, cursor); result < 0) return result;
        // The right value moves to H, the left one returns to A, and the compare comes last
        // because pop af overwrites the flags. For 3 compared with 5, A is 3 and H is 5, so cp h
        // sets carry and clears zero.
        return emit_all(compilation, {ld_h_a(), pop_af(), cp_h()});
    }
    // or a keeps A and sets the zero flag exactly when A is 0, which is what the row's two jumps
    // test.
    applies = &non_zero_test;
    return emit(compilation, or_a());
}

// The kind is the condition under which the jump is taken. The targets are those of a plain GOTO:
// "^" or a label.
int compile_conditional_goto(Compilation& compilation, SourceCursor& cursor,
                             routine::JumpCondition kind) {
    if (match_word(cursor, "^") >= 0) {
        return emit(compilation,
                    jp_cc_line_top(kind, compilation.line_top, compilation.line_number));
    }
    const char* label = nullptr;
    if (scan_label(cursor, label) < 0) return syntax_error;
    return emit(compilation, jp_cc_label(kind, label_key(label)));
}

// Without GOTO the rest of the line is the conditional part: a failed condition skips to its end.
int compile_if(Compilation& compilation, SourceCursor& cursor) {
    // Stays null only if the condition fails to compile; both successful ways out of
    // compile_condition set it, so it can be dereferenced after the check.
    const Comparison* applies = nullptr;
    if (int result = compile_condition(compilation, cursor, applies); result < 0) return result;
    // The jump is taken when the condition holds, so whatever follows on the line runs when it
    // does not.
    if (match_word(cursor, word::goto_) >= 0) {
        return compile_conditional_goto(compilation, cursor, applies->jump_with_goto);
    }
    // The conditional part is still ahead of the cursor. The loop in compile_statements compiles
    // it as the next statement, and no colon is needed in between.
    return emit(compilation, jp_cc_line_end(applies->skip, compilation.line_number));
}

// The label takes the address of the next byte to be emitted, and references made earlier are
// patched at once. A second definition fails before anything reaches the listing.
int compile_label_definition(Compilation& compilation, const char* label) {
    const SymbolKey key = label_key(label);
    const int result = compilation.symbols.define_symbol(key, compilation.image.current_address(),
                                                         compilation.image);
    if (result < 0) return result;
    compilation.listing.write(label_name(key.first, key.second).view(), ":\n");
    return compiled;
}

// After REM: the keyword tables that end in a call (statements of 0, 1 or 2 operands, and of
// hex data).
int try_keyword_tables(Compilation& compilation, SourceCursor& cursor) {
    // A match yields the routine's id, and the last argument is the number of operands to compile
    // before the call.
    if (int id = match_table(cursor, zero_operand_statements); id >= 0) {
        return compile_keyword_call(compilation, cursor, as_id(id), 0);
    }
    if (int id = match_table(cursor, one_operand_statements); id >= 0) {
        return compile_keyword_call(compilation, cursor, as_id(id), 1);
    }
    if (int id = match_table(cursor, two_operand_statements); id >= 0) {
        return compile_keyword_call(compilation, cursor, as_id(id), 2);
    }
    if (int id = match_table(cursor, hex_data_statements); id >= 0) {
        return compile_hex_data_call(compilation, cursor, as_id(id));
    }
    // Differs from an error: the caller goes on to the next group of statements, whereas a matched
    // keyword with bad operands ends the line.
    return not_this_kind;
}

// After a printed string: the control keywords, with DMS among them.
int try_control_keywords(Compilation& compilation, SourceCursor& cursor) {
    if (match_word(cursor, word::dms) >= 0) return compile_dms(compilation, cursor);
    if (match_word(cursor, word::goto_) >= 0) return compile_goto(compilation, cursor);
    if (match_word(cursor, word::gosub) >= 0) return compile_gosub(compilation, cursor);
    if (match_word(cursor, word::return_) >= 0) return emit(compilation, ret());
    // Raises the stack pointer by two bytes, the size of one return address. After a GOSUB this
    // drops the way back, so a later RETURN goes one level further out.
    if (match_word(cursor, word::asn) >= 0) return emit_all(compilation, {inc_sp(), inc_sp()});
    if (match_word(cursor, word::run) >= 0) return emit(compilation, jp_restart_prog());
    if (match_word(cursor, word::end) >= 0) return emit(compilation, jp_end_prog());
    if (match_word(cursor, word::restore) >= 0) return compile_restore(compilation, cursor);
    if (match_word(cursor, word::if_) >= 0) return compile_if(compilation, cursor);
    return not_this_kind;
}

// Last: DATA, raw bytes, arrays, assignment, label definition, end marker.
int try_data_and_names(Compilation& compilation, SourceCursor& cursor) {
    if (match_word(cursor, word::data) >= 0) return compile_data(compilation, cursor);
    if (match_word(cursor, word::raw_bytes) >= 0) return compile_raw_bytes(compilation, cursor);
    if (match_word(cursor, word::array) >= 0) return compile_array_statement(compilation, cursor);
    if (match_word(cursor, word::sqr) >= 0) return compile_array_statement(compilation, cursor);
    const char* variable = nullptr;
    // Names are tried after the keywords, since a variable is a single character and could
    // otherwise match the start of a keyword.
    if (scan_variable(cursor, variable) >= 0)
        return compile_assignment(compilation, cursor, *variable);
    const char* label = nullptr;
    // A label that opens a statement is a definition. Labels used as targets were already consumed
    // by the statement that names them.
    if (scan_label(cursor, label) >= 0) return compile_label_definition(compilation, label);
    // A sigil that started no label stays consumed, so "." is looked for after it.
    if (match_word(cursor, word::end_marker) >= 0) return end_marker_reached;
    return syntax_error;
}

// The order of the attempts is part of the language: the first form that matches decides the
// statement, and later ones are not tried.
int compile_statement(Compilation& compilation, SourceCursor& cursor) {
    if (match_word(cursor, word::rem) >= 0) return compile_comment(cursor);
    if (int result = try_keyword_tables(compilation, cursor); result != not_this_kind)
        return result;
    // The quote is only looked at, not consumed, so the cursor still stands on it when the string
    // is compiled.
    if (*cursor == word::quote[0]) return compile_print_string(compilation, cursor);
    if (int result = try_control_keywords(compilation, cursor); result != not_this_kind)
        return result;
    return try_data_and_names(compilation, cursor);
}

}  // namespace

int compile_statements(Compilation& compilation, SourceCursor& cursor) {
    for (;;) {
        skip_blanks(cursor);
        // Several colons in a row count as one separator.
        while (match_word(cursor, ":") >= 0) {
        }
        const SourceCursor statement_start = cursor;
        const int result = compile_statement(compilation, cursor);
        // Lack of room is a matter of the whole statement, so the error points to its start. Other
        // errors keep the cursor where compiling stopped.
        if (result == program_too_large) cursor = statement_start;
        if (result < 0) return result;
        // Leaves at once, so text after the end marker on the same line is not compiled.
        if (result == end_marker_reached) return end_marker_reached;
        skip_blanks(cursor);
        if (at_line_end(cursor)) return compiled;
    }
}

}  // namespace tobz
