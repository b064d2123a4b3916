// SPDX-License-Identifier: GPL-2.0-or-later
// The instruction forms of the listing, as the compiler writes them (codegen/emitter.cpp) and the
// simulator sizes them again (sim/source_map.cpp): the text after the tab and the bytes each
// line stands for. A line's size is the length of its instruction, pending address bytes
// included, so the simulator can rebuild every address from the listing alone.
#pragma once

#include <cstdint>
#include <string_view>

namespace tobz::listing_forms {

// Instructions of one byte: their whole text and opcode.
struct OneByteForm {
    std::string_view text;
    std::uint8_t opcode;
};

// X(name, text, opcode)
#define TOBZ_ONE_BYTE_FORMS(X)    \
    X(push_af, "push af", 0xF5)   \
    X(pop_af, "pop af", 0xF1)     \
    X(ld_h_a, "ld h,a", 0x67)     \
    X(ld_h_hl, "ld h,(hl)", 0x66) \
    X(xor_a, "xor a", 0xAF)       \
    X(inc_a, "inc a", 0x3C)       \
    X(dec_a, "dec a", 0x3D)       \
    X(or_a, "or a", 0xB7)         \
    X(cp_h, "cp h", 0xBC)         \
    X(ld_de_a, "ld (de),a", 0x12) \
    X(inc_de, "inc de", 0x13)     \
    X(ret, "ret", 0xC9)           \
    X(inc_sp, "inc SP", 0x33)

#define TOBZ_ONE_BYTE_CONSTANT(name, text, opcode) inline constexpr OneByteForm name{text, opcode};
TOBZ_ONE_BYTE_FORMS(TOBZ_ONE_BYTE_CONSTANT)
#undef TOBZ_ONE_BYTE_CONSTANT

#define TOBZ_ONE_BYTE_ROW(name, text, opcode) name,
inline constexpr OneByteForm one_byte_forms[] = {TOBZ_ONE_BYTE_FORMS(TOBZ_ONE_BYTE_ROW)};
#undef TOBZ_ONE_BYTE_ROW

// The ALU operations add, sub, and, or (in routine::op_add order) with the opcode of the H form.
// The (HL) form is +2 and one byte too; the immediate form is +0x42 and takes a byte.
struct AluForm {
    std::string_view mnemonic;
    std::uint8_t h_opcode;
};
inline constexpr AluForm alu_forms[] = {{"add", 0x84}, {"sub", 0x94}, {"and", 0xA4}, {"or", 0xB4}};
inline constexpr std::string_view alu_h = " h";
inline constexpr std::string_view alu_hl = " (hl)";
inline constexpr std::string_view alu_n = " #";
inline constexpr int alu_n_size = 2;

// Forms with operands: the text they begin with and their size. Tried in this order, so a
// longer prefix stands before a shorter one it starts with.
struct OperandForm {
    std::string_view prefix;
    int size;
};

// X(name, prefix, size)
#define TOBZ_OPERAND_FORMS(X)           \
    X(call, "call ", 3)                 \
    X(jp, "jp ", 3)                     \
    X(ld_datap_hl, "ld (#datap),hl", 4) \
    X(ld_a_memory, "ld a,(#", 3)        \
    X(ld_memory_a, "ld (#", 3)          \
    X(ld_hl_word, "ld hl,#", 3)         \
    X(ld_a_byte, "ld a,#", 2)           \
    X(ld_h_byte, "ld h,#", 2)

#define TOBZ_OPERAND_CONSTANT(name, prefix, size) inline constexpr OperandForm name{prefix, size};
TOBZ_OPERAND_FORMS(TOBZ_OPERAND_CONSTANT)
#undef TOBZ_OPERAND_CONSTANT

#define TOBZ_OPERAND_ROW(name, prefix, size) name,
inline constexpr OperandForm operand_forms[] = {TOBZ_OPERAND_FORMS(TOBZ_OPERAND_ROW)};
#undef TOBZ_OPERAND_ROW

}  // namespace tobz::listing_forms
