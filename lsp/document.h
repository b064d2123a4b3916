// SPDX-License-Identifier: GPL-2.0-or-later
// An open source text: its lines as the compiler counts them, the second reading of it, and the
// conversion between the compiler's byte columns and the protocol's UTF-16 positions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lint/source_facts.h"

namespace tobz::lsp {

class Document {
  public:
    explicit Document(std::string text, long long version = 0);

    const std::string& text() const { return text_; }
    long long version() const { return version_; }
    const lint::SourceFacts& facts() const { return facts_; }
    int line_count() const { return static_cast<int>(starts_.size()); }
    // Line `index` (from 0) without its line end (LF, or CR LF).
    std::string_view line(int index) const;
    // The UTF-16 position of a byte offset on a line, and the byte offset of a UTF-16 position.
    // Bytes that are no valid UTF-8 count one unit each, as editors show them.
    int utf16_of(int line_index, int byte_offset) const;
    int byte_of(int line_index, int utf16) const;
    // The byte offset in the whole text of a protocol position (clamped into the text).
    std::size_t offset_of(int line_index, int utf16) const;

  private:
    std::string text_;
    long long version_;
    std::vector<std::size_t> starts_;
    lint::SourceFacts facts_;
};

}  // namespace tobz::lsp
