// SPDX-License-Identifier: GPL-2.0-or-later
// Display pictures in the text-art form (Machine::screen_art, the .screen files) compared row by
// row, CR LF line ends and trailing newlines aside.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tobz::sim::state {

std::vector<std::string> picture_rows(std::string_view art);
// The index of the first row that differs (a missing row differs), or nothing when they are equal.
std::optional<std::size_t> first_different_row(const std::vector<std::string>& expected,
                                               const std::vector<std::string>& found);

}  // namespace tobz::sim::state
