// SPDX-License-Identifier: GPL-2.0-or-later
// The inline blocks behind a call: count byte, data bytes, listing lines, cursor and failures.
#include "codegen/inline_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/codegen/test_support.h"

namespace tobz {
namespace {

using testing_support::hex_bytes;
using testing_support::PreparedCompilation;

// One table row, shared by the string and the hex suite. On success the result is the number of
// data bytes, while the count byte in front of them holds one less: two characters give result 2
// and count 01.
struct BlockCase {
    const char* text;  // from the first character the encoder sees
    int result;
    const char* bytes;
    std::vector<std::string> lines;
    // Zero-based offset from text where the cursor stops. A closing quote is consumed, so AB with
    // its quote ends at 3; a line end is not.
    std::size_t column;
};

struct Encoded {
    int result;
    std::string bytes;
    std::vector<std::string> lines;
    std::size_t column;
};

// Runs one encoder on a fresh compilation, so no row sees the bytes or lines of another. The
// encoder must take the cursor by reference, because the column is the distance it moved from the
// start of line; the subtraction is done here while that buffer is still alive.
template <typename Encoder>
Encoded encode(const char* text, Encoder encoder) {
    PreparedCompilation prepared;
    const std::string line(text);
    SourceCursor cursor = line.c_str();
    const int result = encoder(prepared.get(), cursor);
    return {result, hex_bytes(prepared.user_bytes()), prepared.new_lines(),
            static_cast<std::size_t>(cursor - line.c_str())};
}

class StringLiteral : public testing::TestWithParam<BlockCase> {};

TEST_P(StringLiteral, CountByteThenCharactersOrControlCodes) {
    const BlockCase& row = GetParam();
    const Encoded encoded = encode(row.text, emit_string_literal);
    EXPECT_EQ(encoded.result, row.result);
    EXPECT_EQ(encoded.bytes, row.bytes);
    EXPECT_EQ(encoded.lines, row.lines);
    EXPECT_EQ(encoded.column, row.column);
}

// A closing brace is not data: it switches between plain characters and control codes. In the
// second row A becomes 01, B after the second brace is plain 42 again, the count is 2 - 1 = 1, and
// column 5 lies past both braces and the quote. A string without data fails with -3, emits nothing
// and leaves the cursor at 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringLiteral,
    testing::Values(
        BlockCase{"AB\"", 2, "01 41 42", {".db 1", ".db 0x41 ; A", ".db 0x42 ; B"}, 3},
        BlockCase{"}A}B\"", 2, "01 01 42", {".db 1", ".db 1", ".db 0x42 ; B"}, 5},
        BlockCase{"}HELLO}\"",
                  5,
                  "04 08 05 0C 0C 0F",
                  {".db 4", ".db 8", ".db 5", ".db 12", ".db 12", ".db 15"},
                  8},
        // Unterminated: runs to the line end and stays there.
        BlockCase{"ABC\n",
                  3,
                  "02 41 42 43",
                  {".db 2", ".db 0x41 ; A", ".db 0x42 ; B", ".db 0x43 ; C"},
                  3},
        BlockCase{"A\"", 1, "00 41", {".db 0", ".db 0x41 ; A"}, 2},
        // Control codes: blank, digit, "?", "@", "_", lower case, tab.
        BlockCase{"} 0?@_a\t\"",
                  7,
                  "06 00 10 1F 00 1F 21 E9",
                  {".db 6", ".db 0", ".db 16", ".db 31", ".db 0", ".db 31", ".db 33", ".db 233"},
                  9},
        BlockCase{" x\" rest", 2, "01 20 78", {".db 1", ".db 0x20 ;  ", ".db 0x78 ; x"}, 3},
        BlockCase{"\"", -3, "", {}, 0}, BlockCase{"}}\"", -3, "", {}, 0},
        BlockCase{"\n", -3, "", {}, 0}, BlockCase{"", -3, "", {}, 0}));

class HexBlock : public testing::TestWithParam<BlockCase> {};

TEST_P(HexBlock, CountByteThenPairsOfDigits) {
    const BlockCase& row = GetParam();
    const Encoded encoded = encode(row.text, emit_hex_block);
    EXPECT_EQ(encoded.result, row.result);
    EXPECT_EQ(encoded.bytes, row.bytes);
    EXPECT_EQ(encoded.lines, row.lines);
    EXPECT_EQ(encoded.column, row.column);
}

// A blank ends the block without an error, so the fourth row stops at column 4 with two bytes. If
// not even one pair can be read, the result is -2 with no output and column 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, HexBlock,
    testing::Values(
        BlockCase{"0102", 2, "01 01 02", {".db 1", ".db 0x01", ".db 0x02"}, 4},
        BlockCase{"ff", 1, "00 FF", {".db 0", ".db 0xff"}, 2},
        BlockCase{"FF00FF", 3, "02 FF 00 FF", {".db 2", ".db 0xff", ".db 0x00", ".db 0xff"}, 6},
        BlockCase{"0102 03", 2, "01 01 02", {".db 1", ".db 0x01", ".db 0x02"}, 4},
        BlockCase{"", -2, "", {}, 0}, BlockCase{"1", -2, "", {}, 0}, BlockCase{"G1", -2, "", {}, 0},
        // The count byte and the complete pair are out before the odd digit fails.
        BlockCase{"123", -2, "00 12", {".db 0", ".db 0x12"}, 3}));

// Characters below the at sign lose 0x20, the others 0x40: '0' is 0x30 - 0x20 = 0x10 and 'z' is
// 0x7A - 0x40 = 0x3A. The result wraps to a byte, so tab gives 0x09 - 0x20 = -0x17, which is 0xE9.
TEST(ControlCode, BelowAndFromTheAtSign) {
    EXPECT_EQ(control_code(' '), 0x00);
    EXPECT_EQ(control_code('0'), 0x10);
    EXPECT_EQ(control_code('?'), 0x1F);
    EXPECT_EQ(control_code('@'), 0x00);
    EXPECT_EQ(control_code('A'), 0x01);
    EXPECT_EQ(control_code('Z'), 0x1A);
    EXPECT_EQ(control_code('['), 0x1B);
    EXPECT_EQ(control_code('z'), 0x3A);
    EXPECT_EQ(control_code('\t'), 0xE9);
}

}  // namespace
}  // namespace tobz
