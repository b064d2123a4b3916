// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/state/picture.h"

#include "fileio/text_lines.h"

namespace tobz::sim::state {

// Only empty rows at the end are dropped; an empty row above other text stays, and so does a last
// row of spaces.
std::vector<std::string> picture_rows(std::string_view art) {
    std::vector<std::string> rows;
    for (std::string_view row; fileio::next_line(art, row);) rows.emplace_back(row);
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

std::optional<std::size_t> first_different_row(const std::vector<std::string>& expected,
                                               const std::vector<std::string>& found) {
    if (expected == found) return std::nullopt;
    std::size_t row = 0;
    while (row < expected.size() && row < found.size() && expected[row] == found[row]) ++row;
    // This can equal the shorter picture's size: {"A", "B"} against {"A"} gives 1, so a caller
    // checks bounds before indexing either one.
    return row;
}

}  // namespace tobz::sim::state
