// The HEX loader: what a good image gives, and a named line and reason for every bad one.
#include <gtest/gtest.h>

#include "hex.h"

namespace tobz::sim {
namespace {

TEST(Hex, LoadsDataRecordsAsTheCompilerWritesThem) {
    HexImage image;
    HexError error;
    const char* text =
        ":1001000000000000000000000000000000000000EF\n"
        ":03011000C3910692\r\n"
        "\n"
        ":00000001FF\n";
    ASSERT_TRUE(parse_hex(text, image, error)) << error.message;
    ASSERT_EQ(image.segments.size(), 2u);
    EXPECT_EQ(image.segments[0].address, 0x0100);
    EXPECT_EQ(image.segments[0].bytes.size(), 16u);
    EXPECT_EQ(image.segments[1].address, 0x0110);
    EXPECT_EQ(image.segments[1].bytes, (std::vector<std::uint8_t>{0xC3, 0x91, 0x06}));
}

struct BadCase {
    const char* text;
    int line;
    const char* message;
};

class BadHex : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadHex, NamesTheLineAndTheFault) {
    const BadCase c = GetParam();
    HexImage image;
    HexError error;
    ASSERT_FALSE(parse_hex(c.text, image, error));
    EXPECT_EQ(error.line, c.line);
    EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadHex,
    ::testing::Values(BadCase{"1001000000\n:00000001FF\n", 1, "must start with ':'"},
                      BadCase{":00000001FF\n:03011000C3910692\n", 2, "data after the end record"},
                      BadCase{":03011000C391069\n:00000001FF\n", 1, "odd number"},
                      BadCase{":03011000C391G692\n:00000001FF\n", 1, "not a hex digit: 'G'"},
                      BadCase{":03011000C3910693\n:00000001FF\n", 1, "checksum 0x93 should be 0x92"},
                      BadCase{":04011000C3910692\n:00000001FF\n", 1, "byte count 0x04"},
                      BadCase{":0001\n", 1, "too short"},
                      BadCase{":020000040000FA\n:00000001FF\n", 1, "record type 0x04"},
                      BadCase{":02BFFF00000040\n:00000001FF\n", 1, "0xBFFF-0xC000 lies outside RAM"},
                      BadCase{":03011000C3910692\n", 0, "no end record"},
                      BadCase{":01000001AA54\n", 1, "end record carries data"}));

TEST(Hex, FileErrorsNameTheFileAndTheLine) {
    HexImage image;
    std::string message;
    EXPECT_FALSE(load_hex_file("/nonexistent/x.ihx", image, message));
    EXPECT_EQ(message, "/nonexistent/x.ihx: cannot open the file");
}

}  // namespace
}  // namespace tobz::sim
