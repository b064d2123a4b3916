// SPDX-License-Identifier: GPL-2.0-or-later
#include "codegen/module_linker.h"

#include "codegen/compilation.h"
#include "codegen/listing_names.h"
#include "scanner/compile_error.h"

namespace tobz {

namespace {

// An id past the end of the table and a row without bytes both give an empty span instead of an
// error.
std::span<const std::uint8_t> module_bytes(const RuntimeImage& runtime, RoutineId id) {
    if (id >= runtime.modules.size()) return {};
    const runtime::ModuleBlock& block = runtime.modules[id];
    if (block.bytes == nullptr) return {};
    return {block.bytes, block.length};
}

// The order matters: room is checked first because defining the symbol already patches earlier
// calls in the image, and the address is taken before the bytes go in because it must be that of
// the module's first byte.
int append_module(Compilation& compilation, SymbolKey key) {
    const std::span<const std::uint8_t> bytes = module_bytes(compilation.runtime, key.second);
    if (!compilation.image.fits(bytes.size())) return program_too_large;
    const int result = compilation.symbols.define_symbol(key, compilation.image.current_address(),
                                                         compilation.image);
    if (result < 0) return result;
    compilation.image.append(bytes);
    compilation.listing.write(routine_name(key.second), ":\n");
    compilation.listing.write_db_block(bytes);
    return 0;
}

int append_modules(Compilation& compilation) {
    // Defining a symbol never adds an entry, so the span stays valid while modules are appended.
    for (const SymbolEntry& entry : compilation.symbols.entries()) {
        if (!is_module_key(entry.key)) continue;
        if (int result = append_module(compilation, entry.key); result < 0) return result;
    }
    return 0;
}

int list_symbols(Compilation& compilation, LinkFailure& failure) {
    Listing& listing = compilation.listing;
    for (const SymbolEntry& entry : compilation.symbols.entries()) {
        // The line end is not a module key, so without this test it would be listed as a user
        // label, or reported as unknown when its address is 0.
        if (entry.key == line_end_key) continue;
        if (is_module_key(entry.key)) {
            listing.write("; ", routine_name(entry.key.second), "\t0x", Hex4(entry.address), "\n");
            continue;
        }
        // An entry at address 0 was created by a reference and never defined. The listing stops
        // here, with the symbols before it already written.
        if (entry.address == 0) {
            failure.label = entry.key;
            return unknown_label;
        }
        listing.write("; ", static_cast<char>(entry.key.first), static_cast<char>(entry.key.second),
                      "\t0x", Hex4(entry.address), "\n");
    }
    return 0;
}

}  // namespace

// Modules come first so that their entries have addresses by the time the symbols are listed.
int link_modules_and_list_symbols(Compilation& compilation, LinkFailure& failure) {
    compilation.listing.write("; Modules\n");
    if (int result = append_modules(compilation); result < 0) return result;
    compilation.listing.write("; Symbols\n");
    return list_symbols(compilation, failure);
}

}  // namespace tobz
