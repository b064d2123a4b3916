// SPDX-License-Identifier: GPL-2.0-or-later
// The checks that stand between the Z80 sources and the tables the compiler embeds. Each takes
// what the linker produced and returns the problems found, one message per problem, already
// prefixed with the file they concern. An empty list means the input may be embedded.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "runtime/tools/memory_image.h"
#include "runtime/tools/symbol_file.h"
#include "target/memory_map.h"

namespace tobz::runtime_gen {

using Problems = std::vector<std::string>;

// The CommonModule linked alone with its area at target::load_address: exactly the block
// 0x0100-0x0690, every binding label global and at its address, the model-query bytes in place.
Problems check_common(const std::string& file, const MemoryImage& image, const SymbolMap& symbols,
                      std::span<const target::BindingAddress> bindings);

struct ModuleLink {
    std::uint32_t base;
    const MemoryImage* image;  // the module linked together with the CommonModule
    const SymbolMap* symbols;  // of that link, with the l__AREA length of each area
};

struct ModuleResult {
    std::vector<std::uint8_t> bytes;  // as linked at the first base
    Problems problems;
};

// A module linked at two bases: all its bytes in area _MODULE, one contiguous block at each base,
// nothing else besides the CommonModule, the expected length, and the same bytes at both bases.
// common is the CommonModule's own link: what it wrote is not the module's.
ModuleResult check_module(const std::string& file, std::uint16_t expected_length,
                          const MemoryImage& common, const ModuleLink& first,
                          const ModuleLink& second);

}  // namespace tobz::runtime_gen
