// SPDX-License-Identifier: GPL-2.0-or-later
#include "codegen/code_image.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tobz {

// Supplies two ways to refuse a write: broken() names the fault and ends the process, while
// append() returns false with bytes and cursor untouched.
void CodeImage::broken(const char* what) {
    std::fprintf(stderr, "tobz: internal error: %s\n", what);
    std::abort();
}

bool CodeImage::append(std::span<const std::uint8_t> block) {
    if (!fits(block.size())) return false;
    std::copy(block.begin(), block.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(cursor_));
    cursor_ += block.size();
    return true;
}

}  // namespace tobz
