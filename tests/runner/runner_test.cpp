// SPDX-License-Identifier: GPL-2.0-or-later
// tobz-test on a folder of programs that pass, fail an assertion, show another picture, crash,
// hang and do not compile: one line per program in input order, the first difference of each
// failure, the closing counts and the exit status; TAP, JUnit XML and merged coverage; the
// project's examples with their key scripts and pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fileio/whole_file.h"
#include "runner/test_runner.h"
#include "sim/coverage.h"

namespace tobz::runner {
namespace {

namespace fs = std::filesystem;

// The build passes in the source folder; the fixtures and the examples are found from it, whatever
// folder the tests are started in.
const fs::path source_dir = TOBZ_SOURCE_DIR;

// Gives every test its own copy of the fixture programs and keeps the output of the latest run,
// which the tests then compare.
class Runner : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder carries the test's name, so tests running at the same time do not share
        // files.
        dir_ = fs::path(::testing::TempDir()) /
               ("tobz_runner_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted earlier run may have left, which would otherwise add programs
        // to the folder or make the copy fail on existing files.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "programs");
        fs::copy(source_dir / "tests/runner/fixtures", dir_ / "programs");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the runner inside this process with the arguments that would follow its name. Each call
    // replaces out_ and err_, so a test that needs an earlier output has to copy it first.
    int run(std::vector<std::string> args) {
        std::ostringstream out, err;
        const int status = run_tests(args, out, err);
        out_ = out.str();
        err_ = err.str();
        return status;
    }
    std::string programs() const { return (dir_ / "programs").string(); }
    std::string program(const std::string& name) const {
        return (dir_ / "programs" / (name + ".bas")).string();
    }
    // The lines of the output that start a program's report.
    std::vector<std::string> headlines() const {
        // Details of a failure are indented and the closing counts start with a number, so neither
        // is taken for a headline.
        std::vector<std::string> lines;
        std::istringstream in(out_);
        for (std::string line; std::getline(in, line);)
            if (line.starts_with("PASS") || line.starts_with("FAIL")) lines.push_back(line);
        return lines;
    }

    fs::path dir_;
    std::string out_, err_;
};

// Ends "hangs" after two million T-states. Tests that run that program or the whole folder pass
// it.
const std::string limit = "--limit=2000000";

TEST_F(Runner, OneLinePerProgramInOrderThenTheCounts) {
    EXPECT_EQ(run({limit, programs()}), runner_failed) << err_;
    // The folder's programs are expected in order of their names. The picture's path is made from
    // the program's by replacing the last four characters, ".bas", with ".screen".
    const std::vector<std::string> expected = {
        "FAIL  " + program("broken") + ": does not compile",
        "FAIL  " + program("crashes") +
            ": HALT at 0x069A, waiting for an interrupt this machine never raises",
        "FAIL  " + program("fails") + ": expected A=6, found A=5",
        "FAIL  " + program("hangs") + ": T-state limit reached at 0x0691",
        "PASS  " + program("passes"),
        "PASS  " + program("pictured"),
        "FAIL  " + program("wrong_screen") + ": the display differs from " +
            program("wrong_screen").replace(program("wrong_screen").size() - 4, 4, ".screen") +
            " from row 2 on",
    };
    EXPECT_EQ(headlines(), expected) << out_;
    EXPECT_TRUE(out_.ends_with("\n2 passed, 5 failed\n")) << out_;
    // A program that fails, even by not compiling, is a result and belongs to the normal output;
    // the error stream stays empty.
    EXPECT_EQ(err_, "");
}

TEST_F(Runner, AFailureShowsItsFirstDifference) {
    run({limit, program("broken"), program("fails"), program("wrong_screen")});
    // The compile error as tobz reports it, caret and all.
    EXPECT_NE(out_.find("does not compile\n      " + program("broken") +
                        ":2:6:syntax error\n      20 B=\n           ^\n"),
              std::string::npos)
        << out_;
    EXPECT_NE(out_.find("found A=5\n      source line where the run ended: after the last line"),
              std::string::npos)
        << out_;
    // Both pictures, the expected one first.
    const std::string screen = fileio::whole_file_text(
        (source_dir / "tests/runner/fixtures/wrong_screen.screen").string());
    // Rebuilds the picture as the report prints it, each row indented by six spaces.
    std::string indented;
    std::istringstream in(screen);
    for (std::string row; std::getline(in, row);) indented += "      " + row + "\n";
    // Searching for one joined string also proves the order: the expected picture in full,
    // directly followed by the heading and the top left corner of the one found.
    EXPECT_NE(out_.find("      expected:\n" + indented + "      found:\n      ┌"),
              std::string::npos)
        << out_;
}

TEST_F(Runner, AllPassingIsStatusZero) {
    EXPECT_EQ(run({program("passes"), program("pictured"), program("passes")}), runner_passed)
        << out_;
    EXPECT_EQ(headlines().size(), 2u) << "a program named twice is tested once";
    EXPECT_TRUE(out_.ends_with("2 passed, 0 failed\n")) << out_;
}

TEST_F(Runner, ParallelRunsReportInInputOrder) {
    run({"-j", "1", limit, programs()});
    // Kept as a copy because the next run overwrites out_.
    const std::string one = out_;
    // Eight jobs are more than the seven fixture programs, so all can run at once and finish in
    // any order. The output must still be the same to the last byte. The three runs also cover the
    // three ways of writing the option.
    run({"-j8", limit, programs()});
    EXPECT_EQ(out_, one);
    run({"--jobs=3", limit, programs()});
    EXPECT_EQ(out_, one);
}

TEST_F(Runner, CompanionsFolderComesBeforeTheProgramsOwn) {
    fs::create_directories(dir_ / "elsewhere");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the runner reads it.
    std::ofstream(dir_ / "elsewhere" / "passes.expect") << "A=9\n";
    // The program ends with A=5 and passes with its own expectations, so a failure against A=9
    // proves that the file from the named folder was used.
    EXPECT_EQ(run({"--companions", (dir_ / "elsewhere").string(), program("passes"),
                   program("pictured")}),
              runner_failed);
    EXPECT_EQ(headlines()[0], "FAIL  " + program("passes") + ": expected A=9, found A=5");
    EXPECT_EQ(headlines()[1], "PASS  " + program("pictured")) << "found beside it";
}

TEST_F(Runner, AProgramExpectedToRunIntoTheLimitPasses) {
    fs::create_directories(dir_ / "expect");
    // Names the limit as the expected end, and the T-states have to reach the same two million
    // that the limit option sets. Without this file the same stop is a failure.
    std::ofstream(dir_ / "expect" / "hangs.expect") << "end=limit\ntstates>=2000000\n";
    EXPECT_EQ(run({"--companions", (dir_ / "expect").string(), limit, program("hangs")}),
              runner_passed)
        << out_;
}

TEST_F(Runner, BadCommandLinesAndPathsAreStatusTwo) {
    fs::create_directories(dir_ / "empty");
    std::ofstream(dir_ / "notes.txt") << "x";
    // Each pair is a command line and the whole text expected on the error stream. Mistakes in the
    // options also point to the help; wrong paths do not.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "tobz-test: no program or folder given\ntry 'tobz-test --help'\n"},
        {{"--bogus", programs()}, "tobz-test: unknown option --bogus\ntry 'tobz-test --help'\n"},
        {{"-j", "0", programs()},
         "tobz-test: --jobs needs a number from 1 to 1024, not '0'\ntry 'tobz-test --help'\n"},
        {{"--junit"}, "tobz-test: --junit needs FILE\ntry 'tobz-test --help'\n"},
        {{"--tap=yes", programs()}, "tobz-test: --tap takes no value\ntry 'tobz-test --help'\n"},
        {{(dir_ / "missing.bas").string()},
         "tobz-test: " + (dir_ / "missing.bas").string() + ": no such file or folder\n"},
        {{(dir_ / "notes.txt").string()},
         "tobz-test: " + (dir_ / "notes.txt").string() +
             ": not a program (a .bas file) or a folder\n"},
        {{(dir_ / "empty").string()}, "tobz-test: no .bas program found\n"},
    };
    for (const auto& [args, message] : cases) {
        EXPECT_EQ(run(args), runner_usage) << message;
        EXPECT_EQ(err_, message);
        // Nothing on the normal output: no program was reported before the mistake was found.
        EXPECT_EQ(out_, "");
    }
    // Here the command line is well formed and the program passes, but the report's path is a
    // folder. A report that cannot be written is status two as well, not a failed test.
    EXPECT_EQ(run({"--junit", dir_.string(), program("passes")}), runner_usage);
    EXPECT_EQ(err_, "tobz-test: " + dir_.string() + ": cannot write the JUnit report\n");
}

TEST_F(Runner, TapHasAPlanAndALinePerProgram) {
    EXPECT_EQ(run({"--tap", limit, program("passes"), program("fails"), program("hangs")}),
              runner_failed);
    // The whole output is compared: the plan with the number of programs comes first, the numbers
    // follow the order of the arguments, and details and counts are lines starting with "#".
    EXPECT_EQ(out_, "TAP version 13\n1..3\nok 1 - " + program("passes") + "\nnot ok 2 - " +
                        program("fails") +
                        ": expected A=6, found A=5\n# source line where the run ended: after the "
                        "last line (the closing jump)\nnot ok 3 - " +
                        program("hangs") +
                        ": T-state limit reached at 0x0691\n# 1 passed, 2 failed\n");
}

TEST_F(Runner, JunitNamesEachProgramAndTellsFailuresFromErrors) {
    const std::string xml = (dir_ / "report.xml").string();
    run({"--junit", xml, limit, program("passes"), program("fails"), program("crashes")});
    const std::string text = fileio::whole_file_text(xml);
    // The comparison stops at the time attribute, whose value differs from run to run. Of the
    // three programs, the wrong value counts as the failure and the crash as the error.
    EXPECT_TRUE(
        text.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites "
                         "tests=\"3\" failures=\"1\" errors=\"1\" time=\""))
        << text;
    EXPECT_NE(text.find("<failure message=\"expected A=6, found A=5\" type=\"assertion\">source "
                        "line where the run ended: after the last line (the closing jump)\n"
                        "</failure>"),
              std::string::npos)
        << text;
    // An assertion that does not hold becomes a failure element and a program stopped by a fault
    // an error element, so a reader of the report can tell them apart.
    EXPECT_NE(text.find("<error message=\"HALT at 0x069A"), std::string::npos) << text;
    EXPECT_NE(text.find("type=\"fault\""), std::string::npos) << text;
}

TEST_F(Runner, CoverageOfAllProgramsMerged) {
    const std::string info = (dir_ / "all.info").string();
    run({"--coverage", info, limit, program("passes"), program("fails"), program("broken")});
    std::vector<sim::CoverageRecord> records;
    fileio::InputError error;
    // The report is read back with the project's own parser, so the test compares lines and counts
    // and not the layout of the text.
    ASSERT_TRUE(sim::parse_lcov(fileio::whole_file_text(info), records, error)) << error.message;
    const std::vector<sim::CoverageRecord> expected = {
        {program("passes"), {{1, 1}, {2, 1}, {3, 0}, {4, 1}}},
        {program("fails"), {{1, 1}, {2, 1}}},
    };
    EXPECT_EQ(records, expected) << "a program that does not compile has no coverage";
}

// The examples with the key scripts beside them and the pictures and assertions kept in
// tests/examples, as the README tells a user to test a folder of programs.
TEST(RunnerOnExamples, EveryExamplePasses) {
    // A folder of its own, emptied at the start and left in place afterwards, so the copied
    // programs can be looked at after a failure.
    const fs::path work = fs::path(TOBZ_RUNNER_WORK) / "examples";
    fs::remove_all(work);
    fs::create_directories(work);
    // Key scripts are copied next to their programs, while the pictures and assertions stay behind
    // and are found through the companions option.
    for (const auto& entry : fs::directory_iterator(source_dir / "examples"))
        if (entry.path().extension() == ".bas" || entry.path().extension() == ".keys")
            fs::copy_file(entry.path(), work / entry.path().filename());
    std::ostringstream out, err;
    EXPECT_EQ(run_tests({"--companions", (source_dir / "tests/examples").string(), work.string()},
                        out, err),
              runner_passed)
        << out.str() << err.str();
    // The fixed count keeps an example that was not copied or not found from going unnoticed; it
    // has to be changed when an example is added or removed.
    EXPECT_TRUE(out.str().ends_with("\n7 passed, 0 failed\n")) << out.str();
}

}  // namespace
}  // namespace tobz::runner
