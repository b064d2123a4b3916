// SPDX-License-Identifier: GPL-2.0-or-later
// The Z80 runtime as the compiler embeds it. The definitions are generated at build time from
// runtime/common.s and runtime/modules/*.s by sdasz80/sdldz80; nothing here is copied by hand.
#pragma once

#include <cstdint>

#include "target/memory_map.h"
#include "target/modules.h"

namespace tobz::runtime {

// A RoutineId 1..module_count names a RuntimeModule.
inline constexpr int module_count = target::module_count;

struct ModuleBlock {
    const std::uint8_t* bytes;  // position-independent Z80 code
    std::uint16_t length;
};

// The CommonModule: target::common_module_size bytes from target::load_address.
extern const std::uint8_t common_module[target::common_module_size];

// Indexed by RoutineId 0..module_count; row 0 is empty.
extern const ModuleBlock module_table[module_count + 1];

}  // namespace tobz::runtime
