// SPDX-License-Identifier: GPL-2.0-or-later
// A stack that runs into the program stops the run with the line that pushed and the GOSUBs
// pending; a deep nesting that comes back stays clear of it.
#include <gtest/gtest.h>

#include <sstream>

#include "sim/cli.h"
#include "tests/support/program_run.h"
#include "tests/support/run_helpers.h"

namespace tobz::test {
namespace {

// Compiles small BASIC programs and checks how the simulator reports a stack that has grown into
// the program. The parameterised test goes through the command line and compares standard error
// with each row's text. The two tests after it use run_basic and look at the run's outcome: one
// nests deeply and must return, the other must end in the machine's own stack fault.
struct Fault {
    const char* name;
    const char* source;
    const char* message;  // what tobz-sim writes on standard error
};

const Fault faults[] = {
    {"GosubLeak", "10 #A GOSUB #S\n20 #S GOTO #A\n",
     "tobz-sim: PROG: the stack ran into the program at line 1: a GOSUB without RETURN?\n"
     "tobz-sim: GOSUB depth 21682; the outermost calls at lines 1, 1, 1\n"},
    {"Recursion", "10 A=A+1: GOSUB #R\n20 #R GOSUB #R\n",
     "tobz-sim: PROG: the stack ran into the program at line 2: a GOSUB without RETURN?\n"
     "tobz-sim: GOSUB depth 21678; the outermost calls at lines 1, 2, 2\n"},
    {"PushInAModule", "10 #A GOSUB #S\n20 #S PRINT 1: GOTO #A\n",
     "tobz-sim: PROG: the stack ran into the program at line 2: a GOSUB without RETURN?\n"},
};

class StackFault : public testing::TestWithParam<Fault> {};

TEST_P(StackFault, IsNamedWithTheLineAndTheDepth) {
    harness::ScratchDir dir;
    harness::write_file(dir / "prog.bas", GetParam().source);
    ASSERT_EQ(harness::run_tobz_args({(dir / "prog.bas").string()}).status, 0);
    const std::string image = (dir / "prog.ihx").string();
    std::ostringstream out, err;
    EXPECT_EQ(sim::run_command({"--quiet", image}, out, err), sim::exit_fault);
    std::string expected = GetParam().message;
    expected.replace(expected.find("PROG"), 4, image);
    // A row without a depth line, such as PushInAModule, fixes only the start of the output; the
    // others must match to the last character.
    if (expected.find("GOSUB depth") == std::string::npos)
        EXPECT_EQ(err.str().substr(0, expected.size()), expected);
    else
        EXPECT_EQ(err.str(), expected);
}

INSTANTIATE_TEST_SUITE_P(Programs, StackFault, testing::ValuesIn(faults),
                         [](const auto& p) { return std::string(p.param.name); });

// A reaches 250 after 250 nested calls of #S, and the innermost then enters #T, which nests 250
// more until C is 250: about 500 calls pending at once.
TEST(StackFault, DeepButBoundedNestingComesBack) {
    const ProgramRun run = run_basic(
        "10 GOSUB #S: GOSUB #S: PRINT A\n"
        "20 END\n"
        "30 #S A=A+1: IF A<250 GOSUB #S\n"
        "40 B=B+1: IF B<250 GOSUB #T\n"
        "50 RETURN\n"
        "60 #T C=C+1: IF C<250 GOSUB #T\n"
        "70 RETURN\n");
    EXPECT_TRUE(run.returned()) << run.describe();
}

TEST(StackFault, IsAFaultOfTheMachineInTests) {
    const ProgramRun run = run_basic("10 #A GOSUB #A\n");
    ASSERT_TRUE(run.compiled_ok());
    EXPECT_EQ(run.result.reason, sim::StopReason::stack_fault);
    EXPECT_LT(run.result.tstates, 2'000'000u);
}

}  // namespace
}  // namespace tobz::test
