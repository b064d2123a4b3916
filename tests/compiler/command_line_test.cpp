// SPDX-License-Identifier: GPL-2.0-or-later
// The command line: usage, --help, --version, the arguments after the first, and the source that
// cannot be read (which leaves nothing behind).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_helpers.h"

namespace tobz {
namespace {

namespace fs = std::filesystem;
using harness::CliResult;
using harness::run_tobz_args;
using harness::ScratchDir;
using harness::write_file;

// Runs the compiler with various argument lists and checks exit status, standard output and
// standard error separately, so a message on the wrong stream fails. The first tests settle how
// the arguments are read; the Paths tests then pass sources that cannot be opened and check that
// neither a listing nor a HEX file appears beside them. Tests that need files make them in a
// ScratchDir of their own.
TEST(CommandLine, NoArgumentIsTheUsageError) {
    const CliResult result = run_tobz_args({});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "USAGE: tobz [source file]\n");
}

#ifdef TOBZ_BINARY
// Repeats the usage check on the built executable as a process of its own, when the build names
// one.
TEST(CommandLine, TheBinaryWithoutArgumentOrInput) {
    const CliResult result = harness::run_process(TOBZ_BINARY, {});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "USAGE: tobz [source file]\n");
}
#endif

TEST(CommandLine, HelpGoesToStandardOutput) {
    const CliResult result = run_tobz_args({"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // rfind with position 0 can match only at the start, so a result of 0 means that the help
    // begins with the usage line.
    EXPECT_EQ(result.out.rfind("USAGE: tobz [source file]\n", 0), 0u);
    EXPECT_NE(result.out.find("--version"), std::string::npos);
}

TEST(CommandLine, VersionGoesToStandardOutput) {
    const CliResult result = run_tobz_args({"--version"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "tobz 0.1.0\n");
}

TEST(CommandLine, OptionsCountOnlyAsTheOnlyArgument) {
    const CliResult result = run_tobz_args({"--help", "more"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // With a second argument present, --help is taken as the name of a source file.
    EXPECT_EQ(result.err, "Cannot open --help\n");
}

TEST(CommandLine, ArgumentsAfterTheFirstAreIgnored) {
    ScratchDir dir;
    write_file(dir / "a.bas", "A=1\n");
    const CliResult result =
        run_tobz_args({(dir / "a.bas").string(), "--what", (dir / "missing").string()});
    EXPECT_EQ(result.status, 0) << result.err;
    // The common module's 1425 bytes fill 0x0100 to 0x0690, A=1 takes five up to 0x0695, and the
    // closing jump takes three, ending at 0x0698.
    EXPECT_EQ(result.out, "Completed. " + (dir / "a.ihx").string() + " 0100-0698\n");
}

// Sources that cannot be opened, by routes that hold for root as well as for other users.
TEST(Paths, UnopenableSourcesLeaveNothingBehind) {
    ScratchDir dir;
    fs::create_directory(dir / "dir.bas");
    write_file(dir / "file", "A=1\n");
    const std::vector<fs::path> sources = {
        dir / "missing.bas",
        dir / "no" / "such" / "dir" / "p.bas",
        "/nonexistent/folder/prog.bas",
        dir / "dir.bas",         // a directory: opens on some systems, never reads
        "/",                     // a directory without a file name
        dir / "file" / "p.bas",  // a regular file used as a directory
    };
    for (const fs::path& src : sources) {
        SCOPED_TRACE(src.string());
        const CliResult result = run_tobz_args({src.string()});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "Cannot open " + src.string() + "\n");
        fs::path base = src;
        // Output names replace the source's extension: dir.bas would give dir.asm and dir.ihx.
        base.replace_extension();
        EXPECT_FALSE(fs::exists(base.string() + ".asm"));
        EXPECT_FALSE(fs::exists(base.string() + ".ihx"));
    }
}

TEST(Paths, UnreadableSourceForAnOrdinaryUser) {
    if (harness::running_as_root()) GTEST_SKIP() << "root reads every file; see UnopenableSources";
    ScratchDir dir;
    write_file(dir / "p.bas", "A=1\n");
    // Only the file loses its permissions. The directory stays writable, so the missing outputs
    // below show that the compiler created none, not that it was unable to.
    fs::permissions(dir / "p.bas", fs::perms::none);
    const CliResult result = run_tobz_args({(dir / "p.bas").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Cannot open " + (dir / "p.bas").string() + "\n");
    EXPECT_FALSE(fs::exists(dir / "p.asm"));
    EXPECT_FALSE(fs::exists(dir / "p.ihx"));
}

}  // namespace
}  // namespace tobz
