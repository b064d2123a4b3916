// SPDX-License-Identifier: GPL-2.0-or-later
// Arithmetic modules: abs, sgn, exp, log, mul, div, mod, rnd, through compiled expressions.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "target/memory_map.h"
#include "tests/support/program_run.h"

namespace tobz::test {
namespace {

// An expression in the dialect, spliced behind "A=", and the byte that A must hold once the
// program has returned.
struct ValueCase {
    const char* expression;
    int value;
};

// Every result is one byte, so products wrap: 200*2 is 400, less 256 gives 144. ABS negates in
// two's complement, which leaves 128 unchanged. EXP takes its count modulo 8, so EXP 255 is 2 to
// the 7th, 128. LOG gives the position of the lowest set bit, hence LOG 12 (binary 1100) is 2 and
// LOG 255 is 0. Operators of equal rank group from the left: 100/3*3 is 33*3, 99.
TEST(ArithmeticModules, FunctionsAndOperatorsGiveTheirByteResults) {
    const ValueCase cases[] = {
        {"ABS 5", 5},     {"ABS 0", 0},     {"ABS 127", 127}, {"ABS 128", 128}, {"ABS 129", 127},
        {"ABS 255", 1},   {"SGN 0", 0},     {"SGN 1", 1},     {"SGN 127", 1},   {"SGN 128", 255},
        {"SGN 255", 255}, {"EXP 0", 1},     {"EXP 1", 2},     {"EXP 7", 128},   {"EXP 8", 1},
        {"EXP 9", 2},     {"EXP 255", 128}, {"LOG 0", 0},     {"LOG 1", 0},     {"LOG 128", 7},
        {"LOG 6", 1},     {"LOG 12", 2},    {"LOG 255", 0},   {"LOG 64", 6},    {"7/2", 3},
        {"7%2", 1},       {"7/0", 255},     {"7%0", 0},       {"200/7", 28},    {"200%7", 4},
        {"3/7", 0},       {"3%7", 3},       {"0/0", 255},     {"255/1", 255},   {"16*16", 0},
        {"200*2", 144},   {"0*9", 0},       {"9*0", 0},       {"15*17", 255},   {"13*11", 143},
        {"1*255", 255},   {"255*255", 1},   {"2*3*4", 24},    {"100/3*3", 99},  {"50%7*2", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        const ProgramRun r = run_basic(std::string("A=") + c.expression);
        ASSERT_TRUE(r.returned()) << r.describe();
        EXPECT_EQ(variable(r.machine(), 'A'), c.value);
    }
}

// With literals alone, the operand order could be right by accident of how constants compile; X/Y
// and Y/X here give 28 and 0.
TEST(ArithmeticModules, OperatorsTakeTheirRightOperandFromVariables) {
    const ProgramRun r = run_basic("X=200: Y=7: A=X/Y: B=X%Y: C=X*Y: D=Y/X");
    ASSERT_TRUE(r.returned()) << r.describe();
    EXPECT_EQ(variable(r.machine(), 'A'), 28);
    EXPECT_EQ(variable(r.machine(), 'B'), 4);
    EXPECT_EQ(variable(r.machine(), 'C'), (200 * 7) % 256);
    EXPECT_EQ(variable(r.machine(), 'D'), 0);
}

// The cast keeps the low 16 bits. From 0xFFFF the next seed is 0xFEFC, whose high byte is 254.
std::uint16_t next_seed(std::uint16_t seed) {
    return static_cast<std::uint16_t>(261u * seed + 1u);
}

TEST(ArithmeticModules, RndStartsWith254_246_191AfterLoad) {
    const ProgramRun r = run_basic("A=RND 0: B=RND 0: C=RND 0");
    ASSERT_TRUE(r.returned()) << r.describe();
    EXPECT_EQ(variable(r.machine(), 'A'), 254);
    EXPECT_EQ(variable(r.machine(), 'B'), 246);
    EXPECT_EQ(variable(r.machine(), 'C'), 191);
    // Three draws must advance the seed by exactly three steps, so a bound of 0 accepts the first
    // high byte it meets.
    const std::uint16_t seed = next_seed(next_seed(next_seed(0xFFFF)));
    EXPECT_EQ(word_at(r.machine(), target::rnd_seed), seed);
}

TEST(ArithmeticModules, RndStaysBelowItsBoundAndReachesEveryValue) {
    // 200 draws of RND 10 into the array; every draw is also a new seed.
    const ProgramRun r = run_basic("#L {I=RND 10: I=I+1: IF I\\200 GOTO #L\nJ=RND 1");
    ASSERT_TRUE(r.returned()) << r.describe();
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) {
        const int value = array_element(r.machine(), i);
        ASSERT_LT(value, 10) << "draw " << i;
        seen.insert(value);
    }
    // All values are below 10, so ten different ones mean that 0 to 9 all occurred.
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_EQ(variable(r.machine(), 'J'), 0);

    // The draws follow the seed sequence: each is the first high byte below the bound.
    std::uint16_t seed = 0xFFFF;
    for (int i = 0; i < 200; ++i) {
        int value = 0;
        // Rejected seeds still advance the sequence. Leaving them out would put the model out of
        // step with the module from the first rejection on.
        do {
            seed = next_seed(seed);
            value = seed >> 8;
        } while (value >= 10);
        ASSERT_EQ(array_element(r.machine(), i), value) << "draw " << i;
    }
}

// The first run finds 0 in element 250 and stores its draw in element 230; the second finds 1 and
// uses 231. The draws 254 and 246 show that RUN does not reseed.
TEST(ArithmeticModules, RndContinuesItsSequenceAcrossRun) {
    // Elements 228-255 survive RUN, so they count the runs and keep the draws.
    const ProgramRun r = run_basic("Q=SQR 250: {250=Q+1: {Q+230=RND 0\nIF Q=0 RUN");
    ASSERT_TRUE(r.returned()) << r.describe();
    EXPECT_EQ(array_element(r.machine(), 250), 2);
    EXPECT_EQ(array_element(r.machine(), 230), 254);
    EXPECT_EQ(array_element(r.machine(), 231), 246);
}

}  // namespace
}  // namespace tobz::test
