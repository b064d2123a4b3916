// SPDX-License-Identifier: GPL-2.0-or-later
// Every instruction form: the bytes it puts into the image and the listing line it writes.
#include "codegen/emitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codegen/routine_ids.h"
#include "sim/source_map.h"
#include "tests/codegen/test_support.h"

namespace tobz {
namespace {

using testing_support::hex_bytes;
using testing_support::PreparedCompilation;

// One instruction form with both of its expected outputs; `what` only labels a failure.
struct FormCase {
    const char* what;
    Instruction instruction;
    // Two upper-case hex digits a byte with single spaces between, as hex_bytes prints them.
    // Addresses are low byte first, and 00 00 holds the place of one that is not known yet.
    const char* bytes;
    const char* line;  // as written, tab and newline included
};

// The variable rows pin the cell layout: one byte a letter from var_a at 0x0114, so z is 0x0114 +
// 25 = 0x012D, with @ just before A at 0x0113. Module 30 is print, the thirtieth row of
// TOBZ_RUNTIME_MODULES; inserting a module before it shifts the id and breaks the first row here.
std::vector<FormCase> form_cases() {
    // No row defines this label, so references to it keep 00 00, whereas the jumps to a line top
    // are given their address and write it at once.
    const SymbolKey label{'#', 'A'};
    return {
        {"call a module", call_module(30), "CD 00 00", "\tcall print\n"},
        {"call a user label", call_label(label), "CD 00 00", "\tcall label_s_a\n"},
        {"push af", push_af(), "F5", "\tpush af\n"},
        {"pop af", pop_af(), "F1", "\tpop af\n"},
        {"ld h,a", ld_h_a(), "67", "\tld h,a\n"},
        {"ld a,(variable)", ld_a_variable('A'), "3A 14 01", "\tld a,(#0x0114) ; var_a\n"},
        {"ld (variable),a", ld_variable_a('@'), "32 13 01", "\tld (#0x0113),a ; var_at\n"},
        {"ld hl,variable", ld_hl_variable('z'), "21 2D 01", "\tld hl,#0x012d ; var_z\n"},
        {"ld h,(hl)", ld_h_hl(), "66", "\tld h,(hl)\n"},
        {"xor a", xor_a(), "AF", "\txor a\n"},
        {"ld a,n", ld_a_n(200), "3E C8", "\tld a,#200\n"},
        {"ld h,n", ld_h_n(7), "26 07", "\tld h,#7\n"},
        {"inc a", inc_a(), "3C", "\tinc a\n"},
        {"dec a", dec_a(), "3D", "\tdec a\n"},
        {"add h", alu_h(routine::op_add), "84", "\tadd h\n"},
        {"sub h", alu_h(routine::op_sub), "94", "\tsub h\n"},
        {"and h", alu_h(routine::op_and), "A4", "\tand h\n"},
        {"or h", alu_h(routine::op_or), "B4", "\tor h\n"},
        {"add (hl)", alu_hl(routine::op_add), "86", "\tadd (hl)\n"},
        {"sub (hl)", alu_hl(routine::op_sub), "96", "\tsub (hl)\n"},
        {"and (hl)", alu_hl(routine::op_and), "A6", "\tand (hl)\n"},
        {"or (hl)", alu_hl(routine::op_or), "B6", "\tor (hl)\n"},
        {"add n", alu_n(routine::op_add, 0), "C6 00", "\tadd #0\n"},
        {"sub n", alu_n(routine::op_sub, 2), "D6 02", "\tsub #2\n"},
        {"and n", alu_n(routine::op_and, 15), "E6 0F", "\tand #15\n"},
        {"or n", alu_n(routine::op_or, 255), "F6 FF", "\tor #255\n"},
        {"or a", or_a(), "B7", "\tor a\n"},
        {"cp h", cp_h(), "BC", "\tcp h\n"},
        {"ld (de),a", ld_de_a(), "12", "\tld (de),a\n"},
        {"inc de", inc_de(), "13", "\tinc de\n"},
        {"ret", ret(), "C9", "\tret\n"},
        {"inc sp", inc_sp(), "33", "\tinc SP\n"},
        {"jp line top", jp_line_top(0x0691, 5), "C3 91 06", "\tjp line5_top\n"},
        {"jp label", jp_label(label), "C3 00 00", "\tjp label_s_a\n"},
        {"jp restart_prog", jp_restart_prog(), "C3 8A 06", "\tjp 0x068a ; restart_prog\n"},
        {"jp end_prog", jp_end_prog(), "C3 79 06", "\tjp 0x0679 ; end_prog\n"},
        {"ld hl,label", ld_hl_label(label), "21 00 00", "\tld hl,#label_s_a\n"},
        {"ld (datap),hl", ld_datap_hl(), "ED 63 0C 01", "\tld (#datap),hl\n"},
        {"jp c line top", jp_cc_line_top(routine::jp_c, 0x1234, 3), "DA 34 12",
         "\tjp c,line3_top\n"},
        {"jp nc label", jp_cc_label(routine::jp_nc, label), "D2 00 00", "\tjp nc,label_s_a\n"},
        {"jp nz line end", jp_cc_line_end(routine::jp_nz, 7), "C2 00 00", "\tjp nz,line7_last\n"},
        {"jp z line end", jp_cc_line_end(routine::jp_z, 12), "CA 00 00", "\tjp z,line12_last\n"},
        {".db decimal", db_decimal(254), "FE", "\t.db 254\n"},
        {".db hex", db_hex(0x0A), "0A", "\t.db 0x0a\n"},
        {".db character", db_character('A'), "41", "\t.db 0x41 ; A\n"},
    };
}

TEST(Emitter, EveryFormWritesItsBytesAndItsListingLine) {
    for (const FormCase& row : form_cases()) {
        // A new compilation for every row, so that user_bytes() holds this form's bytes alone and
        // no pending reference carries over.
        PreparedCompilation prepared;
        Compilation& compilation = prepared.get();
        // The comparison starts here, so text that was in the listing before does not count.
        const std::size_t listing_before = compilation.listing.text().size();
        ASSERT_EQ(emit(compilation, row.instruction), 0) << row.what;
        EXPECT_EQ(hex_bytes(prepared.user_bytes()), row.bytes) << row.what;
        EXPECT_EQ(compilation.listing.text().substr(listing_before), row.line) << row.what;
    }
}

// The simulator sizes listing lines by its own reading of these forms (--summary, --profile): each
// line must come out as long as the bytes it stands for, pending address bytes included.
TEST(Emitter, TheSimulatorSizesEveryFormAsItsBytes) {
    for (const FormCase& row : form_cases()) {
        std::string_view line = row.instruction.listing_line();
        line.remove_suffix(1);  // the newline
        // n bytes print as 3n - 1 characters, so adding one and dividing by three gives n back:
        // "ED 63 0C 01" has 11 characters, (11 + 1) / 3 = 4.
        const int bytes = static_cast<int>(std::string_view(row.bytes).size() + 1) / 3;
        EXPECT_EQ(sim::listing_line_size(line), bytes) << row.what;
    }
}

TEST(Emitter, JumpKindsMapToTheirOpcodes) {
    EXPECT_EQ(jump_opcode(routine::jp_c), 0xDA);
    EXPECT_EQ(jump_opcode(routine::jp_nc), 0xD2);
    EXPECT_EQ(jump_opcode(routine::jp_nz), 0xC2);
    EXPECT_EQ(jump_opcode(routine::jp_z), 0xCA);
    // Anything that is not one of the four conditions gives the unconditional jp, 0xC3; an
    // operator id and 0 stand for that case.
    EXPECT_EQ(jump_opcode(routine::op_add), 0xC3);
    EXPECT_EQ(jump_opcode(0), 0xC3);
}

TEST(Emitter, FirstUserInstructionIsAt0691) {
    PreparedCompilation prepared;
    // Equal to user_code_start: the CommonModule's 1425 bytes from 0x0100 come first. The number
    // is written out, so moving the start shows up here.
    EXPECT_EQ(prepared.get().image.current_address(), 0x0691);
}

// Fills the image up to `left` free bytes with one-byte instructions.
void fill_until(Compilation& compilation, std::size_t left) {
    // `left` must not exceed the limit, or the unsigned difference wraps. As ret is one byte, the
    // loop stops exactly at the wanted cursor. A failing ASSERT leaves only this helper, and the
    // calling test runs on.
    while (compilation.image.cursor() < CodeImage::limit - left) {
        ASSERT_EQ(emit(compilation, ret()), 0);
    }
}

TEST(Emitter, InstructionThatDoesNotFitWritesNothing) {
    PreparedCompilation prepared;
    Compilation& compilation = prepared.get();
    fill_until(compilation, 2);
    const std::size_t listing_before = compilation.listing.text().size();
    // Three bytes do not fit into two. emit() answers -9 before it writes anything, so neither the
    // cursor nor the listing moves and no half instruction is left behind.
    EXPECT_EQ(emit(compilation, ld_a_variable('A')), -9);
    EXPECT_EQ(compilation.image.cursor(), CodeImage::limit - 2);
    EXPECT_EQ(compilation.listing.text().size(), listing_before);
    // Two bytes fill the image exactly; the limit itself is a legal cursor position.
    EXPECT_EQ(emit(compilation, ld_a_n(1)), 0);
    EXPECT_EQ(compilation.image.cursor(), CodeImage::limit);
    // One past the last image byte, which is the system byte's address.
    EXPECT_EQ(compilation.image.current_address(), 0x790D);
    EXPECT_EQ(emit(compilation, ret()), -9);
}

TEST(Emitter, ReferenceThatDoesNotFitLeavesNoFixup) {
    PreparedCompilation prepared;
    Compilation& compilation = prepared.get();
    fill_until(compilation, 2);
    EXPECT_EQ(emit(compilation, call_module(30)), -9);
    // A fixup kept here would later patch an address into bytes that were never written. The
    // module's symbol must not appear either: a refused call leaves no trace of the reference.
    EXPECT_EQ(compilation.symbols.pending_fixups(), 0u);
    EXPECT_EQ(compilation.symbols.find_symbol(module_key(30)), nullptr);
}

}  // namespace
}  // namespace tobz
