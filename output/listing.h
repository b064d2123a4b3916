// The assembly listing as it grows: text kept in one buffer, in image order, so that writing it
// costs one file write and a failed compilation still has everything up to the failing construct.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "output/text_pieces.h"

namespace tobz {

class Listing {
public:
    Listing() { text_.reserve(initial_capacity); }

    // The pieces one after the other: text, characters, Decimal, Hex2, Hex4.
    template <typename... Pieces>
    void write(const Pieces&... pieces) {
        (text_.append(piece_text(pieces)), ...);
    }
    // Data lines of up to 8 bytes ("\t.db 0x01,0x02"), then one empty line.
    void write_db_block(std::span<const std::uint8_t> bytes);

    const std::string& text() const { return text_; }
    std::string take() { return std::move(text_); }

private:
    static constexpr std::size_t initial_capacity = 64 * 1024;
    std::string text_;
};

// The fixed parts of the file around the compiled lines.
void write_listing_header(Listing& listing);
void write_size_line(Listing& listing, std::size_t image_bytes);

}  // namespace tobz
