// SPDX-License-Identifier: GPL-2.0-or-later
// Jump and call targets by two-byte key: user labels (sigil, second character), runtime modules
// (0xFF, RoutineId) and the end of the current line (0xFF, 0xFF). A reference to a target whose
// address is not known yet leaves two bytes in the image and a fixup; defining the target patches
// every pending fixup at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "codegen/code_image.h"
#include "scanner/source_cursor.h"
#include "target/modules.h"

namespace tobz {

struct SymbolKey {
    std::uint8_t first;
    std::uint8_t second;
    bool operator==(const SymbolKey&) const = default;
};

inline constexpr SymbolKey line_end_key{0xFF, 0xFF};
constexpr SymbolKey module_key(RoutineId id) {
    return {0xFF, id};
}
inline SymbolKey label_key(const char* label) {
    return {static_cast<std::uint8_t>(label[0]), static_cast<std::uint8_t>(label[1])};
}
constexpr bool is_module_key(SymbolKey key) {
    return key.first == 0xFF && key.second != 0xFF;
}

inline constexpr std::int32_t no_fixup = -1;

struct SymbolEntry {
    SymbolKey key{0, 0};
    std::uint16_t address = 0;  // 0: not defined yet (no image byte lies at 0)
    std::int32_t fixups = no_fixup;
    std::int32_t last_fixup = no_fixup;  // the list keeps reference order
};

struct FixupNode {
    std::int32_t where = no_fixup;  // image index of the two bytes to patch; no_fixup when free
    std::int32_t next = no_fixup;
};

class SymbolTable {
  public:
    // Every key the dialect can form: 4 sigils x 58 second characters, the modules, the line end.
    static constexpr std::size_t capacity = 4 * 58 + target::module_count + 1;
    // Every pending reference takes at least three image bytes (opcode and address).
    static constexpr std::size_t fixup_capacity = CodeImage::capacity / 3 + 1;

    SymbolTable();

    // The entry of key, or nullptr when the key has not been seen.
    const SymbolEntry* find_symbol(SymbolKey key) const;
    // duplicate_label when key already has an address; too_many_symbols when the table is full.
    int define_symbol(SymbolKey key, std::uint16_t address, CodeImage& image);
    // The two address bytes of a reference at the image cursor, known or left for a fixup.
    int emit_symbol_ref(SymbolKey key, CodeImage& image);
    // Forgets the address and pending references of key (the line end, once per line).
    void reset_symbol(SymbolKey key);

    // Used entries in the order their keys were first seen.
    std::span<const SymbolEntry> entries() const { return {entries_.data(), used_}; }
    std::size_t pending_fixups() const { return pending_; }

  private:
    SymbolEntry* claim(SymbolKey key);
    std::int32_t slot_of(SymbolKey key) const;
    int take_fixup(SymbolEntry& entry, std::size_t where);
    // Hands each pending place of the entry to visit, in reference order, and gives its nodes
    // back to the pool; the entry is left without fixups.
    template <typename Visit>
    void release_fixups(SymbolEntry& entry, Visit visit) {
        std::int32_t node = entry.fixups;
        while (node != no_fixup) {
            FixupNode& fixup = pool_[static_cast<std::size_t>(node)];
            visit(static_cast<std::size_t>(fixup.where));
            const std::int32_t next = fixup.next;
            fixup.where = no_fixup;
            fixup.next = free_head_;
            free_head_ = node;
            --pending_;
            node = next;
        }
        entry.fixups = no_fixup;
        entry.last_fixup = no_fixup;
    }

    std::array<SymbolEntry, capacity> entries_{};
    std::size_t used_ = 0;
    // Slot by key: sigils '#'..'&' and 0xFF as the row, the second byte as the column.
    std::array<std::int16_t, 5 * 256> slots_;
    std::vector<FixupNode> pool_;  // freed nodes are chained through next from free_head_
    std::int32_t free_head_ = no_fixup;
    std::size_t pending_ = 0;
};

}  // namespace tobz
