// SPDX-License-Identifier: GPL-2.0-or-later
// Everything one compilation changes, owned in one place and passed by reference.
#pragma once

#include <cstdint>

#include "codegen/code_image.h"
#include "codegen/runtime_image.h"
#include "codegen/symbol_table.h"
#include "output/listing.h"

namespace tobz {

struct Compilation {
    explicit Compilation(const RuntimeImage& runtime_image) : runtime(runtime_image) {}
    // The listing streamed into listing_file as it grows.
    Compilation(const RuntimeImage& runtime_image, OutputFile& listing_file)
        : runtime(runtime_image), listing(listing_file) {}

    RuntimeImage runtime;
    CodeImage image;
    SymbolTable symbols;
    Listing listing;
    int line_number = 0;         // physical lines compiled so far; names line%d_top/line%d_last
    std::uint16_t line_top = 0;  // where the current line's code begins; the target of "^"
};

}  // namespace tobz
