// SPDX-License-Identifier: GPL-2.0-or-later
// A runtime that stands in for the real one, and a way to compile a piece of a line and see what
// it produced: the image bytes after the CommonModule and the listing lines after its data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codegen/compilation.h"
#include "codegen/runtime_image.h"

namespace tobz::testing_support {

// CommonModule of 1425 recognisable bytes; module n is n repeated for its real length.
RuntimeImage fake_runtime();

struct Snippet {
    int result = 0;
    std::vector<std::uint8_t> bytes;  // from 0x0691 up to the cursor
    std::vector<std::string> lines;   // listing lines, without leading tab and newline
    std::size_t column = 0;           // where the cursor stopped, 0 for the first character
};

enum class Unit { expression, statements };

// Compiles text as line number `line` of a program with the fake runtime.
Snippet compile_snippet(std::string_view text, Unit unit = Unit::statements, int line = 1);

// A Compilation that has its CommonModule in place, as the driver leaves it before line 1.
class PreparedCompilation {
  public:
    PreparedCompilation();
    Compilation& get() { return compilation_; }
    std::vector<std::uint8_t> user_bytes() const;
    std::vector<std::string> new_lines() const;

  private:
    Compilation compilation_;
    std::size_t listing_start_ = 0;
};

std::vector<std::string> split_lines(std::string_view text);
std::string hex_bytes(const std::vector<std::uint8_t>& bytes);

}  // namespace tobz::testing_support
