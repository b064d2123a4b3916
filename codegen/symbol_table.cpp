// SPDX-License-Identifier: GPL-2.0-or-later
#include "codegen/symbol_table.h"

#include "scanner/compile_error.h"

namespace tobz {

namespace {

// Follows rows 0 to 3, which belong to the four sigils.
constexpr std::int32_t module_row = 4;

// For example '%' is two past '#' and gives row 2. The line end shares the module row, in column
// 255. A first byte outside these gives -1.
std::int32_t key_row(SymbolKey key) {
    if (key.first == 0xFF) return module_row;
    if (key.first >= '#' && key.first <= '&') return key.first - '#';
    return -1;
}

}  // namespace

// The pool's memory is reserved, not filled: nodes are made as the first references need them,
// so a small program touches only the pages it uses.
SymbolTable::SymbolTable() {
    // Slot 0 is a real entry, so an unused key needs -1.
    slots_.fill(-1);
    pool_.reserve(fixup_capacity);
}

// Each row has 256 columns: '%' with 'A' (65) is at 2 * 256 + 65 = 577.
std::int32_t SymbolTable::slot_of(SymbolKey key) const {
    const std::int32_t row = key_row(key);
    if (row < 0) return -1;
    return slots_[static_cast<std::size_t>(row * 256 + key.second)];
}

const SymbolEntry* SymbolTable::find_symbol(SymbolKey key) const {
    const std::int32_t slot = slot_of(key);
    return slot < 0 ? nullptr : &entries_[static_cast<std::size_t>(slot)];
}

// Returns the existing entry or takes the next unused one; null means a key without a row or a
// full table. Entries are never removed or moved, which keeps first-seen order.
SymbolEntry* SymbolTable::claim(SymbolKey key) {
    const std::int32_t slot = slot_of(key);
    if (slot >= 0) return &entries_[static_cast<std::size_t>(slot)];
    const std::int32_t row = key_row(key);
    if (row < 0 || used_ == capacity) return nullptr;
    SymbolEntry& entry = entries_[used_];
    entry.key = key;
    slots_[static_cast<std::size_t>(row * 256 + key.second)] = static_cast<std::int16_t>(used_);
    ++used_;
    return &entry;
}

int SymbolTable::define_symbol(SymbolKey key, std::uint16_t address, CodeImage& image) {
    SymbolEntry* entry = claim(key);
    if (entry == nullptr) return too_many_symbols;
    if (entry->address != 0) return duplicate_label;
    entry->address = address;
    release_fixups(*entry, [&](std::size_t where) { image.patch_word(where, address); });
    return 0;
}

// Reuses a freed node before the pool grows, and links it at the tail of the entry's list.
int SymbolTable::take_fixup(SymbolEntry& entry, std::size_t where) {
    std::int32_t node = free_head_;
    if (node == no_fixup) {
        // The limit equals the reserved size, so adding a node never moves the pool.
        if (pool_.size() == fixup_capacity) return too_many_symbols;
        node = static_cast<std::int32_t>(pool_.size());
        pool_.emplace_back();
    } else {
        free_head_ = pool_[static_cast<std::size_t>(node)].next;
    }
    FixupNode& fixup = pool_[static_cast<std::size_t>(node)];
    fixup.where = static_cast<std::int32_t>(where);
    fixup.next = no_fixup;
    if (entry.last_fixup == no_fixup) {
        entry.fixups = node;
    } else {
        pool_[static_cast<std::size_t>(entry.last_fixup)].next = node;
    }
    entry.last_fixup = node;
    ++pending_;
    return 0;
}

int SymbolTable::emit_symbol_ref(SymbolKey key, CodeImage& image) {
    // Checked before the key is claimed, so a reference that does not fit leaves no entry behind.
    if (!image.fits(2)) return program_too_large;
    SymbolEntry* entry = claim(key);
    if (entry == nullptr) return too_many_symbols;
    if (entry->address != 0) {
        image.emit_word(entry->address);
        return 0;
    }
    // The place must be recorded before the word is reserved, as the cursor then still marks its
    // first byte.
    if (int result = take_fixup(*entry, image.cursor()); result < 0) return result;
    image.reserve_word();
    return 0;
}

// Pending places are dropped unpatched, so the key must be defined first if they matter. The entry
// itself stays in the table.
void SymbolTable::reset_symbol(SymbolKey key) {
    const std::int32_t slot = slot_of(key);
    if (slot < 0) return;
    SymbolEntry& entry = entries_[static_cast<std::size_t>(slot)];
    release_fixups(entry, [](std::size_t) {});
    entry.address = 0;
}

}  // namespace tobz
