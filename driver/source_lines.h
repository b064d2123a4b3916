// SPDX-License-Identifier: GPL-2.0-or-later
// The source text, line by line, and the fixed line buffer the recognisers work on.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tobz {

// Longer lines are an error: they would not fit one line buffer.
inline constexpr std::size_t max_line_length = 255;

class SourceLines {
  public:
    explicit SourceLines(std::string_view text) : rest_(text) {}
    // The next line with its newline, if it has one; false at the end of the text.
    bool next(std::string_view& line);

  private:
    std::string_view rest_;
};

// The characters of a line without its line end (LF or CR LF).
std::size_t line_length(std::string_view line);
// The line as a C string sees it: up to a NUL byte, if there is one.
std::string_view up_to_nul(std::string_view line);
// The line without its trailing newline.
std::string_view without_newline(std::string_view line);

// One line of at most max_line_length characters, its line end (CR LF at most) and a NUL.
class LineBuffer {
  public:
    // Copies a line of at most max_line_length characters (plus its line end).
    void load(std::string_view line);
    const char* start() const { return chars_.data(); }

  private:
    std::array<char, max_line_length + 3> chars_{};
};

}  // namespace tobz
