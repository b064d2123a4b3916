// SPDX-License-Identifier: GPL-2.0-or-later
#include "lsp/document.h"

#include <algorithm>

namespace tobz::lsp {

namespace {

// The length of the UTF-8 sequence at text[i] and its UTF-16 units; 1 and 1 for a stray byte.
std::pair<std::size_t, int> sequence_at(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The high bits of the first byte give the length: 0xE2 shifted right by 4 is 14, so three
    // bytes. A continuation byte such as 0x80 fits no case and gets 0.
    std::size_t length = lead < 0x80       ? 1
                         : lead >> 5 == 6  ? 2
                         : lead >> 4 == 14 ? 3
                         : lead >> 3 == 30 ? 4
                                           : 0;
    // A sequence cut off by the end of the line counts as a stray byte. The length returned is at
    // least 1, so the loops that step by it always move on.
    if (length <= 1 || i + length > text.size()) return {1, 1};
    for (std::size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return {1, 1};
    }
    // A four-byte sequence encodes a character above U+FFFF, which UTF-16 writes as a surrogate
    // pair.
    return {length, length == 4 ? 2 : 1};
}

}  // namespace

// Members are initialised in the order of their declaration, so text_ is filled before facts_ is
// read from it. Declaring facts_ before text_ would break this.
Document::Document(std::string text, long long version)
    : text_(std::move(text)), version_(version), facts_(lint::read_source_facts(text_)) {
    // Even an empty text has one line. "A\nB" gives the starts 0 and 2, and a newline at the very
    // end adds an empty last line.
    starts_.push_back(0);
    for (std::size_t i = 0; i < text_.size(); ++i) {
        if (text_[i] == '\n') starts_.push_back(i + 1);
    }
}

std::string_view Document::line(int index) const {
    if (index < 0 || index >= line_count()) return {};
    const std::size_t start = starts_[static_cast<std::size_t>(index)];
    const std::size_t end =
        index + 1 < line_count() ? starts_[static_cast<std::size_t>(index) + 1] - 1 : text_.size();
    std::string_view result(text_.data() + start, end - start);
    if (!result.empty() && result.back() == '\r') result.remove_suffix(1);
    return result;
}

// An offset inside a sequence counts the whole character: offset 1 in a two-byte character gives 1
// unit.
int Document::utf16_of(int line_index, int byte_offset) const {
    const std::string_view text = line(line_index);
    const std::size_t limit =
        std::min(text.size(), static_cast<std::size_t>(std::max(byte_offset, 0)));
    int units = 0;
    for (std::size_t i = 0; i < limit;) {
        const auto [length, count] = sequence_at(text, i);
        i += length;
        units += count;
    }
    return units;
}

// The reverse walk stops at the end of the line, so a position beyond it gives the line's length.
// A position between the halves of a surrogate pair moves past the whole character.
int Document::byte_of(int line_index, int utf16) const {
    const std::string_view text = line(line_index);
    int units = 0;
    std::size_t i = 0;
    while (i < text.size() && units < utf16) {
        const auto [length, count] = sequence_at(text, i);
        i += length;
        units += count;
    }
    return static_cast<int>(i);
}

// A character past the end of its line stays on that line, before its line end.
std::size_t Document::offset_of(int line_index, int utf16) const {
    if (line_index < 0) return 0;
    if (line_index >= line_count()) return text_.size();
    return starts_[static_cast<std::size_t>(line_index)] +
           static_cast<std::size_t>(byte_of(line_index, utf16));
}

}  // namespace tobz::lsp
