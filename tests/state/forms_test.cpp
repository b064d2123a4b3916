// SPDX-License-Identifier: GPL-2.0-or-later
// The state forms against runs of small programs: each form holds where it should and fails where
// it should, and says what it found in a form that would hold.
#include "sim/state/forms.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/support/program_run.h"

namespace tobz::sim::state {
namespace {

// Programs by the way they end; each is compiled and run once.
const std::map<std::string, std::string> programs = {
    {"returned", "10 A=5: @=7: Z=255: {5=3: {7=9\n20 CURSOR 120: \"SCORE 10\"\n"},
    {"limit", "10 #L GOTO #L\n"},
    {"halt", "10 !76\n"},
    {"rom-window", "10 !C300C0\n"},
    {"no-stand-in", "10 !C300B0\n"},
    {"key-wait", "10 K=INPUT\n"},
};

test::ProgramRun run_of(const std::string& name) {
    test::RunOptions options;
    options.tstate_limit = 200'000;
    return test::run_basic(programs.at(name), options);
}

struct Case {
    const char* program;
    const char* assertion;
    bool holds;
    const char* found;
};

const Case cases[] = {
    {"returned", "A=5", true, "A=5"},
    {"returned", "A=6", false, "A=5"},
    {"returned", "a=5", true, "A=5"},
    {"returned", "@=7", true, "@=7"},
    {"returned", "@=0", false, "@=7"},
    {"returned", "Z=0xFF", true, "Z=255"},
    {"returned", "B=0", true, "B=0"},
    {"returned", "{5=3", true, "{5=3"},
    {"returned", "{5=4", false, "{5=3"},
    {"returned", "{ 6 = 0", true, "{6=0"},
    {"returned", "mem 0x0150=9", true, "mem 0x0150=9"},  // element 7: the array from 0x0149
    {"returned", "mem 0x0114=5", true, "mem 0x0114=5"},  // A
    {"returned", "mem 336=1", false, "mem 0x0150=9"},
    {"returned", "cursor=160", true, "cursor=160"},
    {"returned", "cursor=120", false, "cursor=160"},
    {"returned", "end=returned", true, "end=returned"},
    {"returned", "end=limit", false, "end=returned"},
    {"returned", "end=stack", false, "end=returned"},
    {"limit", "end=limit", true, "end=limit"},
    {"limit", "end=returned", false, "end=limit"},
    {"halt", "end=halt", true, "end=halt"},
    {"rom-window", "end=rom-window", true, "end=rom-window"},
    {"rom-window", "end=halt", false, "end=rom-window"},
    {"no-stand-in", "end=no-stand-in", true, "end=no-stand-in"},
    {"key-wait", "end=key-wait", true, "end=key-wait"},
    // The limit stops after the instruction that crosses it.
    {"limit", "tstates=200007", true, "tstates=200007"},
    {"limit", "tstates<=200007", true, "tstates=200007"},
    {"limit", "tstates<200007", false, "tstates=200007"},
    {"limit", "tstates>=200007", true, "tstates=200007"},
    {"limit", "tstates>200006", true, "tstates=200007"},
    {"limit", "tstates>200007", false, "tstates=200007"},
    {"limit", "tstates = 1_000", false, "tstates=200007"},
    {"returned", "text \"SCORE 10\"", true, "text 1 \"\", text 2 \"SCORE 10\""},
    {"returned", "text 2 \"SCORE 10\"", true, "text 2 \"SCORE 10\""},
    {"returned", "text 1 \"SCORE 10\"", false, "text 1 \"\""},
    {"returned", "text \"SCORE 1\"", true, "text 1 \"\", text 2 \"SCORE 10\""},
    {"returned", "text \"SCORE 11\"", false, "text 1 \"\", text 2 \"SCORE 10\""},
    {"returned", "text \"score 10\"", false, "text 1 \"\", text 2 \"SCORE 10\""},
};

TEST(StateForms, EachFormHoldsAndFailsWhereItShould) {
    std::map<std::string, test::ProgramRun> runs;
    for (const auto& [name, source] : programs) runs.emplace(name, run_of(name));
    for (const Case& c : cases) {
        const auto& run = runs.at(c.program);
        ASSERT_TRUE(run.compiled_ok()) << c.program << "\n" << run.describe();
        Assertion a;
        std::string error;
        ASSERT_TRUE(parse_assertion(c.assertion, a, error)) << c.assertion << ": " << error;
        const Verdict v = check(a, {run.machine(), run.result});
        EXPECT_EQ(v.holds, c.holds) << c.program << ": " << c.assertion;
        EXPECT_EQ(v.found, c.found) << c.program << ": " << c.assertion;
    }
}

TEST(StateForms, ReadingsShowValuesAndRangesForPrint) {
    const auto run = run_of("returned");
    const FinalState state{run.machine(), run.result};
    const std::pair<const char*, const char*> readings[] = {
        {"A", "A=5"},
        {"@", "@=7"},
        {"{5", "{5=3"},
        {"array 3 7", "array 3 7: 0 0 3 0 9"},
        {"array 5", "{5=3"},
        {"mem 0x150", "mem 0x0150=9"},
        {"mem 0x0113 0x0114", "mem 0x0113 0x0114: 7 5"},
        {"cursor", "cursor=160"},
        {"end", "end=returned"},
        {"text 2", "text 2 \"SCORE 10\""},
        {"text", "text 1 \"\", text 2 \"SCORE 10\""},
    };
    for (const auto& [text, shown] : readings) {
        Reading r;
        std::string error;
        ASSERT_TRUE(parse_reading(text, r, error)) << text << ": " << error;
        EXPECT_EQ(show(r, state), shown) << text;
    }
}

TEST(StateForms, TextsWithQuotesAndBackslashesAreEscaped) {
    const auto run = test::run_basic("10 CHR$ 34: \"A\\B\": CHR$ 34\n");
    ASSERT_TRUE(run.returned()) << run.describe();
    Assertion a;
    std::string error;
    ASSERT_TRUE(parse_assertion(R"(text 1 "\"A\\B\"")", a, error)) << error;
    EXPECT_EQ(a.text, "\"A\\B\"");
    const Verdict v = check(a, {run.machine(), run.result});
    EXPECT_TRUE(v.holds);
    EXPECT_EQ(v.found, R"(text 1 "\"A\\B\"")");
}

TEST(StateForms, WhatIsNoFormIsRefusedWithItsReason) {
    const std::pair<const char*, const char*> bad[] = {
        {"", "is no form"},
        {"AB=1", "is no form"},
        {"cash=1", "is no form"},
        {"A", "needs = and the value expected"},
        {"A=", "needs a value"},
        {"A=256", "a value from 0 to 255, not '256'"},
        {"A=x", "a value from 0 to 255, not 'x'"},
        {"A<5", "only tstates compares"},
        {"cursor>=3", "only tstates compares"},
        {"{256=0", "an element from 0 to 255, not '256'"},
        {"mem 0x10000=0", "an address from 0 to 65535, not '0x10000'"},
        {"mem=0", "needs an address"},
        {"array 1 3=0", "a range is for reading"},
        {"A=5 6", "unexpected '6'"},
        {"end=crashed",
         "end= takes returned, limit, halt, rom-window, no-stand-in, key-wait or "
         "stack, not 'crashed'"},
        {"tstates<=", "needs a value"},
        {"text", "text needs a quoted text"},
        {"text 3 \"A\"", "text needs a quoted text"},
        {"text \"\"", "the text is empty"},
        {"text \"AB", "no closing quote"},
        {"text \"A{\"", "'{' is not a character the display shows"},
        {"text \"A\" B", "unexpected 'B'"},
    };
    for (const auto& [text, message] : bad) {
        Assertion a;
        std::string error;
        EXPECT_FALSE(parse_assertion(text, a, error)) << text;
        EXPECT_NE(error.find(message), std::string::npos) << text << ": " << error;
    }
    Reading r;
    std::string error;
    EXPECT_FALSE(parse_reading("array 9 3", r, error));
    EXPECT_NE(error.find("ends before it starts"), std::string::npos) << error;
}

}  // namespace
}  // namespace tobz::sim::state
