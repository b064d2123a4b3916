// SPDX-License-Identifier: GPL-2.0-or-later
// The Z80 runtime a compilation places into its image: the CommonModule at 0x0100 and the
// RuntimeModules it appends on demand. A view, so tests can compile against a fake runtime.
#pragma once

#include <cstdint>
#include <span>

#include "runtime/runtime_tables.h"

namespace tobz {

struct RuntimeImage {
    std::span<const std::uint8_t> common;           // copied to image index 0
    std::span<const runtime::ModuleBlock> modules;  // indexed by RoutineId; row 0 empty
};

// The runtime built from runtime/common.s and runtime/modules/*.s.
RuntimeImage embedded_runtime();

}  // namespace tobz
