// SPDX-License-Identifier: GPL-2.0-or-later
// tobz on the command line against what a source can get wrong: odd bytes and lengths, programs
// at the edges of what the image and tables hold, and every compile error at its column (the
// arguments and paths are command_line_test.cpp and output_files_test.cpp). On every failure: the
// exact report, status 1, nothing on standard output, no HEX file, and a listing that stops at the
// failing construct.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fileio/intel_hex.h"
#include "tests/support/report_check.h"
#include "tests/support/run_helpers.h"

namespace fs = std::filesystem;
using tobz::harness::CliResult;
using tobz::harness::read_file;
using tobz::harness::run_tobz_args;
using tobz::harness::ScratchDir;
using tobz::harness::write_file;

namespace {

// "!" lines of NOPs that add up to n bytes of user code.
std::string raw_filler(std::size_t n) {
    return tobz::harness::raw_byte_lines(n);
}

constexpr std::size_t common_size = 1425;
// The image ends at 0x790C: the runtime writes the system byte 0x790D at every start.
constexpr std::size_t image_room = 0x790D - 0x0100;
constexpr std::size_t closing_jump = 3;

struct Compiled {
    CliResult cli;
    std::string listing;
    bool hex_exists;
    std::string hex;
};

// Compiles source as dir/prog.bas on the real command line.
Compiled compile_file(const ScratchDir& dir, std::string_view source,
                      std::string name = "prog.bas") {
    fs::path src = dir / name;
    write_file(src, source);
    Compiled c;
    c.cli = run_tobz_args({src.string()});
    fs::path base = src;
    base.replace_extension();
    c.listing = read_file(base.string() + ".asm");
    c.hex_exists = fs::exists(base.string() + ".ihx");
    c.hex = read_file(base.string() + ".ihx");
    return c;
}

std::string caret(int column) {
    return std::string(static_cast<std::size_t>(column > 1 ? column - 1 : 1), ' ') + "^\n";
}

}  // namespace

TEST(SourceBytes, CrLfLinesCompileLikeLfLines) {
    ScratchDir dir;
    Compiled lf = compile_file(dir, "A=1\nPRINT A:\"HI\"\nIF A GOTO #E\n#E END\n", "lf.bas");
    Compiled crlf =
        compile_file(dir, "A=1\r\nPRINT A:\"HI\"\r\nIF A GOTO #E\r\n#E END\r\n", "crlf.bas");
    ASSERT_EQ(lf.cli.status, 0) << lf.cli.err;
    ASSERT_EQ(crlf.cli.status, 0) << crlf.cli.err;
    EXPECT_TRUE(crlf.hex == lf.hex) << "the images differ";
    Compiled short_lf = compile_file(dir, "A=1\nB=2\n", "short_lf.bas");
    Compiled short_crlf = compile_file(dir, "A=1\r\nB=2\r\n", "short_crlf.bas");
    ASSERT_EQ(short_crlf.cli.status, 0) << short_crlf.cli.err;
    EXPECT_TRUE(short_crlf.hex == short_lf.hex) << "the images differ";
}

// The carriage return of a CR LF line end is no character of the line: a line of 255
// characters is read the same with either line end, not refused as too long at column 256
// when the CR follows it. Not at the end of a line it is a character like any other.
TEST(SourceBytes, AFullLineEndingInCrLfIsNotTooLong) {
    ScratchDir dir;
    std::string line = "REM" + std::string(252, 'x');
    Compiled lf = compile_file(dir, line + "\nA=1\n", "lf.bas");
    Compiled crlf = compile_file(dir, line + "\r\nA=1\r\n", "crlf.bas");
    ASSERT_EQ(lf.cli.status, 0) << lf.cli.err;
    EXPECT_EQ(crlf.cli.status, 0) << crlf.cli.err;
    EXPECT_TRUE(crlf.hex == lf.hex) << "the images differ";
    EXPECT_EQ(compile_file(dir, line + "\rA=1\n", "cr.bas").cli.status, 1);
}

TEST(SourceBytes, AnErrorOnACrLfLineShowsTheLineAsRead) {
    ScratchDir dir;
    Compiled c = compile_file(dir, "A=1\r\nB=\r\n");
    std::string path = (dir / "prog.bas").string();
    EXPECT_EQ(c.cli.status, 1);
    EXPECT_EQ(c.cli.out, "");
    EXPECT_EQ(c.cli.err, path + ":2:3:syntax error\nB=\r\n" + caret(3));
    EXPECT_FALSE(c.hex_exists);
}

TEST(SourceBytes, NulEndsTheLineForTheCompiler) {
    ScratchDir dir;
    Compiled with_nul = compile_file(dir, std::string("A=1\0B=2\nPRINT A\n", 16), "nul.bas");
    Compiled plain = compile_file(dir, "A=1\nPRINT A\n", "plain.bas");
    ASSERT_EQ(with_nul.cli.status, 0) << with_nul.cli.err;
    EXPECT_TRUE(with_nul.hex == plain.hex) << "the images differ";

    Compiled leading = compile_file(dir, std::string("\0A=1\n", 5), "lead.bas");
    EXPECT_EQ(leading.cli.status, 1);
    std::string head = (dir / "lead.bas").string() + ":1:1:syntax error\n";
    EXPECT_EQ(leading.cli.err.substr(0, head.size()), head);
    EXPECT_EQ(tobz::harness::check_outcome_shape(leading.cli.status, leading.cli.out,
                                                 leading.cli.err, (dir / "lead.bas").string()),
              "");
    EXPECT_FALSE(leading.hex_exists);
}

TEST(SourceBytes, NonAsciiBytes) {
    ScratchDir dir;
    // Inside a quoted constant, a text and a comment they are data; as a statement, an error.
    Compiled ok = compile_file(dir, "A=\"\xE9\"\n\"\xC3\xA9\"\nREM \xFF\xFE\n", "ok.bas");
    ASSERT_EQ(ok.cli.status, 0) << ok.cli.err;
    auto image = tobz::fileio::hex_bytes(ok.hex);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->at(0x0691), 0x3E);
    EXPECT_EQ(image->at(0x0692), 0xE9);

    Compiled bad = compile_file(dir, "A=1 \xC3\xA9\n", "bad.bas");
    EXPECT_EQ(bad.cli.status, 1);
    EXPECT_EQ(bad.cli.err,
              (dir / "bad.bas").string() + ":1:5:syntax error\nA=1 \xC3\xA9\n" + caret(5));
    EXPECT_FALSE(bad.hex_exists);
}

TEST(SourceBytes, ALineOf255CharactersIsRead) {
    ScratchDir dir;
    std::string line = "REM" + std::string(252, 'x');
    ASSERT_EQ(line.size(), 255u);
    // The line after it is still line 2: the newline of a full line starts no extra line.
    Compiled c = compile_file(dir, line + "\nB=\n");
    EXPECT_EQ(c.cli.err, (dir / "prog.bas").string() + ":2:3:syntax error\nB=\n" + caret(3));
    Compiled fine = compile_file(dir, line + "\nA=1\n", "f.bas");
    EXPECT_EQ(fine.cli.status, 0) << fine.cli.err;
    Compiled last = compile_file(dir, line, "nonl.bas");  // without a final newline
    EXPECT_EQ(last.cli.status, 0) << last.cli.err;
    // A statement that fills the line up to its last character.
    std::string statement = "A=" + std::string(252, '1') + " ";
    ASSERT_EQ(statement.size(), 255u);
    EXPECT_EQ(compile_file(dir, statement + "\n", "s.bas").cli.status, 0);
    EXPECT_EQ(compile_file(dir, statement, "s_nonl.bas").cli.status, 0);
}

TEST(SourceBytes, ALineOf256CharactersIsTooLong) {
    ScratchDir dir;
    // Two statements far apart: a line that were cut into pieces would compile both.
    const std::string line = "A=1" + std::string(250, ' ') + "B=2";
    ASSERT_EQ(line.size(), 256u);
    Compiled c = compile_file(dir, "C=3\n" + line + "\nD=4\n");
    EXPECT_EQ(c.cli.status, 1);
    EXPECT_EQ(c.cli.out, "");
    EXPECT_EQ(c.cli.err,
              (dir / "prog.bas").string() + ":2:256:line too long\n" + line + "\n" + caret(256));
    EXPECT_EQ(
        tobz::harness::check_outcome_shape(1, c.cli.out, c.cli.err, (dir / "prog.bas").string()),
        "");
    EXPECT_FALSE(c.hex_exists);
    // Nothing of the long line or after it was compiled.
    EXPECT_EQ(c.listing.find("line2_top"), std::string::npos);
    EXPECT_EQ(c.listing.find("var_b"), std::string::npos);
    EXPECT_EQ(c.listing.find("line3_top"), std::string::npos);
    EXPECT_EQ(c.listing.find("D=4"), std::string::npos);
}

TEST(SourceBytes, AfterTheEndMarkerLongLinesAreOnlyCopied) {
    ScratchDir dir;
    std::string line = "REM" + std::string(300, 'x');
    Compiled c = compile_file(dir, "A=1\n.\n" + line + "\nB=\n");
    EXPECT_EQ(c.cli.status, 0) << c.cli.err;
    EXPECT_NE(c.listing.find("\n; " + line + "\n; B=\n"), std::string::npos);
}

TEST(ImageSize, AProgramThatJustFits) {
    ScratchDir dir;
    Compiled c = compile_file(dir, raw_filler(image_room - common_size - closing_jump));
    ASSERT_EQ(c.cli.status, 0) << c.cli.err;
    EXPECT_EQ(c.cli.out, "Completed. " + (dir / "prog.ihx").string() + " 0100-790c\n");
    auto image = tobz::fileio::hex_bytes(c.hex);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), 30733u);
    EXPECT_EQ(image->rbegin()->first, 0x790Cu);
    EXPECT_NE(c.listing.find("; Size=30733 (0x0100-0x790c)\n"), std::string::npos);
}

TEST(ImageSize, ProgramsOneByteTooLarge) {
    struct Case {
        const char* name;
        std::string source;
        std::string report;        // after "<path>:"
        std::string listing_tail;  // the listing ends with this, when given
    };
    const std::size_t user = image_room - common_size - closing_jump;
    const std::string full = raw_filler(user + closing_jump);
    const auto full_lines = std::count(full.begin(), full.end(), '\n');
    const std::string six_left = raw_filler(user + closing_jump - 6);
    const auto six_left_lines = std::count(six_left.begin(), six_left.end(), '\n');
    const Case cases[] = {
        // The closing jump no longer fits.
        {"closing jump", raw_filler(user + 1), "program too large\n", ""},
        // A statement runs past the end: the image is full before its line.
        {"statement", full + "!00\n",
         std::to_string(full_lines + 1) + ":1:program too large\n!00\n" + caret(1), ""},
        {"assignment", full + "A=1\n",
         std::to_string(full_lines + 1) + ":1:program too large\nA=1\n" + caret(1), ""},
        // Six bytes left: A=1 takes five, PRINT's ld a,#57 does not fit; the listing ends with
        // the last instruction that fitted.
        {"second statement of a line", six_left + "A=1 PRINT 12345\nB=2\n",
         std::to_string(six_left_lines + 1) + ":5:program too large\nA=1 PRINT 12345\n" + caret(5),
         "\tld (#0x0114),a ; var_a\n"},
        // The code fits, the module that PRINT needs (3 bytes) does not.
        {"module", "PRINT 0\n" + raw_filler(user - 4 - 3 + 1), "program too large\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        Compiled r = compile_file(dir, c.source);
        const std::string path = (dir / "prog.bas").string();
        EXPECT_EQ(r.cli.status, 1);
        EXPECT_EQ(r.cli.out, "");
        EXPECT_EQ(r.cli.err, path + ":" + c.report);
        if (c.report[0] != 'p') {  // a report with a line and column
            EXPECT_EQ(tobz::harness::check_outcome_shape(1, r.cli.out, r.cli.err, path), "");
        }
        EXPECT_FALSE(r.hex_exists);
        ASSERT_GE(r.listing.size(), c.listing_tail.size());
        EXPECT_EQ(r.listing.substr(r.listing.size() - c.listing_tail.size()), c.listing_tail);
    }
    // One byte less than the module case fits, and fills the image.
    ScratchDir dir;
    Compiled fits = compile_file(dir, "PRINT 0\n" + raw_filler(user - 4 - 3));
    EXPECT_EQ(fits.cli.status, 0) << fits.cli.err;
    auto image = tobz::fileio::hex_bytes(fits.hex);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), 30733u);
}

// 4 sigils x (52 letters + 6 signs) = 232 label keys, with the 40 module keys and the line end
// more than the 256 slots of a fixed table.
TEST(Tables, All232LabelKeysAnd40ModulesInOneProgram) {
    std::vector<std::string> keys;
    for (char sigil : std::string("#$%&")) {
        for (char c = 'A'; c <= 'Z'; ++c) keys.push_back({sigil, c});
        for (char c = 'a'; c <= 'z'; ++c) keys.push_back({sigil, c});
        for (char c : std::string(";<=>?@")) keys.push_back({sigil, c});
    }
    ASSERT_EQ(keys.size(), 232u);
    std::string src;
    // Every module once: statements, then the expression functions and operators.
    src += "STOP:VAL:CURSOR 0:LPRINT 0:CLEAR 0:PAUSE 0:PRINT 0:WAIT 0:POKE 0:BEEP 0\n";
    src += "CHR$ 0:DIM 0:CLS 0:TROFF 0,0:TRON 0,0:COS 0,0:SIN 0,0:ON 0,0\n";
    src += "GRAD 00\nDEG 00\n\"X\"\nDMS \"X\"\n{0=0\n{0;00\n";
    src += "A=INKEY$+INPUT+AREAD+READ+INT+PEEK 0+RND 0+LOG 0+EXP 0+ABS 0+SGN 0+SQR 0+PI 0,0\n";
    src += "A=A*2/3%4\nIF A=1 PRINT 1\n";
    // Forward references to every key, then every definition.
    for (std::size_t i = 0; i < keys.size(); ++i) src += "GOSUB " + keys[i] + "\n";
    src += "END\n";
    for (const auto& k : keys) src += k + " RETURN\n";
    ScratchDir dir;
    Compiled c = compile_file(dir, src);
    ASSERT_EQ(c.cli.status, 0) << c.cli.err;
    std::size_t symbols = c.listing.find("; Symbols\n");
    ASSERT_NE(symbols, std::string::npos);
    std::string table = c.listing.substr(symbols);
    for (const auto& k : keys) EXPECT_NE(table.find("\n; " + k + "\t0x"), std::string::npos) << k;
    for (const char* m :
         {"abs",  "aread", "array",  "array_get", "array_set", "beep",   "chr",      "clear",
          "cls",  "cos",   "cursor", "deg",       "dim",       "div",    "dms",      "exp",
          "grad", "inkey", "input",  "int",       "log",       "lprint", "mod",      "mul",
          "on",   "pause", "peek",   "pi",        "poke",      "print",  "printstr", "read",
          "rnd",  "sgn",   "sin",    "stop",      "troff",     "tron",   "val",      "wait"}) {
        EXPECT_NE(table.find(std::string("\n; ") + m + "\t0x"), std::string::npos) << m;
    }
}

// Far more references pending at once than a pool of 256 nodes: labels and modules alike.
TEST(Tables, MoreThan256PendingReferences) {
    const int n = 300;
    std::string src;
    for (int i = 0; i < n; ++i) src += "IF A GOTO #Z:PRINT 0\n";
    src += "#Z END\n";
    ScratchDir dir;
    Compiled c = compile_file(dir, src);
    ASSERT_EQ(c.cli.status, 0) << c.cli.err;
    auto image = tobz::fileio::hex_bytes(c.hex);
    ASSERT_TRUE(image);
    auto word = [&](std::uint32_t a) { return image->at(a) | image->at(a + 1) << 8; };
    // Each line: 3A 14 01 (ld a,(A)), B7 (or a), C2 lo hi (jp nz), AF (xor a), CD lo hi (call).
    const std::uint32_t line_size = 11, first = 0x0691;
    const std::uint32_t label = first + n * line_size;  // #Z: the END
    const std::uint32_t print = label + 3 + 3;          // after END and the closing jump
    for (int i = 0; i < n; ++i) {
        std::uint32_t at = first + static_cast<std::uint32_t>(i) * line_size;
        ASSERT_EQ(image->at(at + 4), 0xC2) << i;
        EXPECT_EQ(word(at + 5), label) << "jump " << i;
        ASSERT_EQ(image->at(at + 8), 0xCD) << i;
        EXPECT_EQ(word(at + 9), print) << "call " << i;
    }
}

// Every CompileError at the column the cursor stands on, with the line and the caret; and the
// listing on disk ends with what the failing line had emitted.
TEST(CompileErrors, EachAtItsColumn) {
    struct Case {
        const char* source;
        int line, column;
        const char* message;
        const char* listing_tail;  // the listing ends with this
    };
    const Case cases[] = {
        {"A=\n", 1, 3, "syntax error", "line1_top:\n"},
        {"PRINT\n", 1, 6, "syntax error", "line1_top:\n"},
        {"\n", 1, 1, "syntax error", "line1_top:\n"},
        {"10\n", 1, 3, "syntax error", "line1_top:\n"},
        {"A=1:\n", 1, 5, "syntax error", "\tld (#0x0114),a ; var_a\n"},
        {"A=1\nB=2+\n", 2, 5, "syntax error", "\tld a,#2\n"},
        {"IF A>B GOTO #L\n", 1, 5, "syntax error", "\tjp z,line1_last\n"},
        {"GOTO 10\n", 1, 6, "syntax error", "line1_top:\n"},
        {"#1\n", 1, 2, "syntax error", "line1_top:\n"},
        {"A=-1\n", 1, 3, "syntax error", "line1_top:\n"},
        {"DMS X\n", 1, 5, "syntax error", "line1_top:\n"},
        {"{5+1\n", 1, 5, "syntax error", "\tinc a\n"},
        {"!3E0\n", 1, 5, "wrong hex data", "\t.db 0x3e\n"},
        {"GRAD\n", 1, 5, "wrong hex data", "\tcall grad\n"},
        {"GRAD 123\n", 1, 9, "wrong hex data", "\t.db 0x12\n"},
        {"\"\"\n", 1, 2, "wrong string", "\tcall printstr\n"},
        {"DMS \"}}\"\n", 1, 6, "wrong string", "\tcall dms\n"},
        {"DATA\n", 1, 5, "wrong constant", "line1_top:\n"},
        {"DATA 1,,2\n", 1, 8, "wrong constant", "\t.db 1\n"},
        {"#A\n#A\n", 2, 3, "duplicate label", "line2_top:\n"},
        {"#A PRINT 1:#A\n", 1, 14, "duplicate label", "\tcall print\n"},
        // "wrong variable" has no source text: every place that reads a variable falls back to
        // another form or reports a syntax error.
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ScratchDir dir;
        Compiled r = compile_file(dir, c.source);
        std::string text = c.source;
        std::size_t start = 0;
        for (int l = 1; l < c.line; ++l) start = text.find('\n', start) + 1;
        std::string line = text.substr(start, text.find('\n', start) - start + 1);
        std::string path = (dir / "prog.bas").string();
        EXPECT_EQ(r.cli.status, 1);
        EXPECT_EQ(r.cli.out, "");
        EXPECT_EQ(r.cli.err, path + ":" + std::to_string(c.line) + ":" + std::to_string(c.column) +
                                 ":" + c.message + "\n" + line + caret(c.column));
        EXPECT_FALSE(r.hex_exists);
        std::string tail = c.listing_tail;
        ASSERT_GE(r.listing.size(), tail.size());
        EXPECT_EQ(r.listing.substr(r.listing.size() - tail.size()), tail)
            << r.listing.substr(r.listing.size() > 200 ? r.listing.size() - 200 : 0);
    }
}

TEST(CompileErrors, UnknownLabelIsTheFirstInTableOrder) {
    ScratchDir dir;
    Compiled r = compile_file(dir, "GOSUB #Q\nGOTO #B\nPRINT 1\n");
    EXPECT_EQ(r.cli.status, 1);
    EXPECT_EQ(r.cli.out, "");
    EXPECT_EQ(r.cli.err, (dir / "prog.bas").string() + ":#Q:unknown label\n");
    EXPECT_FALSE(r.hex_exists);
    EXPECT_TRUE(fs::exists(dir / "prog.asm"));
    // The listing is written up to the symbols; the size line is missing.
    EXPECT_NE(r.listing.find("; Symbols\n"), std::string::npos);
    EXPECT_EQ(r.listing.find("; Size="), std::string::npos);
}

TEST(CompileErrors, NothingIsCompiledAfterTheEndMarker) {
    ScratchDir dir;
    Compiled r = compile_file(dir, "A=1\n. stop here\nB=\n#A\n#A\n");
    EXPECT_EQ(r.cli.status, 0) << r.cli.err;
    EXPECT_NE(r.listing.find("; B=\n; #A\n; #A\n"), std::string::npos);
}
