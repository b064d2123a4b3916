// SPDX-License-Identifier: GPL-2.0-or-later
// Symbols and fixups: forward references patched on definition, in any number, and the checks.
#include "codegen/symbol_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "codegen/code_image.h"
#include "scanner/compile_error.h"
#include "target/modules.h"

namespace tobz {
namespace {

// Checks SymbolTable against a real CodeImage, because the table writes addresses straight into
// the image: at once when the key is defined, otherwise as a zero word that define_symbol later
// overwrites. The fixture's reference() plants an opcode and a reference and returns where the
// address bytes lie, and word_at() reads them back. Tests plant references, define keys, then
// compare the words and the count of pending fixups. The test framework builds a new fixture for
// each test, so no symbol or image byte carries over.
constexpr SymbolKey label_a{'#', 'A'};
constexpr SymbolKey label_lower_a{'#', 'a'};

class SymbolTableTest : public testing::Test {
  protected:
    // Writes an opcode and a reference, as a jump would; returns the index of the address bytes.
    std::size_t reference(SymbolKey key) {
        // The cursor is read after the opcode, so the result points at the low address byte: in an
        // empty image it is 1.
        image.emit_byte(0xC3);
        const std::size_t where = image.cursor();
        // EXPECT is needed here because ASSERT can only be used in functions that return void.
        EXPECT_EQ(symbols.emit_symbol_ref(key, image), 0);
        return where;
    }
    std::uint16_t word_at(std::size_t index) const {
        // The shift binds tighter than the or, so bytes 0x34, 0x12 give 0x1234. Both index and
        // index + 1 must lie inside the image.
        return static_cast<std::uint16_t>(image.bytes()[index] | image.bytes()[index + 1] << 8);
    }

    CodeImage image;
    SymbolTable symbols;
};

TEST_F(SymbolTableTest, ForwardReferenceIsPatchedLowByteFirst) {
    const std::size_t where = reference(label_a);
    EXPECT_EQ(word_at(where), 0x0000);
    EXPECT_EQ(symbols.define_symbol(label_a, 0x1234, image), 0);
    EXPECT_EQ(image.bytes()[where], 0x34);
    EXPECT_EQ(image.bytes()[where + 1], 0x12);
}

TEST_F(SymbolTableTest, EveryPendingReferenceIsPatchedAndItsNodeFreed) {
    const std::size_t first = reference(label_a);
    const std::size_t second = reference(label_a);
    const std::size_t third = reference(label_a);
    EXPECT_EQ(symbols.pending_fixups(), 3u);
    ASSERT_EQ(symbols.define_symbol(label_a, 0x0700, image), 0);
    EXPECT_EQ(word_at(first), 0x0700);
    EXPECT_EQ(word_at(second), 0x0700);
    EXPECT_EQ(word_at(third), 0x0700);
    EXPECT_EQ(symbols.pending_fixups(), 0u);
}

// Freed nodes are taken again before new ones, here mixed with new ones: each label still patches
// only its own references, in the order they were made.
TEST_F(SymbolTableTest, FreedNodesServeLaterReferences) {
    constexpr SymbolKey label_b{'#', 'B'};
    constexpr SymbolKey label_c{'#', 'C'};
    reference(label_a);
    reference(label_a);
    // Defining label_a releases two nodes, fewer than the six that the loop below asks for.
    ASSERT_EQ(symbols.define_symbol(label_a, 0x0700, image), 0);
    std::vector<std::size_t> at_b;
    std::vector<std::size_t> at_c;
    for (int i = 0; i < 3; ++i) {
        at_b.push_back(reference(label_b));
        at_c.push_back(reference(label_c));
    }
    EXPECT_EQ(symbols.pending_fixups(), 6u);
    // label_c is defined while label_b is still pending. The words of label_b must stay zero,
    // which shows that patching follows one label's references and not its neighbours in the pool.
    ASSERT_EQ(symbols.define_symbol(label_c, 0x0C0C, image), 0);
    for (std::size_t where : at_b) EXPECT_EQ(word_at(where), 0x0000);
    for (std::size_t where : at_c) EXPECT_EQ(word_at(where), 0x0C0C);
    ASSERT_EQ(symbols.define_symbol(label_b, 0x0B0B, image), 0);
    for (std::size_t where : at_b) EXPECT_EQ(word_at(where), 0x0B0B);
    EXPECT_EQ(symbols.pending_fixups(), 0u);
}

TEST_F(SymbolTableTest, ReferenceAfterDefinitionIsEmittedDirectly) {
    ASSERT_EQ(symbols.define_symbol(label_a, 0x0ABC, image), 0);
    const std::size_t where = reference(label_a);
    EXPECT_EQ(word_at(where), 0x0ABC);
    EXPECT_EQ(symbols.pending_fixups(), 0u);
}

TEST_F(SymbolTableTest, SecondDefinitionFailsAndKeepsTheFirstAddress) {
    ASSERT_EQ(symbols.define_symbol(label_a, 0x0800, image), 0);
    EXPECT_EQ(symbols.define_symbol(label_a, 0x0900, image), duplicate_label);
    EXPECT_EQ(symbols.find_symbol(label_a)->address, 0x0800);
}

TEST_F(SymbolTableTest, KeysCompareByteForByte) {
    ASSERT_EQ(symbols.define_symbol(label_a, 0x0800, image), 0);
    // 'A' and 'a' count as two labels; a comparison that ignored case would return duplicate_label
    // here.
    EXPECT_EQ(symbols.define_symbol(label_lower_a, 0x0900, image), 0);
    EXPECT_EQ(symbols.find_symbol(label_lower_a)->address, 0x0900);
}

TEST_F(SymbolTableTest, UndefinedLabelStaysInTheTableWithAddressZero) {
    reference(label_a);
    const SymbolEntry* entry = symbols.find_symbol(label_a);
    // A fatal check, as the next line dereferences the pointer.
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->address, 0);
}

TEST_F(SymbolTableTest, EntriesKeepTheOrderOfFirstSight) {
    reference(module_key(30));
    ASSERT_EQ(symbols.define_symbol(label_a, 0x0800, image), 0);
    reference(module_key(24));
    // The second reference to module 30 must find its existing entry, so four operations give
    // three entries. Defined and undefined keys share one order.
    reference(module_key(30));
    const auto entries = symbols.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].key, module_key(30));
    EXPECT_EQ(entries[1].key, label_a);
    EXPECT_EQ(entries[2].key, module_key(24));
}

TEST_F(SymbolTableTest, ResetForgetsAddressAndPendingReferences) {
    const std::size_t where = reference(line_end_key);
    symbols.reset_symbol(line_end_key);
    EXPECT_EQ(symbols.pending_fixups(), 0u);
    ASSERT_EQ(symbols.define_symbol(line_end_key, 0x0999, image), 0);
    // The reset dropped the link to this word, so the later definition no longer reaches it. A key
    // that is to be reused has to be defined before it is reset, or its earlier references keep
    // zero.
    EXPECT_EQ(word_at(where), 0x0000);
}

TEST_F(SymbolTableTest, EveryKeyTheDialectCanFormHasASlot) {
    const std::string seconds = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz;<=>?@";
    ASSERT_EQ(seconds.size(), 58u);
    std::uint16_t address = 0x1000;
    // Wrapping the literal in std::string keeps its terminating NUL out of the loop, which would
    // otherwise form a fifth sigil.
    for (char sigil : std::string("#$%&")) {
        for (char second : seconds) {
            const SymbolKey key{static_cast<std::uint8_t>(sigil),
                                static_cast<std::uint8_t>(second)};
            ASSERT_EQ(symbols.define_symbol(key, address++, image), 0) << sigil << second;
        }
    }
    for (int id = 1; id <= target::module_count; ++id) {
        ASSERT_EQ(symbols.define_symbol(module_key(static_cast<RoutineId>(id)), address++, image),
                  0);
    }
    ASSERT_EQ(symbols.define_symbol(line_end_key, address, image), 0);
    // 4 sigils x 58 second characters make 232 label keys; with one key for each module and one
    // for the line end, the sum must equal the capacity exactly.
    EXPECT_EQ(symbols.entries().size(), SymbolTable::capacity);
}

TEST_F(SymbolTableTest, AFullImageOfPendingReferencesFitsThePool) {
    // The densest possible image of references: three bytes each, none resolved until the end.
    std::size_t count = 0;
    // Three is the size of what reference() writes, one opcode and two address bytes, so the loop
    // stops before a reference would be refused.
    while (image.fits(3)) {
        reference(label_a);
        ++count;
    }
    EXPECT_EQ(symbols.pending_fixups(), count);
    ASSERT_EQ(symbols.define_symbol(label_a, 0x4321, image), 0);
    EXPECT_EQ(word_at(1), 0x4321);
    // The last reference ends at the cursor, so its word starts two bytes before it. Together with
    // index 1 this checks both ends of the longest possible list.
    EXPECT_EQ(word_at(image.cursor() - 2), 0x4321);
    EXPECT_EQ(symbols.pending_fixups(), 0u);
}

TEST_F(SymbolTableTest, ReferenceWithoutRoomIsRefused) {
    while (image.fits(1)) image.emit_byte(0);
    // The image is filled byte by byte until none is left, so the two address bytes have no room
    // and the call reports it through its result.
    EXPECT_EQ(symbols.emit_symbol_ref(label_a, image), program_too_large);
}

}  // namespace
}  // namespace tobz
