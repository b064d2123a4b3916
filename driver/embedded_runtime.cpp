// SPDX-License-Identifier: GPL-2.0-or-later
#include "codegen/runtime_image.h"

namespace tobz {

// Hands the common module's bytes and the module table to the caller as spans.
RuntimeImage embedded_runtime() {
    return {std::span<const std::uint8_t>(runtime::common_module),
            std::span<const runtime::ModuleBlock>(runtime::module_table)};
}

}  // namespace tobz
