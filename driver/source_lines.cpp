// SPDX-License-Identifier: GPL-2.0-or-later
#include "driver/source_lines.h"

#include <algorithm>

namespace tobz {

// Cuts the source into views, one line at a time, measures a line without its end and copies it
// into the fixed buffer. The views point into the caller's text, which must outlive them.
bool SourceLines::next(std::string_view& line) {
    if (rest_.empty()) return false;
    const std::size_t newline = rest_.find('\n');
    const std::size_t length = newline == std::string_view::npos ? rest_.size() : newline + 1;
    line = rest_.substr(0, length);
    rest_.remove_prefix(length);
    return true;
}

std::string_view without_newline(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    return line;
}

// A carriage return before the newline belongs to the line end, not to the line.
std::size_t line_length(std::string_view line) {
    // A CR counts as line end only before an LF: "AB\r\n" has length 2, "AB\r" has 3.
    const bool has_newline = !line.empty() && line.back() == '\n';
    std::string_view text = without_newline(line);
    if (has_newline && !text.empty() && text.back() == '\r') text.remove_suffix(1);
    return text.size();
}

std::string_view up_to_nul(std::string_view line) {
    const std::size_t nul = line.find('\0');
    return nul == std::string_view::npos ? line : line.substr(0, nul);
}

void LineBuffer::load(std::string_view line) {
    // The array has 258 places and the NUL takes one, so at most 257 are copied: 255 and CR LF.
    const std::size_t length = std::min(line.size(), chars_.size() - 1);
    std::copy_n(line.data(), length, chars_.data());
    chars_[length] = '\0';
}

}  // namespace tobz
