// SPDX-License-Identifier: GPL-2.0-or-later
// The HEX loader: what a good image gives, and a named line and reason for every bad one.
#include "sim/hex.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "tests/support/run_helpers.h"

namespace tobz::sim {
namespace {

// Also covers a CRLF line end and an empty line between records. The second record starts at
// 0x0110, right where the first one's 16 bytes end, and still becomes a segment of its own.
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

// 0xBFFF is the last RAM address, so a single byte there must load; the bad cases below go one
// byte further.
TEST(HexInput, AWellFormedFileLoads) {
    HexImage image;
    InputError error;
    ASSERT_TRUE(parse_hex(":0201000000C934\n:01BFFF001130\n:00000001FF\n", image, error))
        << error.message;
    ASSERT_EQ(image.segments.size(), 2u);
    EXPECT_EQ(image.segments[1].address, 0xBFFF);
}

// The text is a std::string because one case holds zero bytes. The message is only a part of the
// expected reason, looked up with find.
struct BadCase {
    const char* name;
    std::string text;
    int line;  // the line the error names; 0: the file as a whole
    const char* message;
};

// A checksum makes all bytes of a record add up to 0 modulo 256: 03+01+10+00+C3+91+06 is 0x16E, so
// 0x92 is right and 0x93 is refused. The cases for record type, address range and end record with
// data carry correct checksums, so their own fault is the one reported. The binary case gives its
// length because a plain C string would end at the first zero byte, and splits the literal so that
// the E of ELF is not read as part of the hex escape.
const BadCase bad_cases[] = {
    {"no colon", "1001000000\n:00000001FF\n", 1, "must start with ':'"},
    {"binary file",
     std::string("\x7f"
                 "ELF\x02\x01\x01\0\0\0\0\0\xff\xfe\n\x01",
                 17),
     1, "must start with ':'"},
    {"data after the end", ":00000001FF\n:03011000C3910692\n", 2, "data after the end record"},
    {"odd length", ":03011000C391069\n:00000001FF\n", 1, "odd number"},
    {"not hex", ":03011000C391G692\n:00000001FF\n", 1, "not a hex digit: 'G'"},
    {"bad checksum", ":03011000C3910693\n:00000001FF\n", 1, "checksum 0x93 should be 0x92"},
    {"bad checksum on a later line", ":0101000000FE\n:0101010000FE\n:00000001FF\n", 2,
     "checksum 0xFE should be 0xFD"},
    {"length field too long", ":04011000C3910692\n:00000001FF\n", 1, "byte count 0x04"},
    {"record too short", ":0001\n:00000001FF\n", 1, "too short"},
    {"record type", ":020000040000FA\n:00000001FF\n", 1, "record type 0x04"},
    {"data in the ROM window", ":01C00000003F\n:00000001FF\n", 1, "0xC000-0xC000 lies outside RAM"},
    {"record running into the ROM window", ":02BFFF00000040\n:00000001FF\n", 1,
     "0xBFFF-0xC000 lies outside RAM"},
    {"no end record", ":03011000C3910692\n", 0, "no end record"},
    {"empty file", "", 0, "no end record"},
    {"end record with data", ":01000001AA54\n", 1, "end record carries data"},
};

class BadHex : public ::testing::TestWithParam<BadCase> {};

// In memory the line and the reason; from a file path:line: reason, or path: reason for a fault
// of the file as a whole.
TEST_P(BadHex, NamesTheLineAndTheFault) {
    const BadCase& c = GetParam();
    HexImage image;
    InputError error;
    // Stops here if the text is accepted, because error.message is used again below as the reason
    // expected from the file loader.
    ASSERT_FALSE(parse_hex(c.text, image, error));
    EXPECT_EQ(error.line, c.line);
    EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;

    harness::ScratchDir dir;
    const std::string path = (dir / "bad.ihx").string();
    harness::write_file(path, c.text);
    std::string message;
    EXPECT_FALSE(load_hex_file(path, image, message));
    const std::string where = c.line ? ":" + std::to_string(c.line) : "";
    EXPECT_EQ(message, path + where + ": " + error.message);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadHex, ::testing::ValuesIn(bad_cases),
                         [](const ::testing::TestParamInfo<BadCase>& row) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "no colon" becomes no_colon. Two cases must not become
                             // equal this way, as the names have to be unique.
                             std::string name = row.param.name;
                             for (char& ch : name) {
                                 // The cast matters because isalnum is undefined for negative
                                 // values, which a plain char can have.
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

TEST(Hex, FileErrorsNameTheFileAndTheLine) {
    HexImage image;
    std::string message;
    // A file that cannot be opened has no line to name, so the reason follows the path directly.
    EXPECT_FALSE(load_hex_file("/nonexistent/x.ihx", image, message));
    EXPECT_EQ(message, "/nonexistent/x.ihx: cannot open the file");
}

#ifdef TOBZ_SIM_BINARY
// The command itself, on each of the files above.
TEST(SimCommandLine, MalformedFilesExitWithStatus2) {
    // One test runs all the cases, so the trace tells which one failed, and the checks are EXPECTs
    // to let the remaining cases run. Each turn gets its own scratch directory.
    for (const BadCase& c : bad_cases) {
        SCOPED_TRACE(c.name);
        harness::ScratchDir dir;
        harness::write_file(dir / "bad.ihx", c.text);
        harness::CliResult r = harness::run_process(TOBZ_SIM_BINARY, {(dir / "bad.ihx").string()});
        EXPECT_EQ(r.status, 2);
        // Looks for the path alone in the error output; the exact wording is already checked in
        // BadHex.
        EXPECT_NE(r.err.find((dir / "bad.ihx").string()), std::string::npos) << r.err;
    }
}
#endif

}  // namespace
}  // namespace tobz::sim
