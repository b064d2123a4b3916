// SPDX-License-Identifier: GPL-2.0-or-later
// The words of print, set, watch and conditions on a machine whose cells the test sets: what each
// shows, what set writes, and the message for a word that is none.
#include "sim/debug/values.h"

#include <gtest/gtest.h>

#include <string>

#include "target/memory_map.h"

namespace tobz::test {
namespace {

using sim::debug::print_value;

// Checks the debugger's value words directly on a Machine, with no program compiled or run. The
// tests write known bytes through the target's address constants, then print, assign or compare by
// word and look at the text, the cells or the verdict. Printing and assigning share one
// convention: a bool for success and a string that receives the message on failure.
struct Printed {
    const char* text;
    const char* shown;  // print_value's text, or its message when it is no value
    bool ok;
};

// All rows are read against the cells set in the test below. Element 5 is the only one written, so
// "array 4 6" shows 0 7 0, both ends included.
const Printed printed[] = {
    {"A", "A=3", true},
    {"@", "@=9", true},
    {"{5", "{5=7", true},
    {"array 4 6", "array 4 6: 0 7 0", true},
    {"mem 0x0114", "mem 0x0114=3", true},
    {"cursor", "cursor=12", true},
    {"VAL B", "VAL B=4", true},
    {"PEEK 0", "PEEK 0=0", true},
    {"datap", "datap=0x0700", true},
    {"notelen", "notelen=0", true},
    {"vstack", "vstack=0x0249 (newest first: 6 0 0 0 0 0 0 0)", true},
    {"VAL", "VAL takes a variable, @ or A-Z", false},
    {"{300", "an element from 0 to 255, not '300'", false},
    {"datap 3", "datap takes nothing more", false},
    {"text 1", "text 1 \"\"", true},
    {"end",
     "'end' names no value (A-Z, @, {N, array N M, mem ADDR, cursor, PEEK N, VAL A, datap, "
     "notelen, vstack)",
     false},
    {"frob",
     "'frob' names no value (A-Z, @, {N, array N M, mem ADDR, cursor, PEEK N, VAL A, datap, "
     "notelen, vstack)",
     false},
};

class Print : public testing::TestWithParam<Printed> {};

TEST_P(Print, ShowsTheValueOrSaysWhatIsWrong) {
    sim::Machine m;
    m.write(target::var_a, 3);
    m.write(target::var_at, 9);
    m.write(target::array_area + 5, 7);
    m.write(target::text_col, 12);
    m.write(target::alt_vars + 2, 4);  // the second bank's B
    // Only the high byte is written; the low one stays 0, so the pointer reads as 0x0700.
    m.write(target::datap + 1, 0x07);
    m.write(target::vstack_ptr, target::vstack & 0xFF);  // one push after the ring wrapped
    m.write(target::vstack_ptr + 1, target::vstack >> 8);
    // The newest value sits in the ring's first slot, so the older ones are found by wrapping
    // round to its end; those were never written and show as 0.
    m.write(target::vstack, 6);
    std::string shown;
    EXPECT_EQ(print_value(GetParam().text, m, shown), GetParam().ok);
    EXPECT_EQ(shown, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Words, Print, testing::ValuesIn(printed));

TEST(Set, WritesTheCellsAndRefusesWhatIsNoCell) {
    sim::Machine m;
    std::string error;
    ASSERT_TRUE(sim::debug::assign("Z=200", m, error)) << error;
    EXPECT_EQ(m.read(target::var_a + 25), 200);
    // The second bank starts with @, so A is at offset 1 and B at offset 2.
    ASSERT_TRUE(sim::debug::assign("VAL @=1", m, error)) << error;
    EXPECT_EQ(m.read(target::alt_vars), 1);
    // A pointer takes a 16-bit value, stored low byte first: 0x34, then 0x12.
    ASSERT_TRUE(sim::debug::assign("datap=0x1234", m, error)) << error;
    EXPECT_EQ(m.read(target::datap), 0x34);
    EXPECT_EQ(m.read(target::datap + 1), 0x12);
    // One past the largest byte is refused rather than wrapped to 0.
    EXPECT_FALSE(sim::debug::assign("A=256", m, error));
    EXPECT_EQ(error, "a value from 0 to 255, not '256'");
    // Only "=" assigns; a comparison is no assignment, and a PEEK can be printed but not set.
    EXPECT_FALSE(sim::debug::assign("A<3", m, error));
    EXPECT_FALSE(sim::debug::assign("PEEK 3=1", m, error));
    // 0xC000 is the first address refused, the edge of the range that the message names.
    EXPECT_FALSE(sim::debug::assign("mem 0xC000=1", m, error));
    EXPECT_EQ(error, "only RAM below 0xC000 can be set");
}

TEST(Conditions, AreAssertionsThatCompareAnyNumber) {
    sim::Machine m;
    m.write(target::var_a, 5);
    m.write(target::alt_vars + 1, 2);
    struct Row {
        const char* text;
        bool holds;
    };
    // Cells not written are 0, which decides the rows on {0, cursor and datap. The false rows must
    // still parse: only their verdict is false.
    for (const Row& row :
         {Row{"A=5", true}, Row{"A>=6", false}, Row{"{0<1", true}, Row{"mem 0x0114=5", true},
          Row{"VAL A=2", true}, Row{"VAL A>2", false}, Row{"cursor<=0", true},
          Row{"PEEK 0<1", true}, Row{"datap>=0x0100", false}, Row{"text \"HI\"", false}}) {
        sim::state::Assertion c;
        std::string error;
        ASSERT_TRUE(sim::debug::parse_condition(row.text, c, error)) << row.text << ": " << error;
        EXPECT_EQ(sim::debug::holds(c, m), row.holds) << row.text;
    }
    sim::state::Assertion c;
    std::string error;
    // A word without a comparison, or a comparison without a number, is no condition.
    EXPECT_FALSE(sim::debug::parse_condition("A", c, error));
    EXPECT_FALSE(sim::debug::parse_condition("A=", c, error));
    // A stopped program has not ended.
    EXPECT_FALSE(sim::debug::parse_condition("end=returned", c, error));
    EXPECT_FALSE(sim::debug::parse_condition("tstates<100", c, error));
}

}  // namespace
}  // namespace tobz::test
