// SPDX-License-Identifier: GPL-2.0-or-later
// The shared readers and writers: the base-name rule, hex numbers, Intel HEX both ways, whole
// files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fileio/hex_text.h"
#include "fileio/intel_hex.h"
#include "fileio/paths.h"
#include "fileio/whole_file.h"

namespace tobz::fileio {
namespace {

// Every row keeps one invariant: base followed by extension gives back the path. A dot counts only
// after the last separator, and a backslash separates as a slash does, so "a.b\\prog" has no
// extension, while "prog." has the extension ".".
TEST(BaseName, CutsTheLastExtensionOfTheFileOnly) {
    struct Case {
        const char* path;
        const char* base;
        const char* extension;
    };
    const Case cases[] = {
        {"prog.bas", "prog", ".bas"},
        {"out/prog.ihx", "out/prog", ".ihx"},
        {"a.b/prog", "a.b/prog", ""},
        {"a.b\\prog", "a.b\\prog", ""},
        {"c:prog", "c:prog", ""},
        {"x.tar.gz", "x.tar", ".gz"},
        {"prog.", "prog", "."},
        {"prog", "prog", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base_name(c.path), c.base) << c.path;
        EXPECT_EQ(extension(c.path), c.extension) << c.path;
    }
    // With an extension the new one replaces it, without one it is appended; the dot in the folder
    // name stays untouched in both.
    EXPECT_EQ(beside("dir.v2\\game.ihx", ".asm"), "dir.v2\\game.asm");
    EXPECT_EQ(beside("dir.v2\\game", ".asm"), "dir.v2\\game.asm");
}

TEST(HexText, FixedWidthUpperCase) {
    EXPECT_EQ(hex_number(0x1F, 2), "0x1F");
    EXPECT_EQ(hex_number(0xABC, 4), "0x0ABC");
    // The width is exact, not a minimum: five digits asked for as four lose the highest one,
    // whereas 0xABC above gains a leading zero.
    EXPECT_EQ(hex_number(0x12345, 4), "0x2345");
    EXPECT_EQ(hex_digits(0x0A, 2), "0A");
}

TEST(IntelHex, WhatTheWriterWritesTheReaderReadsBack) {
    // 37 does not divide by three, so the three records cannot all be the same length. The values
    // run from 0 to 36 * 7 = 252 without wrapping, so no two bytes are equal and a misplaced one
    // shows.
    std::vector<std::uint8_t> bytes(37);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    const std::string text = format_hex_records(bytes, 0x0108);
    const HexRead read = read_intel_hex(text);
    ASSERT_TRUE(read.ok()) << read.error.message;
    ASSERT_EQ(read.records.size(), 3u);
    EXPECT_EQ(read.records[0].address, 0x0108);
    EXPECT_EQ(read.records[2].line, 3);
    const auto memory = hex_bytes(text);
    ASSERT_TRUE(memory);
    // Equal sizes rule out stray addresses; the loop then finds each byte at its own address.
    ASSERT_EQ(memory->size(), bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        EXPECT_EQ(memory->at(0x0108 + static_cast<std::uint32_t>(i)), bytes[i]);
}

TEST(IntelHex, EachFaultHasItsKindLineAndMessage) {
    struct Case {
        const char* text;
        HexFault fault;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {":0101000000FF\n:00000001FF\n", HexFault::bad_record, 1, "checksum 0xFF should be 0xFE"},
        {"\n0101000000FE\n", HexFault::bad_record, 2, "a record must start with ':'"},
        {":0101000000F\n", HexFault::bad_record, 1, "odd number of hex digits"},
        {":01010000G0FE\n", HexFault::bad_record, 1, "not a hex digit: 'G'"},
        {":0001\n", HexFault::bad_record, 1, "record too short"},
        {":0201000000FD\n", HexFault::bad_record, 1,
         "byte count 0x02 does not match the record's 1 data bytes"},
        {":01000001FFFF\n", HexFault::bad_record, 1, "end record carries data"},
        {":020000040000FA\n:00000001FF\n", HexFault::unsupported_type, 1,
         "record type 0x04 is not supported (only 00 and 01)"},
        {":00000001FF\n:0101000000FE\n", HexFault::after_end, 2, "data after the end record"},
        {":0101000000FE\r\n", HexFault::no_end, 0, "no end record (:00000001FF)"},
    };
    for (const auto& c : cases) {
        const HexRead read = read_intel_hex(c.text);
        EXPECT_EQ(read.fault, c.fault) << c.text;
        EXPECT_EQ(read.error.line, c.line) << c.text;
        EXPECT_EQ(read.error.message, c.message) << c.text;
        // The map reader must refuse the same text with the same message.
        InputError error;
        EXPECT_FALSE(hex_bytes(c.text, &error));
        EXPECT_EQ(error.message, c.message);
    }
    // Blank lines are skipped even after the end record, and a file without data is valid.
    EXPECT_TRUE(read_intel_hex("\n  \t\n:00000001FF\r\n\n").ok());
}

TEST(InputErrors, AreLocatedByPathAndLine) {
    EXPECT_EQ(located("a.keys", {3, "bad T-state interval"}), "a.keys:3: bad T-state interval");
    EXPECT_EQ(located("a.ihx", {0, "no end record"}), "a.ihx: no end record");
}

TEST(WholeFile, ReadsEveryByteOrSaysItCannot) {
    const auto path = std::filesystem::path(::testing::TempDir()) / "tobz_fileio_whole.bin";
    // The explicit length keeps the bytes from the NUL onwards: 4 + 2 + 1 + 1 + 4 = 12. Without it
    // the string would end after "line\r\n".
    const std::string bytes("line\r\n\0\xFF end", 12);
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the first read.
    std::ofstream(path, std::ios::binary) << bytes;
    std::string text;
    EXPECT_TRUE(read_whole_file(path.string(), text));
    EXPECT_EQ(text, bytes);
    EXPECT_EQ(whole_file_text(path.string()), bytes);
    std::filesystem::remove(path);
    EXPECT_FALSE(read_whole_file(path.string(), text));
    // This form returns empty text for a missing file, so only the bool of read_whole_file tells
    // missing from empty.
    EXPECT_EQ(whole_file_text(path.string()), "");
    EXPECT_TRUE(read_whole_file("/dev/null", text));  // not a regular file: read to its end
    EXPECT_EQ(text, "");
}

}  // namespace
}  // namespace tobz::fileio
