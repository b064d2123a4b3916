// SPDX-License-Identifier: GPL-2.0-or-later
// tobz-sim --expect, --expect-file and --exit-from: the exit status, the messages, and how a run
// that did not return keeps its own status.
#include <gtest/gtest.h>

#include "sim/cli.h"
#include "tests/state/compiled_file.h"

namespace tobz::sim {
namespace {

// The fixture supplies compiled(), file() and sim(). err_ holds the messages of the latest sim()
// run only: tests expect it to be empty after an earlier run in the same test had filled it.
class Checks : public test::CompiledFiles {};

constexpr const char* five = "10 A=5: \"SCORE \": PRINT A\n";
// The place reported when a program runs through to its normal end. Failure messages finish with
// it, so the tests append it after the individual mismatch lines.
constexpr const char* closing =
    "source line where the run ended: after the last line (the "
    "closing jump)\n";

// Four kinds of assertion are given in one run: a variable, the display text, the way the run
// ended and an upper bound on time. Success prints nothing, so a script can rely on the status
// alone.
TEST_F(Checks, AllHoldingIsStatusZeroAndSilent) {
    const auto image = compiled("five", five);
    EXPECT_EQ(sim({"--quiet", "--expect", "A=5", "--expect", "text \"SCORE 5\"", "--expect",
                   "end=returned", "--expect", "tstates<1000000", image}),
              exit_ended);
    EXPECT_EQ(err_, "");
}

// B=0 holds, so it leaves no line between the two failures, which appear in the order of the
// command line. The source line comes once, after the last failure, and not once for each.
TEST_F(Checks, EachFailureIsALineWithExpectedAndFoundThenTheSourceLine) {
    const auto image = compiled("five", five);
    EXPECT_EQ(sim({"--quiet", "--expect", "A=6", "--expect", "B=0", "--expect", "text 2 \"SCORE\"",
                   image}),
              exit_mismatch);
    const std::string p = "tobz-sim: " + image + ": ";
    EXPECT_EQ(err_, p + "expected A=6, found A=5\n" + p +
                        "expected text 2 \"SCORE\", found text 2 \"\"\n" + p + closing);
}

TEST_F(Checks, TheSourceLineIsWhereAFaultingRunEnded) {
    const auto image = compiled("halts", "10 A=1\n20 !76\n30 A=2\n");
    EXPECT_EQ(sim({"--quiet", "--expect", "end=halt", "--expect", "A=2", image}), exit_mismatch);
    const std::string p = "tobz-sim: " + image + ": ";
    EXPECT_EQ(err_,
              p + "expected A=2, found A=1\n" + p + "source line where the run ended: 2: 20 !76\n");
}

// Without end=, a run cut off by the limit gives exit_limit whether the assertion holds or not,
// though a failure is still printed. Giving end= hands the outcome to the assertions: end=limit
// makes the same run a success, and end=returned makes it a mismatch, with the usual limit message
// left out.
TEST_F(Checks, WithoutEndARunThatDidNotReturnKeepsItsStatus) {
    const auto image = compiled("spins", "10 A=3\n20 #L GOTO #L\n");
    const std::string limit = "--limit=100000";
    EXPECT_EQ(sim({"--quiet", limit, "--expect", "A=3", image}), exit_limit);
    EXPECT_EQ(sim({"--quiet", limit, "--expect", "A=4", image}), exit_limit);
    EXPECT_NE(err_.find("expected A=4, found A=3"), std::string::npos) << err_;
    // With end= the way it ended is checked like any other assertion.
    EXPECT_EQ(sim({"--quiet", limit, "--expect", "end=limit", "--expect", "A=3", image}),
              exit_ended);
    EXPECT_EQ(err_, "");
    EXPECT_EQ(sim({"--quiet", limit, "--expect", "end=returned", image}), exit_mismatch);
    EXPECT_NE(err_.find("expected end=returned, found end=limit"), std::string::npos) << err_;
    EXPECT_EQ(err_.find("T-state limit reached"), std::string::npos) << err_;
}

// Zero in the named variable is success, and anything else gives exit_verdict. The name may be in
// lower case but is reported as E.
TEST_F(Checks, ExitFromIsTheProgramsOwnVerdict) {
    const auto passing = compiled("passing", "10 E=0\n");
    const auto failing = compiled("failing", "10 E=3\n");
    EXPECT_EQ(sim({"--quiet", "--exit-from", "E", passing}), exit_ended);
    EXPECT_EQ(err_, "");
    EXPECT_EQ(sim({"--quiet", "--exit-from", "e", failing}), exit_verdict);
    const std::string p = "tobz-sim: " + failing + ": ";
    EXPECT_EQ(err_, p + "--exit-from E: the program ended with E=3\n" + p + closing);
    // A failing assertion outranks the verdict.
    EXPECT_EQ(sim({"--quiet", "--exit-from", "E", "--expect", "A=1", failing}), exit_mismatch);
    // E is already 3 when the endless loop begins, but a program that never finished has given no
    // verdict, so the limit status stands.
    const auto spins = compiled("spins", "10 E=3\n20 #L GOTO #L\n");
    EXPECT_EQ(sim({"--quiet", "--limit", "100000", "--exit-from", "E", spins}), exit_limit);
}

// A # starts a comment only outside quotes: in the last line the first # is the text sought and
// the second begins the comment. The first two assertions hold, so the mismatch comes from that
// line alone, which also ends in CRLF.
TEST_F(Checks, AnExpectFileHasOneAssertionALineAndComments) {
    const auto image = compiled("five", five);
    const auto good = file("good.expect",
                           "# what five.bas leaves\nA=5   # the score\n\n  text \"SCORE 5\"\n"
                           "text \"#\" # no # on the display\r\n");
    EXPECT_EQ(sim({"--quiet", "--expect-file", good, image}), exit_mismatch);
    EXPECT_NE(err_.find("expected text \"#\", found"), std::string::npos) << err_;
    // Assertions from a file and from the command line are checked together. The cursor value is
    // in display columns: the seven characters of SCORE 5, five columns each, leave it at 35.
    const auto holds = file("holds.expect", "A=5\ntext 1 \"SCORE 5\"\n");
    EXPECT_EQ(sim({"--quiet", "--expect-file", holds, "--expect", "cursor=35", image}), exit_ended)
        << err_;
}

// The second bank, a display column and the runtime's cells are assertions like the others, on
// the command line and in a file.
TEST_F(Checks, TheSecondBankTheDisplayAndTheRuntimeCellsAreCheckedToo) {
    // The program sets A between two VAL statements, so the 3 is found under VAL A. POKE 85 lands
    // in display column 0, and the single READ moves datap to 1.
    const auto image = compiled("cells", "10 VAL: A=3: VAL: POKE 85: C=READ\n");
    EXPECT_EQ(sim({"--quiet", "--expect", "VAL A=3", "--expect", "PEEK 0=85", "--expect", "datap=1",
                   "--expect", "notelen=0", "--expect", "vstack=0x02C8", image}),
              exit_ended);
    EXPECT_EQ(err_, "");
    // Spaces around the equals sign are accepted. The PEEK line holds and prints nothing. A found
    // datap is shown as a four-digit hex number, even though the expected value was given in
    // decimal.
    const auto expect = file("cells.expect", "VAL A=4\nPEEK 0 = 85\ndatap=2  # one READ\n");
    EXPECT_EQ(sim({"--quiet", "--expect-file", expect, image}), exit_mismatch);
    const std::string p = "tobz-sim: " + image + ": ";
    EXPECT_EQ(err_, p + "expected VAL A=4, found VAL A=3\n" + p +
                        "expected datap=2, found datap=0x0001\n" + p + closing);
    EXPECT_EQ(sim({"--expect", "VAL 3=1", image}), exit_usage);
    EXPECT_EQ(err_,
              "tobz-sim: --expect 'VAL 3=1': VAL takes a variable, @ or A-Z\n"
              "try 'tobz-sim --help'\n");
}

TEST_F(Checks, BadAssertionsAreRefusedWithWhereTheyAre) {
    const auto image = compiled("five", five);
    EXPECT_EQ(sim({"--expect", "A==5", image}), exit_usage);
    EXPECT_EQ(err_,
              "tobz-sim: --expect 'A==5': needs a value\n"
              "try 'tobz-sim --help'\n");
    EXPECT_EQ(sim({"--exit-from", "AB", image}), exit_usage);
    EXPECT_EQ(err_,
              "tobz-sim: --exit-from takes a variable, @ or A-Z, not 'AB'\n"
              "try 'tobz-sim --help'\n");
    const auto bad = file("bad.expect", "A=5\n\nA=999\n");
    EXPECT_EQ(sim({"--expect-file", bad, image}), exit_bad_input);
    EXPECT_EQ(err_, "tobz-sim: " + bad + ":3: a value from 0 to 255, not '999'\n");
    // file() creates an empty file and returns its path, so the path with .missing added names a
    // file that this test has not made.
    EXPECT_EQ(sim({"--expect-file", file("x", "") + ".missing", image}), exit_bad_input);
    EXPECT_NE(err_.find(".missing: cannot open the assertions"), std::string::npos) << err_;
}

}  // namespace
}  // namespace tobz::sim
