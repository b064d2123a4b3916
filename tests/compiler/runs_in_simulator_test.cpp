// SPDX-License-Identifier: GPL-2.0-or-later
// Compiled programs run on the simulated target: the generated control flow and inline arithmetic
// must do what the source says. The programs call no RuntimeModule, so only the compiler's own
// code and the CommonModule's start and end are involved.
#include <gtest/gtest.h>

#include <string>

#include "driver/compile_driver.h"
#include "sim/machine.h"

namespace tobz {
namespace {

struct Ran {
    sim::RunResult result;
    // A variable is one byte at its character code plus 0xD3: 'A' is at 0x41 + 0xD3 = 0x0114, and
    // '@' just before it at 0x0113.
    std::uint8_t variable(char name) const {
        return machine->read(static_cast<std::uint16_t>((name == '@' ? 0x40 : name) + 0xD3));
    }
    std::unique_ptr<sim::Machine> machine;
};

// Compiles, loads at 0x0100 and runs to the end. The machine is handed back with the result so
// that a test can read the variables afterwards. Both checks are EXPECT, so a failure is reported
// with its error or source and the test goes on.
Ran run(const std::string& source) {
    const CompileOutcome outcome = compile_text(source);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    Ran ran{{}, std::make_unique<sim::Machine>()};
    ran.machine->load(0x0100, outcome.image);
    ran.result = ran.machine->run_program(50'000'000);
    EXPECT_EQ(ran.result.reason, sim::StopReason::returned) << source;
    return ran;
}

// 250+10 = 260 leaves 4, and 3-5 = -2 leaves 254. C adds these wrapped values: 4 + 254 = 258
// leaves 2.
TEST(RunsInSimulator, InlineArithmeticWrapsModulo256) {
    const Ran ran =
        run("A=250+10:B=3-5:C=A+B:D=200 AND 15 OR 64:E=C+1-1+0:F=(1+2)-(3-1)\n@=255+1\n");
    EXPECT_EQ(ran.variable('A'), 4);
    EXPECT_EQ(ran.variable('B'), 254);
    EXPECT_EQ(ran.variable('C'), 2);
    EXPECT_EQ(ran.variable('D'), (200 & 15) | 64);
    EXPECT_EQ(ran.variable('E'), 2);
    EXPECT_EQ(ran.variable('F'), 1);
    EXPECT_EQ(ran.variable('@'), 0);
}

// There is no precedence among the operators: 2 OR 1+1 is (2|1)+1 = 4, where adding first would
// give 2. Only brackets change the order, as in C.
TEST(RunsInSimulator, OperatorsApplyLeftToRight) {
    const Ran ran = run("A=2+3 AND 4\nB=2 OR 1+1\nC=10-(2+3)\nD=A+B+C\n");
    EXPECT_EQ(ran.variable('A'), (2 + 3) & 4);
    EXPECT_EQ(ran.variable('B'), (2 | 1) + 1);
    EXPECT_EQ(ran.variable('C'), 5);
    EXPECT_EQ(ran.variable('D'), 4 + 4 + 5);
}

// The backslash, doubled here for C++, is "not equal", and a bare variable is true when it is not
// zero. In the GOTO forms a taken jump skips the assignment, so M and Q must stay 0 while N and R
// become 1.
TEST(RunsInSimulator, EveryComparisonWithAndWithoutGoto) {
    // Each line sets a flag only when its condition holds.
    const Ran ran =
        run("A=5:B=7\n"
            "IF A<B C=1\n"
            "IF B<A D=1\n"
            "IF A>=5 E=1\n"
            "IF A>=6 F=1\n"
            "IF A=5 G=1\n"
            "IF A=6 H=1\n"
            "IF A\\B I=1\n"
            "IF A\\5 J=1\n"
            "IF A K=1\n"
            "IF Z L=1\n"
            "IF A<B GOTO #M\n"
            "M=99\n"
            "#M IF A>=B GOTO #N\n"
            "N=1\n"
            "#N IF A=1 IF B=7 O=1\n"
            "IF A=5 IF B=7 P=1\n"
            "IF A\\B GOTO #Q\n"
            "Q=1\n"
            "#Q IF Z GOTO #R\n"
            "R=1\n"
            "#R END\n");
    const char* expected_set = "CEGIKNPR";
    // Walks through all the flags from C to R, so those missing from expected_set are checked to
    // be 0. This relies on variables being 0 when the program starts.
    for (char flag = 'C'; flag <= 'R'; ++flag) {
        const bool set = std::string(expected_set).find(flag) != std::string::npos;
        EXPECT_EQ(ran.variable(flag), set ? 1 : 0) << flag;
    }
}

TEST(RunsInSimulator, LoopsWithGotoCaretAndLabels) {
    const Ran ran =
        run("A=0:B=0\n"
            "A=A+1:B=B+2:IF A<10 GOTO ^\n"
            "#L C=C+1:IF C<200 GOTO #L\n");
    EXPECT_EQ(ran.variable('A'), 10);
    EXPECT_EQ(ran.variable('B'), 20);
    EXPECT_EQ(ran.variable('C'), 200);
}

// Each GOSUB #S must come back to the next statement of the same line to bring A to 3. #D does not
// return: after ASN its own END finishes the program, and run() checks that this is a normal end.
TEST(RunsInSimulator, SubroutinesReturnAndAsnDropsTheReturnAddress) {
    const Ran ran =
        run("GOSUB #S:GOSUB #S:GOSUB #S\n"
            "GOSUB #D\n"
            "END\n"
            "#S A=A+1:RETURN\n"
            "#D B=1:ASN:END\n");
    EXPECT_EQ(ran.variable('A'), 3);
    EXPECT_EQ(ran.variable('B'), 1);
}

TEST(RunsInSimulator, RawBytesRunWhereTheyStand) {
    // ld a,#42 ; ld (0x0124),a: Q = 42
    const Ran ran = run("!3E2A322401\n");
    // 0x2A is 42, and the address stands low byte first: 24 01 is 0x0124, which is 'Q' (0x51) +
    // 0xD3.
    EXPECT_EQ(ran.variable('Q'), 42);
}

// The program starts behind the CommonModule, at 0x0691, and 10 bytes of code bring #D to 0x069B.
// DATAP is read from 0x010C (low byte) and 0x010D (high byte), and the DATA values lie at the
// label as plain bytes.
TEST(RunsInSimulator, RestoreStoresTheLabelAddressInDatap) {
    const CompileOutcome outcome = compile_text("RESTORE #D\nEND\n#D DATA 7,8\n");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    sim::Machine machine;
    machine.load(0x0100, outcome.image);
    ASSERT_EQ(machine.run_program(50'000'000).reason, sim::StopReason::returned);
    // RESTORE (7 bytes) and END (3) come first, so #D is at 0x069B.
    EXPECT_EQ(machine.read(0x010C) | machine.read(0x010D) << 8, 0x069B);
    EXPECT_EQ(machine.read(0x069B), 7);
    EXPECT_EQ(machine.read(0x069C), 8);
}

}  // namespace
}  // namespace tobz
