// SPDX-License-Identifier: GPL-2.0-or-later
// The assembly listing as it grows, in image order, written through a buffer of fixed size.
// Streamed to a file, the buffer is flushed when full and at the end, so memory stays bounded
// whatever the program's size and the file of a failed compilation still holds everything up to the
// failing construct. Kept in memory, full buffers are set aside and joined once at the end, rather
// than one string that is copied each time it grows. Both ways the text is made by the same calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output/text_pieces.h"

namespace tobz {

class OutputFile;

class Listing {
  public:
    // In memory: text() is the whole listing.
    Listing() { buffer_.reserve(buffer_capacity); }
    // Streamed into file, which must stay open while the listing is written.
    explicit Listing(OutputFile& file) : file_(&file) { buffer_.reserve(buffer_capacity); }

    // The pieces one after the other: text, characters, Decimal, Hex2, Hex4.
    template <typename... Pieces>
    void write(const Pieces&... pieces) {
        (put(piece_text(pieces)), ...);
    }
    // Data lines of up to 8 bytes ("\t.db 0x01,0x02"), then one empty line.
    void write_db_block(std::span<const std::uint8_t> bytes);
    // Hands the buffered text to the file; nothing to do in memory.
    void flush();

    // In memory the whole listing; streamed, only what has not been flushed yet.
    std::string text() const;
    std::string take();

  private:
    void put(std::string_view text) {
        if (buffer_.size() + text.size() > buffer_capacity) pass_on();
        buffer_.append(text);
    }
    // The buffer is full: to the file, or set aside.
    void pass_on();

    static constexpr std::size_t buffer_capacity = 64 * 1024;
    std::string buffer_;
    std::vector<std::string> full_buffers_;  // in memory: the text before buffer_
    OutputFile* file_ = nullptr;
};

// The fixed parts of the file around the compiled lines.
void write_listing_header(Listing& listing);
void write_size_line(Listing& listing, std::size_t image_bytes);

}  // namespace tobz
