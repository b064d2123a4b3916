// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "runtime/tools/memory_image.h"
#include "runtime/tools/symbol_file.h"

namespace tobz::runtime_gen {
namespace {

// The first record fills 0x0100-0x0104 and the second starts at 0x0108, so the three unwritten
// addresses between them split the image into two runs. A run's end is one past its last byte:
// 0x0108 + 6 = 0x010E.
TEST(PipelineIntelHex, ReadsDataRecordsAsRunsOfBytes) {
    const auto parsed =
        parse_intel_hex(":05010000C30A0100002C\n:0601080078C9CD0801C911\n:00000001FF\n");
    ASSERT_EQ(parsed.error, "");
    const auto runs = parsed.image.runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].first, 0x0100u);
    EXPECT_EQ(runs[0].end, 0x0105u);
    EXPECT_EQ(runs[1].first, 0x0108u);
    EXPECT_EQ(runs[1].end, 0x010Eu);
    EXPECT_EQ(parsed.image.slice(0x0100, 0x0103), (std::vector<std::uint8_t>{0xC3, 0x0A, 0x01}));
}

TEST(PipelineIntelHex, RefusesBrokenFiles) {
    struct Case {
        const char* text;
        const char* error;
    };
    // In the third case both records write 0x0101. In the last one the checksum is right, so it is
    // the type byte 02 that gets the file refused.
    const Case cases[] = {
        {":05010000C30A0100002D\n:00000001FF\n", "line 1: malformed record"},  // checksum
        {":0501000C30A0100002C\n:00000001FF\n", "line 1: malformed record"},   // odd length
        {":020100000102FA\n:020101000304F5\n:00000001FF\n", "written twice"},
        {":020100000102FA\n", "no end-of-file record"},
        {":020100020102F8\n:00000001FF\n", "unexpected record type"},
    };
    for (const auto& c : cases) {
        EXPECT_NE(parse_intel_hex(c.text).error.find(c.error), std::string::npos) << c.text;
    }
}

TEST(PipelineNoiceSymbols, KeepsDefinitionsOnly) {
    const auto symbols =
        parse_noice_symbols("DEF l__CODE 0x591\nDEF put_char 0x3B0\r\nLOAD x.ihx\nDEF bad 12\n");
    // Comparing whole maps also shows that nothing was kept from the LOAD line or from `bad`,
    // whose value has no 0x prefix.
    EXPECT_EQ(symbols, (SymbolMap{{"l__CODE", 0x591}, {"put_char", 0x3B0}}));
}

}  // namespace
}  // namespace tobz::runtime_gen
