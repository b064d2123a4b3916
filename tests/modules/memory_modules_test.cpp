// SPDX-License-Identifier: GPL-2.0-or-later
// Memory modules: array, array_get, array_set, clear, dim, aread, read, val; and the rule that
// every expression module keeps DE, which the array value list relies on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "target/memory_map.h"
#include "tests/support/program_run.h"

namespace tobz::test {
namespace {

// The brace and SQR name the same array in both directions: each can store a hex block and each
// can read an element. A comma list after "=" and hex pairs after ";" both fill upwards from the
// given index, so 0102FF at 10 reaches element 12. Elements never written, such as 9 and 255, read
// as 0.
TEST(MemoryModules, ArrayFormsStoreAndReadConsecutiveElements) {
    const ProgramRun r =
        run_basic("{3=1,2: {10;0102FF: SQR 254;AB\nA=SQR 11: B={12: C={3: D=SQR 4: E={255: F={9");
    ASSERT_TRUE(r.returned()) << r.describe();
    const std::pair<int, int> elements[] = {{3, 1},    {4, 2},      {10, 1},  {11, 2},
                                            {12, 255}, {254, 0xAB}, {255, 0}, {9, 0}};
    for (const auto& [index, value] : elements)
        EXPECT_EQ(array_element(r.machine(), index), value) << index;
    EXPECT_EQ(variable(r.machine(), 'A'), 2);
    EXPECT_EQ(variable(r.machine(), 'B'), 255);
    EXPECT_EQ(variable(r.machine(), 'C'), 1);
    EXPECT_EQ(variable(r.machine(), 'D'), 2);
}

// The two-byte block ends exactly at element 255. The statements behind it must still run, which
// shows that the return address was moved past the inline bytes.
TEST(MemoryModules, ArraySetWritesToTheTopElementAndReturnsBehindTheBlock) {
    const ProgramRun r = run_basic("{254;7788: A=SQR 254: B=SQR 255: {I=9");
    ASSERT_TRUE(r.returned()) << r.describe();
    EXPECT_EQ(variable(r.machine(), 'A'), 0x77);
    EXPECT_EQ(variable(r.machine(), 'B'), 0x88);
    EXPECT_EQ(array_element(r.machine(), 0), 9);

    // The direct call checks what a program cannot see: A carries the index, the three bytes
    // follow the call, and HL must come back unchanged.
    auto m = started_machine();
    m->set(sim::Reg::A, 100);
    m->set(sim::Reg::HL, 0xBEEF);
    ASSERT_EQ(call_module_inline(*m, "array_set", {1, 2, 3}).reason, sim::StopReason::returned);
    EXPECT_EQ(m->get(sim::Reg::HL), 0xBEEF);
    EXPECT_EQ(array_element(*m, 100), 1);
    EXPECT_EQ(array_element(*m, 102), 3);
}

// 0xFF is the index that exposes sign extension: treated as -1, it would give the address just
// below the array instead of its last element.
TEST(MemoryModules, ArrayGetLeavesTheElementAddressInDE) {
    auto m = started_machine();
    m->set(sim::Reg::A, 0xFF);
    ASSERT_EQ(call_module(*m, "array_get").reason, sim::StopReason::returned);
    EXPECT_EQ(m->get(sim::Reg::DE), target::array_area + 0xFF);
    EXPECT_EQ(m->get(sim::Reg::HL), 0x00FF);
}

// CHR$ 0 takes its five columns from the array, so after CLEAR 7 it draws 7 in each. The bytes on
// either side of the array are read as well, to catch a fill that starts too early or runs too
// long.
TEST(MemoryModules, ClearFillsAllElementsAndWithThemTheUserGlyphs) {
    const ProgramRun r = run_basic("{0=1,2,3: {255=4\nCLEAR 7: A=SQR 255: B=SQR 0\nCHR$ 0");
    ASSERT_TRUE(r.returned()) << r.describe();
    for (int i = 0; i < 256; ++i) ASSERT_EQ(array_element(r.machine(), i), 7) << i;
    EXPECT_EQ(variable(r.machine(), 'A'), 7);
    EXPECT_EQ(variable(r.machine(), 'B'), 7);
    for (int column = 0; column < 5; ++column) EXPECT_EQ(r.machine().display_column(column), 7);
    // Nothing beyond the array is touched.
    EXPECT_EQ(r.machine().read(target::vstack), 0);
    EXPECT_EQ(r.machine().read(target::array_area - 1), 0);

    // The second CLEAR changes the glyph but not what is already displayed: columns 0-4 stay solid
    // and the new copy in columns 5-9 is blank.
    const ProgramRun solid = run_basic("CLEAR 127: CHR$ 31: CLEAR 0: CHR$ 31");
    ASSERT_TRUE(solid.returned()) << solid.describe();
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(solid.machine().display_column(column), 0x7F);
        EXPECT_EQ(solid.machine().display_column(column + 5), 0);
    }
}

// The pointer names the slot used last and starts at the end of the ring. A push moves it on
// first, so the first DIM wraps to slot 0. A pop reads and then steps back, leaving the byte in
// place, which is why 1 and 2 are still in memory.
TEST(MemoryModules, DimAndAreadAreALastInFirstOutStack) {
    const ProgramRun r = run_basic("DIM 1: DIM 2: A=AREAD: B=AREAD");
    ASSERT_TRUE(r.returned()) << r.describe();
    EXPECT_EQ(variable(r.machine(), 'A'), 2);
    EXPECT_EQ(variable(r.machine(), 'B'), 1);
    EXPECT_EQ(word_at(r.machine(), target::vstack_ptr), target::vstack_end);
    EXPECT_EQ(r.machine().read(target::vstack), 1);
    EXPECT_EQ(r.machine().read(target::vstack + 1), 2);
}

// Nothing guards against popping an empty stack: the byte under the starting pointer is returned
// and the pointer steps back by one.
TEST(MemoryModules, AreadRightAfterStartTakesTheLastRingByte) {
    RunOptions options;
    options.before_run = [](sim::Machine& m) { m.write(target::vstack_end, 0x5A); };
    const ProgramRun r = run_basic("A=AREAD", options);
    ASSERT_TRUE(r.returned()) << r.describe();
    EXPECT_EQ(variable(r.machine(), 'A'), 0x5A);
    EXPECT_EQ(word_at(r.machine(), target::vstack_ptr), target::vstack_end - 1);
}

// The first run pushes 7 and 8 and restarts; the second finds Q=1 and skips that line. Had the
// pointer survived RUN, AREAD would return 8.
TEST(MemoryModules, RunResetsTheStackPointerButKeepsTheRing) {
    const ProgramRun r = run_basic("Q=SQR 250: {250=Q+1\nIF Q=0 DIM 7: DIM 8: RUN\nA=AREAD");
    ASSERT_TRUE(r.returned()) << r.describe();
    EXPECT_EQ(array_element(r.machine(), 250), 2);
    EXPECT_EQ(variable(r.machine(), 'A'), 0);  // the byte at the end of the ring, not the 8
    EXPECT_EQ(r.machine().read(target::vstack), 7);
    EXPECT_EQ(r.machine().read(target::vstack + 1), 8);
    EXPECT_EQ(word_at(r.machine(), target::vstack_ptr), target::vstack_end - 1);
}

// The values 0-127 fill the ring and 128 lands in slot 0 again. The pops then give 128, wrap to
// slot 127 for 127, and go down to 1, so element j holds 128-j. After 128 pops the pointer is back
// at slot 0.
TEST(MemoryModules, The129thPushOverwritesTheOldestAndPopsWrapBack) {
    // Pushes 0..128, then pops 128 values into elements 0-127.
    const ProgramRun r = run_basic(
        "#L DIM I: I=I+1: IF I\\129 GOTO #L\n"
        "#M {J=AREAD: J=J+1: IF J\\128 GOTO #M");
    ASSERT_TRUE(r.returned()) << r.describe();
    EXPECT_EQ(r.machine().read(target::vstack), 128);  // the first slot, overwritten
    for (int j = 0; j < 128; ++j) ASSERT_EQ(array_element(r.machine(), j), 128 - j) << j;
    EXPECT_EQ(word_at(r.machine(), target::vstack_ptr), target::vstack);
}

// END keeps execution out of the data. The DATA lines of #D and #E lie directly behind each other,
// so the fourth READ gets 9 and the pointer stops four bytes past #D.
TEST(MemoryModules, ReadTakesDataBytesInOrderFromRestore) {
    const ProgramRun r = run_basic(
        "RESTORE #D: A=READ: B=READ: C=READ: D=READ\nEND\n"
        "#D DATA 1,2,3\n#E DATA 9");
    ASSERT_TRUE(r.returned()) << r.describe();
    EXPECT_EQ(variable(r.machine(), 'A'), 1);
    EXPECT_EQ(variable(r.machine(), 'B'), 2);
    EXPECT_EQ(variable(r.machine(), 'C'), 3);
    EXPECT_EQ(variable(r.machine(), 'D'), 9);  // no end mark: on into what follows
    const auto data = symbol_address(r, "#D");
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(word_at(r.machine(), target::datap), *data + 4);
}

// The read pointer starts as 0 and no check is made, so the first two bytes of memory are planted
// with known values.
TEST(MemoryModules, ReadBeforeAnyRestoreStartsAtAddressZero) {
    RunOptions options;
    options.before_run = [](sim::Machine& m) {
        m.write(0x0000, 0x77);
        m.write(0x0001, 0x66);
    };
    const ProgramRun r = run_basic("A=READ: B=READ", options);
    ASSERT_TRUE(r.returned()) << r.describe();
    EXPECT_EQ(variable(r.machine(), 'A'), 0x77);
    EXPECT_EQ(variable(r.machine(), 'B'), 0x66);
}

// A bank runs from '@' at offset 0 to 'Z' at offset 26, so both ends and the middle are sampled. A
// swap that stopped one short would lose Z.
TEST(MemoryModules, ValSwapsTheBanksAndTwiceChangesNothing) {
    const std::string set = "@=9: A=1: B=2: M=13: Z=26\n";
    const ProgramRun once = run_basic(set + "VAL: C=A+100");
    ASSERT_TRUE(once.returned()) << once.describe();
    const sim::Machine& m = once.machine();
    EXPECT_EQ(m.read(target::alt_vars + 0), 9);
    EXPECT_EQ(m.read(target::alt_vars + 1), 1);
    EXPECT_EQ(m.read(target::alt_vars + 13), 13);
    EXPECT_EQ(m.read(target::alt_vars + 26), 26);
    EXPECT_EQ(variable(m, 'C'), 100);  // A read 0 after the swap
    EXPECT_EQ(variable(m, '@'), 0);

    // C is written between the swaps and so belongs to the other bank: after the second VAL it
    // reads 0 here and 77 there.
    const ProgramRun twice = run_basic(set + "VAL: C=77: VAL");
    ASSERT_TRUE(twice.returned()) << twice.describe();
    const sim::Machine& t = twice.machine();
    EXPECT_EQ(variable(t, '@'), 9);
    EXPECT_EQ(variable(t, 'A'), 1);
    EXPECT_EQ(variable(t, 'M'), 13);
    EXPECT_EQ(variable(t, 'Z'), 26);
    EXPECT_EQ(variable(t, 'C'), 0);
    EXPECT_EQ(t.read(target::alt_vars + 3), 77);  // C of the other bank
}

// DE holds the address for the next store while the list is evaluated. SQR 1 reads the element
// that AREAD filled just before it, so values must be stored one by one and not at the end of the
// list.
TEST(MemoryModules, EveryExpressionModuleKeepsDEInsideAnArrayValueList) {
    // One list, one value from each of the 16 expression modules, then a closing constant: a
    // module that lost DE would send its own and every later value elsewhere.
    RunOptions options;
    options.before_run = [](sim::Machine& m) {
        m.write(target::vstack_end, 0x33);         // what AREAD finds right after start
        m.keys().hold_key(0x41, 0, sim::forever);  // translated by both: "N"
        m.keys().hold_matrix(0x10, 0x40, 0x20, 0, sim::forever);  // INT gives 0x80
    };
    // TRON and RESTORE come first because PEEK and PI need the lit pixel, giving 1 and 2, and READ
    // needs the pointer to find 42.
    const ProgramRun r = run_basic(
        "TRON 0,0: RESTORE #D\n"
        "{0=ABS 5,AREAD,SQR 1,7/2,EXP 3,INKEY$,INPUT,INT,LOG 8,7%4,3*4,PEEK 0,PI(0,0),READ,"
        "RND 1,SGN 9,77\nEND\n#D DATA 42",
        options);
    ASSERT_TRUE(r.returned()) << r.describe();
    const std::vector<int> want = {5, 0x33, 0x33, 3, 8,  'N', 'N', 0x80, 3,
                                   3, 12,   1,    2, 42, 0,   1,   77};
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(array_element(r.machine(), static_cast<int>(i)), want[i]) << "element " << i;
    // A lost DE could also leave the listed elements right and write a further value elsewhere, so
    // the rest of the array must still be 0.
    for (int i = static_cast<int>(want.size()); i < 256; ++i)
        ASSERT_EQ(array_element(r.machine(), i), 0) << "stray store at element " << i;
}

}  // namespace
}  // namespace tobz::test
