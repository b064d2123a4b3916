// SPDX-License-Identifier: GPL-2.0-or-later
// The reader's framing and the document's positions, where a fault would be hard to see through
// a client: messages split anywhere, a body over the limit skipped as it streams in, bad headers;
// byte columns to UTF-16 units with characters of every length and bytes that are no UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/document.h"
#include "lsp/message_reader.h"

namespace tobz::lsp {
namespace {

std::vector<ReadEvent> read_in_pieces(const std::string& bytes, std::size_t piece) {
    MessageReader reader;
    std::vector<ReadEvent> events;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        reader.feed(std::string_view(bytes).substr(at, piece));
        while (auto event = reader.next()) events.push_back(*event);
    }
    return events;
}

TEST(MessageReader, ReadsMessagesHoweverTheBytesArrive) {
    const std::string bytes =
        "Content-Length: 2\r\n\r\n{}content-length:  3 \r\nContent-Type: x\r\n\r\n[1]";
    for (std::size_t piece : {1u, 2u, 7u, 1000u}) {
        const auto events = read_in_pieces(bytes, piece);
        ASSERT_EQ(events.size(), 2u) << piece;
        EXPECT_EQ(events[0].body, "{}");
        EXPECT_EQ(events[1].body, "[1]");
    }
}

TEST(MessageReader, SkipsABodyOverTheLimitAndGoesOn) {
    const std::size_t size = max_body_bytes + 1;
    const std::string bytes = "Content-Length: " + std::to_string(size) + "\r\n\r\n" +
                              std::string(size, 'x') + "Content-Length: 2\r\n\r\n{}";
    const auto events = read_in_pieces(bytes, 4096);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, ReadEvent::Kind::too_large);
    EXPECT_EQ(events[0].declared, size);
    EXPECT_EQ(events[1].body, "{}");
}

TEST(MessageReader, ReportsBadHeaders) {
    for (const std::string bytes :
         {"Content-Length: -1\r\n\r\n", "Content-Length: 99999999999999999999\r\n\r\n",
          "no colon\r\n\r\n", "Content-Type: x\r\n\r\n"}) {
        const auto events = read_in_pieces(bytes, 3);
        ASSERT_EQ(events.size(), 1u) << bytes;
        EXPECT_EQ(events[0].kind, ReadEvent::Kind::bad_header) << bytes;
    }
    const auto endless = read_in_pieces(std::string(max_header_bytes + 10, 'h'), 100);
    ASSERT_EQ(endless.size(), 1u);
    EXPECT_EQ(endless[0].kind, ReadEvent::Kind::bad_header);
}

TEST(Document, CountsUtf16UnitsFromByteColumns) {
    // A (1 byte), e acute (2), the euro sign (3), a face outside the BMP (4 bytes, 2 units),
    // a stray continuation byte (1 unit), then B.
    const Document doc(
        "X\r\nA\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x80"
        "B\nlast");
    EXPECT_EQ(doc.line_count(), 3);
    EXPECT_EQ(doc.line(0), "X");
    const int byte_offsets[] = {0, 1, 3, 6, 10, 11, 12};
    const int units[] = {0, 1, 2, 3, 5, 6, 7};
    for (std::size_t i = 0; i < std::size(units); ++i) {
        EXPECT_EQ(doc.utf16_of(1, byte_offsets[i]), units[i]) << i;
        EXPECT_EQ(doc.byte_of(1, units[i]), byte_offsets[i]) << i;
    }
    EXPECT_EQ(doc.byte_of(1, 4), 10);  // inside the surrogate pair: after the whole character
    EXPECT_EQ(doc.byte_of(1, 99), 12);
    EXPECT_EQ(doc.offset_of(2, 2), doc.text().size() - 2);
    EXPECT_EQ(doc.offset_of(7, 0), doc.text().size());
}

}  // namespace
}  // namespace tobz::lsp
