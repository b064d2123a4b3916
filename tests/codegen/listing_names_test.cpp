// SPDX-License-Identifier: GPL-2.0-or-later
// Listing names of variables, labels and routines, and variable addresses.
#include "codegen/listing_names.h"

#include <gtest/gtest.h>

#include <string>

#include "target/modules.h"

namespace tobz {
namespace {

struct LabelCase {
    const char* key;
    const char* name;
};

class LabelName : public testing::TestWithParam<LabelCase> {};

// The key characters are cast to unsigned bytes because label_name takes them as separate byte
// values.
TEST_P(LabelName, SigilLetterThenSecondCharacter) {
    const LabelCase& row = GetParam();
    EXPECT_EQ(
        label_name(static_cast<std::uint8_t>(row.key[0]), static_cast<std::uint8_t>(row.key[1]))
            .view(),
        row.name);
}

// The sigils #, $, & and % become s, d, a and p; punctuation becomes two letters, and letters are
// folded to lower case. Because of that folding a listing name does not identify a symbol, so it
// cannot serve as a lookup key.
INSTANTIATE_TEST_SUITE_P(
    Cases, LabelName,
    testing::Values(LabelCase{"#A", "label_s_a"}, LabelCase{"$<", "label_d_lt"},
                    LabelCase{"&?", "label_a_qu"}, LabelCase{"%@", "label_p_at"},
                    LabelCase{"#;", "label_s_se"}, LabelCase{"$=", "label_d_eq"},
                    LabelCase{"%>", "label_p_gt"}, LabelCase{"&Z", "label_a_z"},
                    // #a and #A are two symbols with one listing name.
                    LabelCase{"#a", "label_s_a"}));

struct VariableCase {
    char variable;
    std::uint16_t address;
    const char* name;
};

class Variable : public testing::TestWithParam<VariableCase> {};

TEST_P(Variable, AddressAndName) {
    const VariableCase& row = GetParam();
    EXPECT_EQ(variable_address(row.variable), row.address);
    EXPECT_EQ(variable_name(row.variable).view(), row.name);
}

// The address is 0x0113 plus the distance of the upper-case letter from the at sign: Z is 0x5A -
// 0x40 = 0x1A, giving 0x012D. Both cases of a letter share one variable.
INSTANTIATE_TEST_SUITE_P(
    Cases, Variable,
    testing::Values(VariableCase{'@', 0x0113, "var_at"}, VariableCase{'A', 0x0114, "var_a"},
                    VariableCase{'a', 0x0114, "var_a"}, VariableCase{'B', 0x0115, "var_b"},
                    VariableCase{'Z', 0x012D, "var_z"}, VariableCase{'z', 0x012D, "var_z"}));

// Id 0 has no module and yields a question mark. The std::string makes the comparison one of text,
// not of pointers.
TEST(RoutineName, ModulesInIdOrderMatchTheModuleTable) {
    EXPECT_STREQ(routine_name(0), "?");
    for (int id = 1; id <= target::module_count; ++id) {
        EXPECT_EQ(std::string(routine_name(static_cast<RoutineId>(id))),
                  target::module_specs[id - 1].name)
            << "id " << id;
    }
}

// Ids from 128 on name operations without a module, so 128 + 4 = 132 is the carry jump.
TEST(RoutineName, InlineOperationsAndJumps) {
    const char* expected[] = {"add", "sub", "and", "or", "jp c", "jp nc", "jp nz", "jp z"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_STREQ(routine_name(static_cast<RoutineId>(128 + i)), expected[i]);
    }
}

// Both names are read after both were made, so a static buffer shared between calls would fail
// here.
TEST(RoutineName, TwoNamesStayValidTogether) {
    const ShortName first = variable_name('A');
    const ShortName second = variable_name('B');
    EXPECT_EQ(first.view(), "var_a");
    EXPECT_EQ(second.view(), "var_b");
}

}  // namespace
}  // namespace tobz
