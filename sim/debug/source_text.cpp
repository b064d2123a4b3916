// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/debug/source_text.h"

#include "fileio/text_lines.h"
#include "fileio/whole_file.h"

namespace tobz::sim::debug {

// Serves the debugger's lines from the file if it was read, else from the listing's echo: read
// fills lines_, text looks a line up there and falls back, and where builds on text.
bool SourceText::read(const std::string& path) {
    name_ = path;
    std::string text;
    if (!fileio::read_whole_file(path, text)) return false;
    std::string_view rest = text, line;
    while (fileio::next_line(rest, line)) {
        std::string l(line);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines_.push_back(std::move(l));
    }
    return true;
}

std::string SourceText::text(const SourceLine& line) const {
    // A number of 0 wraps to a huge index, so it too fails the bounds test.
    const auto index = static_cast<std::size_t>(line.number - 1);
    return index < lines_.size() ? lines_[index] : line.text;
}

int SourceText::line_numbered(int basic) const {
    const std::string prefix = std::to_string(basic);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::string_view l = lines_[i];
        const std::size_t start = l.find_first_not_of(" \t");
        if (start == std::string_view::npos || l.compare(start, prefix.size(), prefix) != 0)
            continue;
        const std::size_t after = start + prefix.size();
        // A digit after the prefix means a longer number: 10 must not match "100 PRINT".
        if (after == l.size() || l[after] == ' ' || l[after] == '\t')
            return static_cast<int>(i + 1);
    }
    return 0;
}

std::string SourceText::where(const SourceLine* line) const {
    if (!line) return name_ + ": (outside the program's lines)";
    return name_ + ":" + std::to_string(line->number) + ": " + text(*line);
}

}  // namespace tobz::sim::debug
