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

    RuntimeImage runtime;
    CodeImage image;
    SymbolTable symbols;
    Listing listing;
    int line_number = 0;         // physical lines compiled so far; names line%d_top/line%d_last
    std::uint16_t line_top = 0;  // where the current line's code begins; the target of "^"
};

}  // namespace tobz
