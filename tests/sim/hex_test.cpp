// SPDX-License-Identifier: GPL-2.0-or-later
// The HEX loader: what a good image gives, and a named line and reason for every bad one.
#include "sim/hex.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tobz::sim {
namespace {

TEST(Hex, LoadsDataRecordsAsTheCompilerWritesThem) {
    HexImage image;
    InputError error;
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
    InputError error;
    ASSERT_FALSE(parse_hex(c.text, image, error));
    EXPECT_EQ(error.line, c.line);
    EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadHex,
    ::testing::Values(
        BadCase{"1001000000\n:00000001FF\n", 1, "must start with ':'"},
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

// A fault on a line is path:line: message; one of the file as a whole has no line number.
TEST(Hex, ParseErrorsInAFileNameTheFileAndTheLine) {
    struct Row {
        const char* text;
        std::string expected_after_path;
    };
    const Row rows[] = {
        {":00000001FF\n:03011000C3910692\n", ":2: data after the end record"},
        {":03011000C3910692\n", ": no end record"},
    };
    const auto path = std::filesystem::temp_directory_path() /
                      ("tobz-hex-test-" + std::to_string(getpid()) + ".ihx");
    for (const Row& row : rows) {
        std::ofstream(path, std::ios::binary) << row.text;
        HexImage image;
        std::string message;
        EXPECT_FALSE(load_hex_file(path.string(), image, message));
        EXPECT_EQ(message.rfind(path.string() + row.expected_after_path, 0), 0u) << message;
    }
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace tobz::sim
