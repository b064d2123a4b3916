// SPDX-License-Identifier: GPL-2.0-or-later
// One program that uses every keyword of the dialect, run under each display model (5 stands
// for any model code the runtime does not know, which drives the third kind of controller).
#include <gtest/gtest.h>

#include <string>

#include "target/memory_map.h"
#include "tests/support/program_run.h"

namespace tobz::test {
namespace {

constexpr std::uint64_t second_press = 3'000'000;

const char* const every_keyword = R"(10 CLEAR 9: CLS 0: CURSOR 0: "AB": PRINT 12: LPRINT 3: CHR$ 67
20 CURSOR 120: DEG 7F: POKE 65
30 ON 60,0: GRAD 7F: TRON 61,0: TROFF 60,0: COS 125,1
40 A=PI(60,2): B=PEEK 61: C=ABS 200: D=SGN 200: E=EXP 2: F=LOG 4: G=7*6: H=G/5: I=G%5
50 {0=1,2: {2;0304: J=SQR 3: K={200
60 DIM 5: DIM 6: L=AREAD: M=AREAD
70 RESTORE #D: N=READ: O=READ
80 P=RND 1: Q=INKEY$: R=INT
90 SIN 10,1: DMS "4C": BEEP 1: WAIT 1: PAUSE 1
100 S=INPUT: STOP
110 U=33: VAL: U=44: VAL: IF U=33 GOSUB #S
115 W=1+2-1 AND 3 OR 4: GOTO #E: W=0
116 #E REM the raw byte below is a NOP
117 !00
120 END
130 #D DATA 11,22
140 #S V=1: GOSUB #T: V=2: RETURN
150 #T ASN: RETURN
160 .
170 nothing from here on is compiled
)";

class AllKeywords : public ::testing::TestWithParam<int> {};

TEST_P(AllKeywords, EveryKeywordWorksUnderTheModel) {
    RunOptions options;
    options.model = static_cast<std::uint8_t>(GetParam());
    options.before_run = [](sim::Machine& m) {
        m.keys().hold_key(0x1F, 0, 1'000);  // over before INKEY$ looks; INPUT still takes it
        m.keys().hold_key(0x20, second_press, second_press + 10'000);  // for STOP
    };
    const ProgramRun r = run_basic(every_keyword, options);
    ASSERT_TRUE(r.returned()) << r.describe();
    const sim::Machine& m = r.machine();

    EXPECT_EQ(display_text(m, 0).substr(0, 8), "AB1203C ");
    EXPECT_EQ(m.display_column(120), 0x7F);
    EXPECT_EQ(m.display_column(121), 0x41);
    EXPECT_EQ(m.display_column(60), 0x7C);
    EXPECT_EQ(m.display_column(61), 0x01);

    const std::pair<char, int> want[] = {
        {'A', 5}, {'B', 1}, {'C', 56}, {'D', 255}, {'E', 4}, {'F', 2},  {'G', 42}, {'H', 8},
        {'I', 2}, {'J', 4}, {'K', 9},  {'L', 6},   {'M', 5}, {'N', 11}, {'O', 22}, {'P', 0},
        {'Q', 0}, {'R', 0}, {'S', 4},  {'U', 33},  {'V', 1}, {'W', 6},
    };
    for (const auto& [name, value] : want) EXPECT_EQ(variable(m, name), value) << name;
    EXPECT_EQ(m.read(target::alt_vars + ('U' - '@')), 44);
    EXPECT_EQ(m.read(target::note_len), 16);
    EXPECT_FALSE(m.speaker_edges().empty());
    EXPECT_GE(m.tstates(), second_press);  // STOP waited for the fresh press
    EXPECT_EQ(m.stray_port_accesses(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Models, AllKeywords, ::testing::Values(0, 1, 2, 5),
                         [](const auto& test) { return "model" + std::to_string(test.param); });

}  // namespace
}  // namespace tobz::test
