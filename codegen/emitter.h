// SPDX-License-Identifier: GPL-2.0-or-later
// Every instruction the compiler produces is one Instruction record, built by one of the form
// functions below and written by `emit`: its bytes into the image and its listing line, together,
// so the listing always shows the image in order.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "codegen/routine_ids.h"
#include "codegen/symbol_table.h"
#include "scanner/source_cursor.h"

namespace tobz {

struct Compilation;

struct Instruction {
    std::array<std::uint8_t, 4> bytes{};  // opcode and operands known now
    std::uint8_t length = 0;
    bool has_ref = false;  // two more bytes: the address of ref, from the symbol table
    SymbolKey ref{0, 0};
    std::array<char, 48> text{};  // the listing line, tab and newline included
    std::uint8_t text_length = 0;

    std::string_view listing_line() const { return {text.data(), text_length}; }
};

// program_too_large when the instruction would pass the end of the image (nothing is written).
int emit(Compilation& compilation, const Instruction& instruction);
// Emits the forms in order and stops at the first failure.
int emit_all(Compilation& compilation, std::initializer_list<Instruction> forms);
// `call_module(id)`, emitted.
int emit_module_call(Compilation& compilation, RoutineId id);
// Ends the current source line: defines the line-end symbol here (patching every skip jump of the
// line), resets it for the next line and writes `lineN_last:`.
int close_line(Compilation& compilation);

Instruction call_module(RoutineId id);
Instruction call_label(SymbolKey label);
Instruction push_af();
Instruction pop_af();
Instruction ld_h_a();
Instruction ld_a_variable(char variable);
Instruction ld_variable_a(char variable);
Instruction ld_hl_variable(char variable);
Instruction ld_h_hl();
Instruction xor_a();
Instruction ld_a_n(std::uint8_t n);
Instruction ld_h_n(std::uint8_t n);
Instruction inc_a();
Instruction dec_a();
Instruction alu_h(RoutineId op);
Instruction alu_hl(RoutineId op);
Instruction alu_n(RoutineId op, std::uint8_t n);
Instruction or_a();
Instruction cp_h();
Instruction ld_de_a();
Instruction inc_de();
Instruction ret();
Instruction inc_sp();
Instruction jp_line_top(std::uint16_t line_top, int line);
Instruction jp_label(SymbolKey label);
Instruction jp_restart_prog();
Instruction jp_end_prog();
Instruction ld_hl_label(SymbolKey label);
Instruction ld_datap_hl();
Instruction jp_cc_line_top(routine::JumpCondition kind, std::uint16_t line_top, int line);
Instruction jp_cc_label(routine::JumpCondition kind, SymbolKey label);
Instruction jp_cc_line_end(routine::JumpCondition kind, int line);
Instruction db_decimal(std::uint8_t n);
Instruction db_hex(std::uint8_t n);
Instruction db_character(std::uint8_t n);

// Opcode of a jump condition; any other id gives the unconditional C3.
std::uint8_t jump_opcode(RoutineId kind);

}  // namespace tobz
