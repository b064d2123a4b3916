// SPDX-License-Identifier: GPL-2.0-or-later
// Line by line through a text file read whole: HEX files, key scripts and listings alike.
#pragma once

#include <string_view>

namespace tobz::fileio {

// Takes the next line off text, without its LF or CR LF; false once text is used up.
inline bool next_line(std::string_view& text, std::string_view& line) {
    if (text.empty()) return false;
    const std::size_t nl = text.find('\n');
    line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
}

}  // namespace tobz::fileio
