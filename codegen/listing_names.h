// SPDX-License-Identifier: GPL-2.0-or-later
// The names that code carries in the listing: variables, labels and routines.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "scanner/source_cursor.h"

namespace tobz {

// A generated name, held by value so that two of them can be alive at once.
class ShortName {
  public:
    ShortName() = default;
    void append(std::string_view text);
    void append(char ch);
    const char* c_str() const { return text_.data(); }
    std::string_view view() const { return {text_.data(), length_}; }

  private:
    std::array<char, 16> text_{};
    std::uint8_t length_ = 0;
};

std::uint16_t variable_address(char ch);
ShortName variable_name(char ch);
ShortName label_name(std::uint8_t sigil, std::uint8_t second);
const char* routine_name(RoutineId id);

}  // namespace tobz
