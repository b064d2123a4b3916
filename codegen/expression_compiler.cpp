// SPDX-License-Identifier: GPL-2.0-or-later
#include "codegen/expression_compiler.h"

#include "codegen/compilation.h"
#include "codegen/emitter.h"
#include "codegen/keyword_tables.h"
#include "codegen/routine_ids.h"
#include "scanner/compile_error.h"

namespace tobz {

namespace {

// Only for a result already tested to be >= 0; a negative one means that no row matched and is not
// an id.
RoutineId as_id(int matched) {
    return static_cast<RoutineId>(matched);
}

// For "(" the id is none: the inner expression has already left its value in A, so there is
// nothing to call.
int call_unless_group(Compilation& compilation, RoutineId id) {
    return id == routine::none ? 0 : emit_module_call(compilation, id);
}

// The operands of a two-operand function: the first ends up in A, the second in H.
int compile_operand_pair(Compilation& compilation, SourceCursor& cursor) {
    // The first value waits on the stack because the second expression is free to overwrite A and
    // H. The comma is optional, as the result of match_comma is not tested. At the end H must be
    // loaded before the pop, which replaces A with the first value.
    if (int result = compile_expression(compilation, cursor); result < 0) return result;
    if (int result = emit(compilation, push_af()); result < 0) return result;
    match_comma(cursor);
    if (int result = compile_expression(compilation, cursor); result < 0) return result;
    return emit_all(compilation, {ld_h_a(), pop_af()});
}

// Words are tried before variables because a word such as INT starts with a letter that could also
// be a variable. What is neither word, variable nor constant is a syntax error.
int compile_term(Compilation& compilation, SourceCursor& cursor) {
    if (int id = match_table(cursor, zero_operand_functions); id >= 0) {
        return emit_module_call(compilation, as_id(id));
    }
    if (int id = match_table(cursor, one_operand_functions); id >= 0) {
        if (int result = compile_expression(compilation, cursor); result < 0) return result;
        return call_unless_group(compilation, as_id(id));
    }
    if (int id = match_table(cursor, two_operand_functions); id >= 0) {
        if (int result = compile_operand_pair(compilation, cursor); result < 0) return result;
        return emit_module_call(compilation, as_id(id));
    }
    const char* variable = nullptr;
    if (scan_variable(cursor, variable) >= 0) return emit(compilation, ld_a_variable(*variable));
    const int constant = scan_constant(cursor);
    if (constant < 0) return syntax_error;
    // Zero gets the one-byte xor a, any other constant the two-byte ld a,n.
    return emit(compilation, constant == 0 ? xor_a() : ld_a_n(static_cast<std::uint8_t>(constant)));
}

// The operation itself, once the right operand is in H.
int finish_operator(Compilation& compilation, RoutineId op) {
    // On entry the left value is in A and the right one in H. Add, subtract, AND and OR are a
    // single instruction; multiply, divide and modulo call a module. The result is expected in A
    // either way, ready to be the next operator's left value.
    if (routine::is_inline(op)) return emit(compilation, alu_h(op));
    return emit_module_call(compilation, op);
}

// A function on the right of an operator (already matched as id): the left value waits on the
// stack while the function's operands are computed.
int compile_function_operand(Compilation& compilation, SourceCursor& cursor, RoutineId op,
                             RoutineId id, int arity) {
    // Pushes and pops stay balanced at every depth: a nested operand pair removes its own push
    // before this function takes the left value back.
    if (int result = emit(compilation, push_af()); result < 0) return result;
    if (arity == 1) {
        if (int result = compile_expression(compilation, cursor); result < 0) return result;
        if (int result = call_unless_group(compilation, id); result < 0) return result;
    } else if (arity == 2) {
        if (int result = compile_operand_pair(compilation, cursor); result < 0) return result;
        if (int result = emit_module_call(compilation, id); result < 0) return result;
    } else {
        if (int result = emit_module_call(compilation, id); result < 0) return result;
    }
    // The function's result is in A, where the left value belongs. It moves to H first, then the
    // pop brings the left value back; the other order would lose the result.
    if (int result = emit_all(compilation, {ld_h_a(), pop_af()}); result < 0) return result;
    return finish_operator(compilation, op);
}

// No push is needed, as only HL is touched and the left value stays in A. A+B becomes ld hl with
// B's address and add a,(hl); A*B first fetches B into H and then calls the module.
int compile_variable_operand(Compilation& compilation, char variable, RoutineId op) {
    if (int result = emit(compilation, ld_hl_variable(variable)); result < 0) return result;
    if (routine::is_inline(op)) return emit(compilation, alu_hl(op));
    if (int result = emit(compilation, ld_h_hl()); result < 0) return result;
    return emit_module_call(compilation, op);
}

// Only + 1 and - 1 have a short form.
int compile_constant_operand(Compilation& compilation, std::uint8_t n, RoutineId op) {
    // inc a and dec a take one byte instead of two. All other constants use the immediate form or,
    // for a module, go through H: A*2 gives ld h,2 and a call.
    if (op == routine::op_add && n == 1) return emit(compilation, inc_a());
    if (op == routine::op_sub && n == 1) return emit(compilation, dec_a());
    if (routine::is_inline(op)) return emit(compilation, alu_n(op, n));
    if (int result = emit(compilation, ld_h_n(n)); result < 0) return result;
    return emit_module_call(compilation, op);
}

// The operand after an operator, in the same five forms as a term.
int compile_operand(Compilation& compilation, SourceCursor& cursor, RoutineId op) {
    // The order of tries must match compile_term, or the same text would be read differently on
    // the two sides of an operator.
    if (int id = match_table(cursor, zero_operand_functions); id >= 0) {
        return compile_function_operand(compilation, cursor, op, as_id(id), 0);
    }
    if (int id = match_table(cursor, one_operand_functions); id >= 0) {
        return compile_function_operand(compilation, cursor, op, as_id(id), 1);
    }
    if (int id = match_table(cursor, two_operand_functions); id >= 0) {
        return compile_function_operand(compilation, cursor, op, as_id(id), 2);
    }
    const char* variable = nullptr;
    if (scan_variable(cursor, variable) >= 0)
        return compile_variable_operand(compilation, *variable, op);
    const int constant = scan_constant(cursor);
    if (constant < 0) return syntax_error;
    return compile_constant_operand(compilation, static_cast<std::uint8_t>(constant), op);
}

}  // namespace

// Traced for 2*(3+4)+1: A = 2 is pushed, the group leaves 7 in A, 7 moves to H, the pop restores 2
// and the module gives 14, then inc a gives 15. Without brackets, 2+3*4 gives 20, as the sum is
// already in A when the * is read.
int compile_expression(Compilation& compilation, SourceCursor& cursor) {
    if (int result = compile_term(compilation, cursor); result < 0) return result;
    for (;;) {
        // A ")" ends the innermost expression and is consumed here, so the caller's loop goes on
        // behind it. A function's operand thus runs up to its ")" or to the first text that is no
        // operator: in PEEK A+1 the operand is A+1.
        if (match_word(cursor, ")") >= 0) return compiled;
        const int op = match_table(cursor, expression_operators);
        // Not an error: the cursor stays on the unmatched text, such as the comma of an operand
        // pair, for the caller to judge.
        if (op < 0) return compiled;
        if (int result = compile_operand(compilation, cursor, as_id(op)); result < 0) return result;
    }
}

}  // namespace tobz
