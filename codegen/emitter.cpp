// SPDX-License-Identifier: GPL-2.0-or-later
#include "codegen/emitter.h"

#include <initializer_list>
#include <string_view>

#include "codegen/compilation.h"
#include "codegen/listing_names.h"
#include "codegen/routine_ids.h"
#include "output/listing_forms.h"
#include "output/text_pieces.h"
#include "scanner/compile_error.h"
#include "target/memory_map.h"

namespace tobz {

namespace {

// Low byte of an address. The Z80 stores 16-bit operands low byte first, so the forms below list
// lo before hi: 0x1234 goes out as 0x34, 0x12.
constexpr std::uint8_t lo(std::uint16_t word) {
    return static_cast<std::uint8_t>(word & 0xFF);
}
constexpr std::uint8_t hi(std::uint16_t word) {
    return static_cast<std::uint8_t>(word >> 8);
}

// Appends at text_length and cuts whatever does not fit. The last of the 48 characters is held
// back, so a line has at most 47 and text_length stays well inside its byte. A cut line loses its
// newline, since that is the last piece.
void append_text(Instruction& instruction, std::string_view piece) {
    const std::size_t room = instruction.text.size() - 1 - instruction.text_length;
    const std::size_t kept = piece.size() < room ? piece.size() : room;
    piece.copy(instruction.text.data() + instruction.text_length, kept);
    instruction.text_length = static_cast<std::uint8_t>(instruction.text_length + kept);
}

// The bytes known now, and the listing line from its pieces (see output/text_pieces.h).
template <typename... Pieces>
Instruction form(std::initializer_list<std::uint8_t> bytes, const Pieces&... pieces) {
    // There are four byte slots and no check here, so a caller may pass at most four bytes.
    // Address bytes that only the symbol table knows are not passed at all; see with_ref.
    Instruction instruction;
    for (std::uint8_t byte : bytes) instruction.bytes[instruction.length++] = byte;
    (append_text(instruction, piece_text(pieces)), ...);
    return instruction;
}

// Works on its own copy and marks it as having a 16-bit operand that emit adds after the known
// bytes. length does not count those two bytes: a call has length 1 but takes 3 in the image.
Instruction with_ref(Instruction instruction, SymbolKey key) {
    instruction.has_ref = true;
    instruction.ref = key;
    return instruction;
}

namespace forms = listing_forms;

// The rows must stand in the order of the ids from op_add on, which is row 0. The mask keeps the
// index within 0..3 but would also turn an unrelated id into some row, so callers test
// routine::is_inline first.
const forms::AluForm& alu_form(RoutineId op) {
    return forms::alu_forms[(op - routine::op_add) & 3];
}

Instruction one_byte(const forms::OneByteForm& one) {
    return form({one.opcode}, "\t", one.text, "\n");
}

// An opcode with a variable's address; the listing names the variable after the address.
Instruction variable_form(std::uint8_t opcode, const forms::OperandForm& before, char variable,
                          std::string_view after) {
    // The text in `after` closes the operand and opens the listing comment. For variable B and ld
    // a,(nn) it is ") ; ", so the line ends in ") ; var_b".
    const std::uint16_t address = variable_address(variable);
    return form({opcode, lo(address), hi(address)}, "\t", before.prefix, "0x", Hex4(address), after,
                variable_name(variable).view(), "\n");
}

}  // namespace

// Negative results are errors and go up through every caller unchanged.
int emit(Compilation& compilation, const Instruction& instruction) {
    CodeImage& image = compilation.image;
    // The room is checked for the whole instruction, the two reference bytes included, before the
    // first byte goes out. A call therefore needs 3 free bytes, not 1, and a full image never ends
    // in half an instruction.
    if (!image.fits(instruction.length + (instruction.has_ref ? 2u : 0u))) return program_too_large;
    for (std::uint8_t i = 0; i < instruction.length; ++i) image.emit_byte(instruction.bytes[i]);
    // The reference has to follow the opcode directly, since the processor reads the address from
    // there. The listing line comes last, so it is written only once all the bytes are in.
    if (instruction.has_ref) {
        const int result = compilation.symbols.emit_symbol_ref(instruction.ref, image);
        if (result < 0) return result;
    }
    compilation.listing.write(instruction.listing_line());
    return compiled;
}

int emit_module_call(Compilation& compilation, RoutineId id) {
    return emit(compilation, call_module(id));
}

int close_line(Compilation& compilation) {
    // All source lines share line_end_key, so the order matters: the definition gives this line's
    // skips their target, and only then may the key be freed. Without the reset, the next line
    // would start with a line end that is already defined.
    const int result = compilation.symbols.define_symbol(
        line_end_key, compilation.image.current_address(), compilation.image);
    if (result < 0) return result;
    compilation.symbols.reset_symbol(line_end_key);
    compilation.listing.write("line", Decimal(compilation.line_number), "_last:\n\n");
    return 0;
}

// The records are all built before the first one is written. That works because the form functions
// use neither the image nor the symbol table. After a failure, the instructions already emitted
// stay in the image.
int emit_all(Compilation& compilation, std::initializer_list<Instruction> forms) {
    for (const Instruction& instruction : forms) {
        if (int result = emit(compilation, instruction); result < 0) return result;
    }
    return compiled;
}

// The Z80's absolute jumps, each followed by a two-byte address, so a conditional and an
// unconditional jump take the same 3 bytes.
std::uint8_t jump_opcode(RoutineId kind) {
    switch (kind) {
        case routine::jp_c:
            return 0xDA;
        case routine::jp_nc:
            return 0xD2;
        case routine::jp_nz:
            return 0xC2;
        case routine::jp_z:
            return 0xCA;
        default:
            return 0xC3;
    }
}

// 0xCD is call nn. The module's address is left to the symbol table through module_key, while the
// listing shows the routine's name.
Instruction call_module(RoutineId id) {
    return with_ref(form({0xCD}, "\t", forms::call.prefix, routine_name(id), "\n"), module_key(id));
}

// The key's two parts serve twice: they find the address in the symbol table and spell the label's
// name in the listing.
Instruction call_label(SymbolKey label) {
    return with_ref(
        form({0xCD}, "\t", forms::call.prefix, label_name(label.first, label.second).view(), "\n"),
        label);
}

Instruction push_af() {
    return one_byte(forms::push_af);
}
Instruction pop_af() {
    return one_byte(forms::pop_af);
}
Instruction ld_h_a() {
    return one_byte(forms::ld_h_a);
}

Instruction ld_a_variable(char variable) {
    return variable_form(0x3A, forms::ld_a_memory, variable, ") ; ");
}

Instruction ld_variable_a(char variable) {
    return variable_form(0x32, forms::ld_memory_a, variable, "),a ; ");
}

// Loads the variable's address, not its value. alu_hl or ld_h_hl must follow to read the cell; A
// is left as it is.
Instruction ld_hl_variable(char variable) {
    return variable_form(0x21, forms::ld_hl_word, variable, " ; ");
}

// Overwrites the high half of the pointer it reads through, so HL no longer points to the variable
// afterwards.
Instruction ld_h_hl() {
    return one_byte(forms::ld_h_hl);
}
// Sets A to 0 in one byte where ld a,0 takes two. Unlike the load, it also changes the flags.
Instruction xor_a() {
    return one_byte(forms::xor_a);
}
Instruction ld_a_n(std::uint8_t n) {
    return form({0x3E, n}, "\t", forms::ld_a_byte.prefix, Decimal(n), "\n");
}
Instruction ld_h_n(std::uint8_t n) {
    return form({0x26, n}, "\t", forms::ld_h_byte.prefix, Decimal(n), "\n");
}
Instruction inc_a() {
    return one_byte(forms::inc_a);
}
Instruction dec_a() {
    return one_byte(forms::dec_a);
}

Instruction alu_h(RoutineId op) {
    const forms::AluForm& alu = alu_form(op);
    return form({alu.h_opcode}, "\t", alu.mnemonic, forms::alu_h, "\n");
}

// In Z80 opcodes the low three bits choose the operand: H is 4 and (HL) is 6, hence the + 2. For
// add, 0x84 becomes 0x86.
Instruction alu_hl(RoutineId op) {
    const forms::AluForm& alu = alu_form(op);
    return form({static_cast<std::uint8_t>(alu.h_opcode + 2)}, "\t", alu.mnemonic, forms::alu_hl,
                "\n");
}

// The immediate forms lie 0x42 above the H forms: add a,h is 0x84 and add a,n is 0xC6; sub h is
// 0x94 and sub n is 0xD6.
Instruction alu_n(RoutineId op, std::uint8_t n) {
    const forms::AluForm& alu = alu_form(op);
    return form({static_cast<std::uint8_t>(alu.h_opcode + 0x42), n}, "\t", alu.mnemonic,
                forms::alu_n, Decimal(n), "\n");
}

// Leaves A as it is and sets the flags from it, so a zero test can follow.
Instruction or_a() {
    return one_byte(forms::or_a);
}
// Compares without changing A: carry is set when A < H, zero when they are equal. The conditional
// jumps read these two flags.
Instruction cp_h() {
    return one_byte(forms::cp_h);
}
Instruction ld_de_a() {
    return one_byte(forms::ld_de_a);
}
Instruction inc_de() {
    return one_byte(forms::inc_de);
}
Instruction ret() {
    return one_byte(forms::ret);
}
Instruction inc_sp() {
    return one_byte(forms::inc_sp);
}

// The line's address must already be known, so the instruction is complete and needs no symbol.
// The line number only serves the listing.
Instruction jp_line_top(std::uint16_t line_top, int line) {
    return form({0xC3, lo(line_top), hi(line_top)}, "\t", forms::jp.prefix, "line", Decimal(line),
                "_top\n");
}

Instruction jp_label(SymbolKey label) {
    return with_ref(
        form({0xC3}, "\t", forms::jp.prefix, label_name(label.first, label.second).view(), "\n"),
        label);
}

// The target is a fixed address of the memory map, so no reference is needed.
Instruction jp_restart_prog() {
    return form({0xC3, lo(target::restart_prog), hi(target::restart_prog)}, "\t", forms::jp.prefix,
                "0x", Hex4(target::restart_prog), " ; restart_prog\n");
}

Instruction jp_end_prog() {
    return form({0xC3, lo(target::end_prog), hi(target::end_prog)}, "\t", forms::jp.prefix, "0x",
                Hex4(target::end_prog), " ; end_prog\n");
}

Instruction ld_hl_label(SymbolKey label) {
    return with_ref(form({0x21}, "\t", forms::ld_hl_word.prefix,
                         label_name(label.first, label.second).view(), "\n"),
                    label);
}

// The four-byte ED 63 form of ld (nn),hl, which the runtime's byte counts rely on.
Instruction ld_datap_hl() {
    // The usual 0x22 opcode does the same in three bytes, but would move everything behind it by
    // one. This is the one form that fills all four byte slots.
    return form({0xED, 0x63, lo(target::datap), hi(target::datap)}, "\t", forms::ld_datap_hl.prefix,
                "\n");
}

Instruction jp_cc_line_top(routine::JumpCondition kind, std::uint16_t line_top, int line) {
    return form({jump_opcode(kind), lo(line_top), hi(line_top)}, "\t", routine_name(kind), ",line",
                Decimal(line), "_top\n");
}

Instruction jp_cc_label(routine::JumpCondition kind, SymbolKey label) {
    return with_ref(form({jump_opcode(kind)}, "\t", routine_name(kind), ",",
                         label_name(label.first, label.second).view(), "\n"),
                    label);
}

// The key is the same whatever the line, so close_line must run before the next line emits a skip
// of its own. The line number goes into the listing only.
Instruction jp_cc_line_end(routine::JumpCondition kind, int line) {
    return with_ref(
        form({jump_opcode(kind)}, "\t", routine_name(kind), ",line", Decimal(line), "_last\n"),
        line_end_key);
}

Instruction db_decimal(std::uint8_t n) {
    return form({n}, "\t.db ", Decimal(n), "\n");
}
Instruction db_hex(std::uint8_t n) {
    return form({n}, "\t.db 0x", Hex2(n), "\n");
}
// The character stands behind the hex value as a listing comment: 'A' is shown as 0x41 with A
// after the semicolon.
Instruction db_character(std::uint8_t n) {
    return form({n}, "\t.db 0x", Hex2(n), " ; ", static_cast<char>(n), "\n");
}

}  // namespace tobz
