// SPDX-License-Identifier: GPL-2.0-or-later
// The two output formats on their own: Intel HEX records, listing data blocks and the pieces of
// listing lines.
#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "fileio/intel_hex.h"
#include "output/listing.h"

namespace tobz {
namespace {

// Splits at each newline and drops it. The text must be empty or end in a newline. An empty line
// counts as an entry, but nothing is added after the last newline, so "a\n\n" gives "a" and "".
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The checksum is the two's complement of the byte sum: 0x10 + 0x01 = 0x11, and 0x100 - 0x11 =
// 0xEF.
TEST(HexRecords, SixteenZeroBytesAt0100) {
    const std::vector<std::uint8_t> zeros(16, 0);
    EXPECT_EQ(fileio::format_hex_records(zeros, 0x0100),
              ":1001000000000000000000000000000000000000EF\n:00000001FF\n");
}

TEST(HexRecords, EmptyImageIsOnlyTheEndRecord) {
    EXPECT_EQ(fileio::format_hex_records({}, 0x0100), ":00000001FF\n");
}

TEST(HexRecords, RecordsAreAlignedToTheStartAndOnlyTheLastIsShort) {
    // 1428 = 89 * 16 + 4: 89 full records, one of four bytes and the end record make 91 lines. The
    // short one starts at 0x0100 + 89 * 16 = 0x0690.
    std::vector<std::uint8_t> bytes(1428);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
    const auto lines = lines_of(fileio::format_hex_records(bytes, 0x0100));
    ASSERT_EQ(lines.size(), 91u);
    for (std::size_t i = 0; i < 89; ++i) {
        char address[5];
        std::snprintf(address, sizeof address, "%04X", static_cast<unsigned>(0x0100 + 16 * i));
        EXPECT_EQ(lines[i].substr(0, 9), std::string(":10") + address + "00") << i;
        // 11 characters surround the data: the colon, two digits of count, four of address, two of
        // type and two of checksum. Each data byte adds two.
        EXPECT_EQ(lines[i].size(), 11u + 32u) << i;
    }
    EXPECT_EQ(lines[89].substr(0, 9), ":04069000");
    EXPECT_EQ(lines[89].size(), 11u + 8u);
    EXPECT_EQ(lines[90], ":00000001FF");
}

// Count, address, type and data add up to 0x28F. Only the low byte 0x8F counts, and 0x100 - 0x8F =
// 0x71.
TEST(HexRecords, ChecksumMakesTheRecordSumZero) {
    const std::vector<std::uint8_t> bytes = {0x3E, 0x05, 0xC9, 0xFF};
    const std::string text = fileio::format_hex_records(bytes, 0x8000);
    EXPECT_EQ(text.substr(0, text.find('\n')), ":048000003E05C9FF71");
}

TEST(DbBlock, EightBytesPerLineThenAnEmptyLine) {
    Listing eight;
    eight.write_db_block(std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 0xAB});
    EXPECT_EQ(eight.text(), "\t.db 0x00,0x01,0x02,0x03,0x04,0x05,0x06,0xab\n\n");
    Listing nine;
    nine.write_db_block(std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 0xFF});
    EXPECT_EQ(nine.text(), "\t.db 0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07\n\t.db 0xff\n\n");
    // The closing empty line is written even when there are no bytes.
    Listing none;
    none.write_db_block({});
    EXPECT_EQ(none.text(), "\n");
}

TEST(DbBlock, CommonModuleTakes179Lines) {
    Listing listing;
    listing.write_db_block(std::vector<std::uint8_t>(1425, 0x5A));
    const auto lines = lines_of(listing.text());
    ASSERT_EQ(lines.size(), 180u);
    EXPECT_EQ(lines[178], "\t.db 0x5a");
    EXPECT_EQ(lines[179], "");
}

// Far more text than one buffer holds, in pieces of every length from 1 to 200 bytes, so that
// pieces end exactly at a buffer's end and also cross it.
TEST(ListingInMemory, HoldsEveryPieceInOrder) {
    Listing listing;
    std::string expected;
    // The letter changes with each piece and the number counts up, so a lost, repeated or swapped
    // piece changes the text.
    for (int i = 0; i < 3000; ++i) {
        const std::string piece(static_cast<std::size_t>(i % 200 + 1),
                                static_cast<char>('a' + i % 26));
        listing.write(piece, Decimal(i), "\n");
        expected += piece + std::to_string(i) + "\n";
    }
    // Keeps the test meaningful if the loop is changed: the pieces must come to more than 256 KiB,
    // and now make about 315,000 bytes.
    ASSERT_GT(expected.size(), 4u * 64 * 1024);
    // text() comes first and must leave the contents in place, since take() has to return all of
    // them again.
    EXPECT_EQ(listing.text(), expected);
    EXPECT_EQ(listing.take(), expected);
}

TEST(ListingPieces, NumbersAsPrintfWouldPrintThem) {
    struct Row {
        // An owned copy: the Decimal and Hex temporaries are gone before the loop below reads the
        // rows, so a kept view could dangle.
        std::string text;
        std::string_view expected;
    };
    // The smallest int is a row of its own because its magnitude, 2147483648, does not fit in an
    // int.
    const Row rows[] = {
        {std::string(Decimal(0).view()), "0"},
        {std::string(Decimal(255).view()), "255"},
        {std::string(Decimal(-42).view()), "-42"},
        {std::string(Decimal(std::numeric_limits<int>::min()).view()), "-2147483648"},
        {std::string(Decimal(std::size_t{1442}).view()), "1442"},
        {std::string(Hex2(0x0A).view()), "0a"},
        {std::string(Hex2(0xFF).view()), "ff"},
        {std::string(Hex4(0x0100).view()), "0100"},
        {std::string(Hex4(0xABCD).view()), "abcd"},
    };
    for (const Row& row : rows) EXPECT_EQ(row.text, row.expected);
}

// The last address is inclusive: 0x0100 + 1442 - 1 = 0x06a1.
TEST(SizeLine, BytesFirstAndLastAddress) {
    Listing listing;
    write_size_line(listing, 1442);
    EXPECT_EQ(listing.text(), "\n; Size=1442 (0x0100-0x06a1)\n");
}

}  // namespace
}  // namespace tobz
