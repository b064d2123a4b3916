// SPDX-License-Identifier: GPL-2.0-or-later
// The state forms against runs of small programs: each form holds where it should and fails where
// it should, and says what it found in a form that would hold.
#include "sim/state/forms.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/support/program_run.h"

namespace tobz::sim::state {
namespace {

// Programs by the way they end, and one that leaves the runtime's cells set; each is compiled and
// run once.
const std::map<std::string, std::string> programs = {
    {"returned", "10 A=5: @=7: Z=255: {5=3: {7=9\n20 CURSOR 120: \"SCORE 10\"\n"},
    {"limit", "10 #L GOTO #L\n"},
    {"halt", "10 !76\n"},
    {"rom-window", "10 !C300C0\n"},
    {"no-stand-in", "10 !C300B0\n"},
    {"key-wait", "10 K=INPUT\n"},
    {"cells", "10 A=1: VAL: A=2: B=3: VAL: POKE 85: DIM 6: DIM 9: C=READ: D=READ\n20 DMS \"5\"\n"},
};

// Compiles and runs one entry of programs. The T-state limit is what stops the endless loop of
// "limit", and the tstates cases depend on its value. An unknown name throws from at(). A program
// that fails to compile comes back without a machine, so check that before asking the run for one.
test::ProgramRun run_of(const std::string& name) {
    test::RunOptions options;
    options.tstate_limit = 200'000;
    return test::run_basic(programs.at(name), options);
}

// One row of the table: the key of a program, an assertion as a user would type it, whether it
// holds after the run, and the text check() must report. That text gives the actual state as a
// form that would hold, so it is filled in for failing rows too.
struct Case {
    const char* program;
    const char* assertion;
    bool holds;
    const char* found;
};

// The values follow from the programs. SCORE 10 is eight characters of five columns printed from
// column 120, which leaves the cursor at 160. Found texts are normalised: a=5 is reported as A=5,
// 0xFF as 255 and address 336 as 0x0150. A text form holds when the text is part of what is shown,
// so SCORE 1 is found in SCORE 10, but case counts. Without a line number it reports both lines.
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
    // The second bank, which VAL swapped out again; the display column POKE wrote.
    {"cells", "VAL A=2", true, "VAL A=2"},
    {"cells", "VAL b=3", true, "VAL B=3"},
    {"cells", "VAL B=4", false, "VAL B=3"},
    {"cells", "VAL @=0", true, "VAL @=0"},
    {"cells", "A=1", true, "A=1"},
    {"cells", "PEEK 0=85", true, "PEEK 0=85"},
    {"cells", "PEEK 0=84", false, "PEEK 0=85"},
    {"cells", "PEEK 1=0", true, "PEEK 1=0"},
    // READ before any RESTORE reads from address 0; the length of 5 is 24; two pushes onto the
    // empty value stack (its top 0x02C8) wrap round to its start.
    {"cells", "datap=2", true, "datap=0x0002"},
    {"cells", "datap=0x0003", false, "datap=0x0002"},
    {"cells", "notelen=24", true, "notelen=24"},
    {"cells", "notelen=0", false, "notelen=24"},
    {"cells", "vstack=0x024A", true, "vstack=0x024A"},
    {"cells", "vstack=0x02C8", false, "vstack=0x024A"},
};

TEST(StateForms, EachFormHoldsAndFailsWhereItShould) {
    std::map<std::string, test::ProgramRun> runs;
    // Every program runs once here and its cases share the run. They read it through a const
    // reference, so the order of the rows does not matter.
    for (const auto& [name, source] : programs) runs.emplace(name, run_of(name));
    for (const Case& c : cases) {
        const auto& run = runs.at(c.program);
        // The machine is used below, and a run that did not compile has none, so this must stop
        // the test rather than go on.
        ASSERT_TRUE(run.compiled_ok()) << c.program << "\n" << run.describe();
        Assertion a;
        std::string error;
        ASSERT_TRUE(parse_assertion(c.assertion, a, error)) << c.assertion << ": " << error;
        const Verdict v = check(a, {run.machine(), run.result});
        // Both halves of the verdict are checked even when the assertion fails: A=6 must not hold
        // and must still report A=5.
        EXPECT_EQ(v.holds, c.holds) << c.program << ": " << c.assertion;
        EXPECT_EQ(v.found, c.found) << c.program << ": " << c.assertion;
    }
}

TEST(StateForms, ReadingsShowValuesAndRangesForPrint) {
    // A reading names a place in the state without a value to compare; shown is the line that
    // show() must give for it.
    struct Shown {
        const char* program;
        const char* text;
        const char* shown;
    };
    // Ranges include both ends: array 3 7 lists five elements, with the 3 of element 5 in the
    // middle and the 9 of element 7 last. A single element comes out in the {N form whichever way
    // it was asked for. In the mem range the 7 is @, which lies one byte below A with its 5.
    const Shown readings[] = {
        {"returned", "A", "A=5"},
        {"returned", "@", "@=7"},
        {"returned", "{5", "{5=3"},
        {"returned", "array 3 7", "array 3 7: 0 0 3 0 9"},
        {"returned", "array 5", "{5=3"},
        {"returned", "mem 0x150", "mem 0x0150=9"},
        {"returned", "mem 0x0113 0x0114", "mem 0x0113 0x0114: 7 5"},
        {"returned", "cursor", "cursor=160"},
        {"returned", "end", "end=returned"},
        {"returned", "text 2", "text 2 \"SCORE 10\""},
        {"returned", "text", "text 1 \"\", text 2 \"SCORE 10\""},
        {"cells", "VAL A", "VAL A=2"},
        {"cells", "PEEK 0", "PEEK 0=85"},
        {"cells", "datap", "datap=0x0002"},
        {"cells", "notelen", "notelen=24"},
        {"cells", "vstack", "vstack=0x024A"},
    };
    std::map<std::string, test::ProgramRun> runs;
    for (const Shown& row : readings) {
        // Programs run only when a row first needs them. Without the test, run_of would run again
        // for each row, since the arguments of emplace are evaluated even when the key is already
        // there.
        if (!runs.contains(row.program)) runs.emplace(row.program, run_of(row.program));
        const auto& run = runs.at(row.program);
        Reading r;
        std::string error;
        ASSERT_TRUE(parse_reading(row.text, r, error)) << row.text << ": " << error;
        EXPECT_EQ(show(r, {run.machine(), run.result}), row.shown) << row.text;
    }
}

// A debugger's condition compares any number, where a test's assertion compares only tstates.
TEST(StateForms, ConditionsCompareAnyNumber) {
    const auto run = run_of("cells");
    // Values lie on or near the limits: PEEK 0 is 85, so <85 fails, while datap is 2 and notelen
    // 24, so <= and >= hold on equality. vstack is 0x024A, below 0x02C0. A=1 shows that plain
    // equality still works in this mode.
    const std::pair<const char*, bool> conditions[] = {
        {"VAL A>1", true},        {"PEEK 0<85", false},  {"datap<=2", true},
        {"vstack>0x02C0", false}, {"notelen>=24", true}, {"A=1", true},
    };
    for (const auto& [text, holds] : conditions) {
        Assertion a;
        std::string error;
        // The last argument is what lets the order comparisons through. With the default the
        // parser refuses VAL A<3, as the table of refused forms below checks.
        ASSERT_TRUE(parse_assertion(text, a, error, Comparisons::every_number))
            << text << ": " << error;
        EXPECT_EQ(check(a, {run.machine(), run.result}).holds, holds) << text;
    }
    Assertion a;
    std::string error;
    // The way a run ended is no number and has no order, so < is refused for it even in this mode.
    // The message is compared whole here, not searched for a part.
    EXPECT_FALSE(parse_assertion("end<returned", a, error, Comparisons::every_number));
    EXPECT_EQ(error, "end takes = and the way the run ended");
}

TEST(StateForms, TextsWithQuotesAndBackslashesAreEscaped) {
    // The quotes are printed by CHR$ 34 because a quote inside the BASIC string would end it. The
    // display then shows five characters: quote, A, backslash, B, quote.
    const auto run = test::run_basic("10 CHR$ 34: \"A\\B\": CHR$ 34\n");
    ASSERT_TRUE(run.returned()) << run.describe();
    Assertion a;
    std::string error;
    ASSERT_TRUE(parse_assertion(R"(text 1 "\"A\\B\"")", a, error)) << error;
    // The parser takes the escapes out, so the stored text is the five characters as displayed.
    EXPECT_EQ(a.text, "\"A\\B\"");
    const Verdict v = check(a, {run.machine(), run.result});
    EXPECT_TRUE(v.holds);
    // The report puts the escapes back and equals the assertion that was typed, so a found text
    // can be used as an assertion again.
    EXPECT_EQ(v.found, R"(text 1 "\"A\\B\"")");
}

TEST(StateForms, WhatIsNoFormIsRefusedWithItsReason) {
    // The second text is a part of the message. Several rows sit just past a limit: 256 for a
    // byte, an element or a column, and 0x10000 for an address or a 16-bit value. Others are valid
    // as readings but not as assertions: A, vstack and text each lack the value to compare with.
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
        {"VAL=1", "VAL takes a variable, @ or A-Z"},
        {"VAL AB=1", "VAL takes a variable, @ or A-Z"},
        {"VAL A<3", "only tstates compares"},
        {"PEEK=0", "needs a column"},
        {"PEEK 256=0", "a column from 0 to 255, not '256'"},
        {"datap>=3", "only tstates compares"},
        {"datap=0x10000", "a value from 0 to 65535, not '0x10000'"},
        {"notelen=256", "a value from 0 to 255, not '256'"},
        {"vstack", "needs = and the value expected"},
    };
    for (const auto& [text, message] : bad) {
        // A new assertion and error for every row, so a message left by an earlier row cannot
        // satisfy a later one.
        Assertion a;
        std::string error;
        EXPECT_FALSE(parse_assertion(text, a, error)) << text;
        // Only the part is searched for, so the message may say more around it, such as the form
        // it refers to.
        EXPECT_NE(error.find(message), std::string::npos) << text << ": " << error;
    }
    // A reading alone: what follows a word that takes nothing, or {N, is named.
    const std::pair<const char*, const char*> bad_readings[] = {
        {"array 9 3", "ends before it starts"},
        {"datap 3", "datap takes nothing more"},
        {"cursor 3", "cursor takes nothing more"},
        {"{3 4", "{N names one element; use array N M"},
        {"PEEK 3 4", "unexpected '4'"},
        {"VAL", "VAL takes a variable, @ or A-Z"},
    };
    // These go through parse_reading, which takes a range that an assertion may not have. array 3
    // 7 is read above, but array 9 3 runs backwards and is refused.
    for (const auto& [text, message] : bad_readings) {
        Reading r;
        std::string error;
        EXPECT_FALSE(parse_reading(text, r, error)) << text;
        EXPECT_NE(error.find(message), std::string::npos) << text << ": " << error;
    }
}

}  // namespace
}  // namespace tobz::sim::state
