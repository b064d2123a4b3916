// SPDX-License-Identifier: GPL-2.0-or-later
// The files a run writes: names from the source path, contents equal to the in-memory result,
// what happens when a file cannot be created or written, and the refusal to overwrite the source.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "driver/compile_driver.h"
#include "fileio/intel_hex.h"
#include "output/hex_writer.h"
#include "tests/support/run_helpers.h"

namespace tobz {
namespace {

namespace fs = std::filesystem;

using harness::CliResult;
using harness::read_file;
using harness::ScratchDir;
using harness::write_file;

// Every run here passes one argument more, which the command ignores.
CliResult run_on(const std::string& path) {
    return harness::run_tobz_args({path, "ignored"});
}

class OutputFiles : public testing::Test {
  protected:
    std::string at(const std::string& name) const { return (folder / name).string(); }

    ScratchDir folder;
};

TEST_F(OutputFiles, WritesListingAndHexNextToTheSource) {
    const std::string source = "10 A=5\n20 PRINT A\n";
    write_file(at("prog.bas"), source);
    const CliResult result = run_on(at("prog.bas"));
    ASSERT_EQ(result.status, 0) << result.err;
    const CompileOutcome expected = compile_text(source, at("prog.bas"));
    EXPECT_EQ(result.out, expected.out);
    EXPECT_EQ(result.out.rfind("Completed. " + at("prog.ihx") + " 0100-", 0), 0u);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(read_file(at("prog.asm")), expected.listing);
    EXPECT_EQ(read_file(at("prog.ihx")), fileio::format_hex_records(expected.image, 0x0100));
    EXPECT_FALSE(fs::exists(at("prog.ihx.tmp")));
}

TEST_F(OutputFiles, CompileErrorKeepsThePartialListingAndWritesNoHex) {
    write_file(at("bad.bas"), "A=1\nB=+\n");
    const CliResult result = run_on(at("bad.bas"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, at("bad.bas") + ":2:3:syntax error\nB=+\n  ^\n");
    EXPECT_EQ(read_file(at("bad.asm")), compile_text("A=1\nB=+\n", at("bad.bas")).listing);
    EXPECT_FALSE(fs::exists(at("bad.ihx")));
}

struct LargeCase {
    const char* what;
    int lines;         // of "A=B+1:PRINT A"
    const char* tail;  // a last line
    int status;
};

// Listings of several times the size the file is written in at once, so that the file is written
// in several parts: it must hold the same bytes as the listing made in memory, also when the
// compilation fails near the end or when the image overflows.
TEST_F(OutputFiles, LargeListingsOnDiskEqualTheListingInMemory) {
    const LargeCase cases[] = {
        {"compiles", 2000, "END\n", 0},
        {"fails on the last line", 2000, "B=+\n", 1},
        {"image overflows", 3000, "END\n", 1},
        {"unknown label after the last line", 2000, "GOTO #Z\n", 1},
    };
    for (const LargeCase& row : cases) {
        std::string source;
        for (int i = 0; i < row.lines; ++i) source += "A=B+1:PRINT A\n";
        source += row.tail;
        write_file(at("big.bas"), source);
        const CliResult result = run_on(at("big.bas"));
        const CompileOutcome expected = compile_text(source, at("big.bas"));
        EXPECT_EQ(result.status, row.status) << row.what;
        EXPECT_EQ(expected.status, row.status) << row.what;
        EXPECT_EQ(result.err, expected.err) << row.what;
        EXPECT_GT(expected.listing.size(), 200'000u) << row.what;
        EXPECT_EQ(read_file(at("big.asm")), expected.listing) << row.what;
    }
}

// The base name is the path without its last extension; dots in directories are no extension.
TEST(Paths, OutputNamesFromTheSourcePath) {
    struct Case {
        const char* source;  // relative to the scratch directory
        const char* base;
    };
    const Case cases[] = {
        {"prog", "prog"},
        {"prog.bas", "prog"},
        {"a.b.c", "a.b"},
        {"prog.", "prog"},
        {"src.d/prog", "src.d/prog"},
        {"src.d/prog.bas", "src.d/prog"},
        {".hidden", ""},
        {"v1.2/x.y.bas", "v1.2/x.y"},
        // A backslash or a colon also ends a directory or drive part, even in a plain name.
        {"a.b\\prog", "a.b\\prog"},
        {"d.e:prog", "d.e:prog"},
        {"d:p.q", "d:p"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ScratchDir dir;
        fs::create_directories(dir / "src.d");
        fs::create_directories(dir / "v1.2");
        fs::path src = dir / c.source;
        write_file(src, "END\n");
        const CliResult r = run_on(src.string());
        std::string base = (dir.path() / "").string() + c.base;
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "Completed. " + base + ".ihx 0100-0696\n");
        EXPECT_TRUE(fs::exists(base + ".asm"));
        EXPECT_TRUE(fs::exists(base + ".ihx"));
    }
}

TEST(Paths, RelativePathsNameTheFilesAsGiven) {
    ScratchDir dir;
    fs::create_directories(dir / "in.dir");
    write_file(dir / "in.dir" / "game", "PRINT 5\n");
    fs::path saved = fs::current_path();
    fs::current_path(dir.path());
    const CliResult r = run_on("./in.dir/game");
    const CliResult missing = run_on("in.dir/nothing.bas");
    fs::current_path(saved);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Completed. ./in.dir/game.ihx 0100-069b\n");
    EXPECT_TRUE(fs::exists(dir / "in.dir" / "game.asm"));
    EXPECT_EQ(missing.err, "Cannot open in.dir/nothing.bas\n");
}

TEST(Paths, ReadOnlyOutputDirectoryForAnOrdinaryUser) {
    if (harness::running_as_root())
        GTEST_SKIP() << "root writes everywhere; see OutputsThatCannotBeCreated";
    ScratchDir dir;
    fs::create_directory(dir / "ro");
    write_file(dir / "ro" / "p.bas", "A=1\n");
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    const CliResult r = run_on((dir / "ro" / "p.bas").string());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Cannot open " + (dir / "ro" / "p.asm").string() + "\n");
    EXPECT_FALSE(fs::exists(dir / "ro" / "p.ihx"));
}

// Output paths that cannot be created even by root: a directory in the way, or a symbolic link
// into a directory that does not exist. The HEX file is written beside its name (.tmp) and
// renamed into place, so both names can be in the way.
TEST(Paths, OutputsThatCannotBeCreated) {
    struct Case {
        const char* name;
        const char* blocked;  // what stands in the way
        bool as_directory;    // else a dangling link
        const char* message;
    };
    const Case cases[] = {
        {"listing is a directory", "p.asm", true, "Cannot open p.asm"},
        {"listing link dangles", "p.asm", false, "Cannot open p.asm"},
        {"hex is a directory", "p.ihx", true, "Cannot write p.ihx"},
        {"hex scratch name is a directory", "p.ihx.tmp", true, "Cannot open p.ihx"},
        {"hex scratch link dangles", "p.ihx.tmp", false, "Cannot open p.ihx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        write_file(dir / "p.bas", "PRINT 1\n");
        fs::path blocked = dir / c.blocked;
        if (c.as_directory)
            fs::create_directory(blocked);
        else
            fs::create_symlink(dir / "absent" / "x", blocked);
        const CliResult r = run_on((dir / "p.bas").string());
        std::string message = c.message;
        std::string named = message.substr(message.find(' ', 7) + 1);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "") << "no completion line after a failed output";
        EXPECT_EQ(r.err,
                  message.substr(0, message.size() - named.size()) + (dir / named).string() + "\n");
        EXPECT_FALSE(fs::is_regular_file(dir / "p.ihx"));
        if (std::string(c.blocked) != "p.ihx") {
            EXPECT_FALSE(fs::exists(dir / "p.ihx"));
        }
        if (std::string(c.blocked) != "p.asm") {
            // The listing was finished before the HEX file was attempted.
            EXPECT_NE(read_file(dir / "p.asm").find("; Size="), std::string::npos);
        }
    }
}

// A full device accepts the open and refuses the bytes: the write error must not pass silently,
// no HEX file may appear, and a HEX file of an earlier run stays as it was.
TEST(Paths, OutputsThatCannotBeWritten) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    struct Case {
        const char* blocked;
        const char* named;
        const char* earlier_hex;  // the HEX file before the run, or null
    };
    for (Case c : {Case{"p.asm", "p.asm", nullptr}, Case{"p.ihx.tmp", "p.ihx", nullptr},
                   Case{"p.ihx.tmp", "p.ihx", "old\n"}}) {
        SCOPED_TRACE(std::string(c.blocked) + (c.earlier_hex ? " over an earlier file" : ""));
        ScratchDir dir;
        write_file(dir / "p.bas", "PRINT 1\n");
        if (c.earlier_hex) write_file(dir / "p.ihx", c.earlier_hex);
        fs::create_symlink("/dev/full", dir / c.blocked);
        const CliResult r = run_on((dir / "p.bas").string());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Cannot write " + (dir / c.named).string() + "\n");
        if (c.earlier_hex) {
            EXPECT_EQ(read_file(dir / "p.ihx"), c.earlier_hex);
            EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "p.ihx.tmp")));
        } else {
            EXPECT_FALSE(fs::exists(dir / "p.ihx"));
        }
    }
}

// Every entry of the folder with what it holds: a link as its target, a file as its bytes.
std::map<std::string, std::string> folder_contents(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        contents[name] = entry.is_symlink() ? "-> " + fs::read_symlink(entry.path()).string()
                                            : read_file(entry.path());
    }
    return contents;
}

enum class Link { none, symbolic, hard };

struct SourceOutputCase {
    const char* what;
    const char* file;    // the file holding the program
    const char* given;   // the path given to tobz: the file, or a symbolic link to it
    const char* output;  // the output that would replace the program
    Link link;           // how the output is made a link to the file, if it is one
};

// A source named like one of its outputs, or reached through one of them by a link, is refused
// before any file is written: the folder is left exactly as it was.
TEST_F(OutputFiles, AnOutputThatIsTheSourceIsRefusedAndNothingIsTouched) {
    const SourceOutputCase cases[] = {
        {"source named like the listing", "self.asm", "self.asm", "self.asm", Link::none},
        {"source named like the HEX file", "s2.ihx", "s2.ihx", "s2.ihx", Link::none},
        {"source given through a link named like the listing", "real.bas", "link.asm", "link.asm",
         Link::none},
        {"listing is a symbolic link to it", "prog.bas", "prog.bas", "prog.asm", Link::symbolic},
        {"listing is a hard link to it", "prog.bas", "prog.bas", "prog.asm", Link::hard},
        {"HEX file is a symbolic link to it", "prog.bas", "prog.bas", "prog.ihx", Link::symbolic},
        {"HEX file is a hard link to it", "prog.bas", "prog.bas", "prog.ihx", Link::hard},
        {"HEX file's temporary is a link to it", "prog.bas", "prog.bas", "prog.ihx.tmp",
         Link::symbolic},
    };
    const std::string program = "10 PRINT \"KEEP ME\"\n";
    for (const SourceOutputCase& row : cases) {
        fs::remove_all(folder.path());
        fs::create_directories(folder.path());
        write_file(at(row.file), program);
        if (std::string(row.given) != row.file) fs::create_symlink(row.file, at(row.given));
        if (row.link == Link::symbolic) fs::create_symlink(row.file, at(row.output));
        if (row.link == Link::hard) fs::create_hard_link(at(row.file), at(row.output));
        const std::map<std::string, std::string> before = folder_contents(folder.path());
        const CliResult result = run_on(at(row.given));
        EXPECT_EQ(result.status, 1) << row.what;
        EXPECT_EQ(result.out, "") << row.what;
        EXPECT_EQ(result.err, "Cannot write " + at(row.output) + ": it is the source file\n")
            << row.what;
        EXPECT_EQ(folder_contents(folder.path()), before) << row.what;
        EXPECT_EQ(read_file(at(row.file)), program) << row.what;
    }
}

// The refusal comes after the source is opened: a missing source is still "Cannot open".
TEST_F(OutputFiles, AMissingSourceNamedLikeAnOutputCannotBeOpened) {
    const CliResult result = run_on(at("self.asm"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Cannot open " + at("self.asm") + "\n");
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

// Only the very file counts: an output that merely holds the same text is replaced as usual.
TEST_F(OutputFiles, AnOutputWithTheSourcesTextIsNoSource) {
    write_file(at("prog.bas"), "A=1\n");
    write_file(at("prog.asm"), "A=1\n");
    write_file(at("prog.ihx"), "A=1\n");
    const CliResult result = run_on(at("prog.bas"));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file(at("prog.asm")), compile_text("A=1\n", at("prog.bas")).listing);
}

}  // namespace
}  // namespace tobz
