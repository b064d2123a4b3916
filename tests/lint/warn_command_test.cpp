// SPDX-License-Identifier: GPL-2.0-or-later
// tobz --warn on files: the same files, standard output and status as without it; the options
// stand only before the source path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/compile_driver.h"

namespace tobz {
namespace {

namespace fs = std::filesystem;

// Drives run_tobz in-process with a real argument vector and checks what --warn changes and what
// it leaves alone. Each test writes prog.bas with write_source and passes its path to run, which
// collects the status, both streams and the two files left beside the source. Two such Outcomes
// can then be compared field by field. A file the run did not write reads back as an empty string.
struct Outcome {
    int status;
    std::string out, err, listing, hex;
};

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class WarnCommand : public testing::Test {
  protected:
    void SetUp() override {
        // The folder is named after the running test, so tests running at the same time do not
        // overwrite each other's prog.bas.
        dir_ = fs::path(TOBZ_LINT_WORK) /
               testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    std::string write_source(const std::string& text) {
        const fs::path path = dir_ / "prog.bas";
        // The temporary stream closes at the end of this statement, so the whole text is on disk
        // before run_tobz opens it.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    Outcome run(std::vector<std::string> arguments) {
        // Old results go first; otherwise a run that writes nothing would be judged by the files
        // of the run before it.
        fs::remove(dir_ / "prog.asm");
        fs::remove(dir_ / "prog.ihx");
        std::vector<const char*> argv{"tobz"};
        // The pointers refer into arguments, a by-value parameter that outlives the run_tobz call.
        for (const std::string& a : arguments) argv.push_back(a.c_str());
        Outcome result;
        result.status =
            run_tobz(static_cast<int>(argv.size()), argv.data(), result.out, result.err);
        result.listing = read_file(dir_ / "prog.asm");
        result.hex = read_file(dir_ / "prog.ihx");
        return result;
    }
    fs::path dir_;
};

TEST_F(WarnCommand, CompilesExactlyAsWithoutIt) {
    // The second program fails at GOTO 10, so the failing path is compared too.
    for (const char* text : {"A=1000\nPRINT A\n", "IF A=5 THEN PRINT A\nGOTO 10\n"}) {
        const std::string path = write_source(text);
        const Outcome plain = run({path});
        const Outcome warned = run({"--warn", path});
        EXPECT_EQ(warned.status, plain.status) << text;
        EXPECT_EQ(warned.out, plain.out);
        EXPECT_EQ(warned.listing, plain.listing);
        EXPECT_EQ(warned.hex, plain.hex);
        EXPECT_NE(warned.err.find(": warning: "), std::string::npos);
        // The compiler's own messages stay as they are, after the warnings of their lines.
        EXPECT_NE(warned.err.find(plain.err), std::string::npos);
    }
}

TEST_F(WarnCommand, OptionsStandOnlyBeforeTheSourcePath) {
    const std::string path = write_source("A=1000\n");
    // A=1000 would draw a warning, so empty standard error shows that the late option had no
    // effect.
    EXPECT_EQ(run({path, "--warn"}).err, "");
    EXPECT_NE(run({"--warn", "--", path}).err.find("warning: 1000"), std::string::npos);
    EXPECT_NE(run({"--warn", "--warn=no-precedence", path}).err, "");

    // After -- even --warn is a file name.
    const Outcome dashed = run({"--", "--warn"});
    EXPECT_EQ(dashed.status, 1);
    EXPECT_EQ(dashed.err, "Cannot open --warn\n");
    EXPECT_EQ(run({"--warnings", path}).err, "Cannot open --warnings\n");

    for (std::vector<std::string> alone : {std::vector<std::string>{"--warn"}, {"--warn", "--"}}) {
        const Outcome usage = run(alone);
        EXPECT_EQ(usage.status, 1);
        EXPECT_EQ(usage.err, "USAGE: tobz [source file]\n");
    }
}

TEST_F(WarnCommand, AKindCanBeSwitchedOff) {
    const std::string path = write_source("A=1000\nIF A THEN\n");
    const Outcome quiet = run({"--warn=no-constant,no-then", path});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    const Outcome half = run({"--warn=no-constant", path});
    EXPECT_EQ(half.err.find("1000"), std::string::npos);
    EXPECT_NE(half.err.find("THEN"), std::string::npos);
}

TEST_F(WarnCommand, AnUnknownKindIsRefused) {
    const std::string path = write_source("A=1\n");
    const Outcome bad = run({"--warn=no-bogus", path});
    EXPECT_EQ(bad.status, 1);
    // rfind from position 0 is a prefix test.
    EXPECT_EQ(bad.err.rfind("tobz: --warn=no-bogus: unknown warning kind", 0), 0u) << bad.err;
    // run removed the old listing, so an empty one means nothing was written.
    EXPECT_EQ(bad.listing, "");
    EXPECT_EQ(run({"--warn=constant", path}).status, 1);
}

TEST_F(WarnCommand, HelpNamesTheOption) {
    const Outcome help = run({"--help"});
    EXPECT_NE(help.out.find("--warn"), std::string::npos);
}

}  // namespace
}  // namespace tobz
