// SPDX-License-Identifier: GPL-2.0-or-later
// The Z80 runtime as the compiler embeds it. The definitions are generated at build time from
// runtime/common.s and runtime/modules/*.s by sdasz80/sdldz80; nothing here is copied by hand.
#pragma once

#include <cstdint>

#include "runtime/target_map.h"

namespace tobz::runtime {

// Number of RuntimeModules; a RoutineId 1..module_count names one.
inline constexpr int module_count = 40;

struct ModuleBlock {
    const std::uint8_t* bytes;  // position-independent Z80 code
    std::uint16_t length;
};

// The 1425 bytes of target 0x0100-0x0690.
extern const std::uint8_t common_module[target::common_module_size];

// Indexed by RoutineId 0..40; row 0 is empty.
extern const ModuleBlock module_table[module_count + 1];

}  // namespace tobz::runtime
