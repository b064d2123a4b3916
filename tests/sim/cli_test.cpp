// SPDX-License-Identifier: GPL-2.0-or-later
// The tobz-sim command: its exit statuses, its messages, and the files it writes.
#include "sim/cli.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fileio/intel_hex.h"
#include "fileio/whole_file.h"
#include "sim/hex.h"
#include "tests/sim/golden.h"
#include "tests/sim/listing_builder.h"
#include "tests/sim/snippet.h"
#include "tests/support/run_helpers.h"

namespace tobz::sim {
namespace {

using test::Instr;
using test::ListingBuilder;
using test::Snippet;

namespace fs = std::filesystem;

// The samples of a 16-bit mono WAV file as write_wav lays it out (a 44-byte header).
std::vector<std::int16_t> wav_samples(const std::string& wav) {
    // Data shorter than the header gives no samples, which also keeps the subtraction below from
    // wrapping around. The sample bytes are copied as they stand, so this relies on a host with
    // the little-endian order of WAV.
    if (wav.size() < 44) return {};
    std::vector<std::int16_t> samples((wav.size() - 44) / 2);
    std::memcpy(samples.data(), wav.data() + 44, samples.size() * 2);
    return samples;
}

// Each test in a fresh folder of its own: a name made from the test's name alone is shared by
// every checkout on the machine that runs the suite at the same time.
class Cli : public ::testing::Test {
  protected:
    // Writes a file into the test's folder and returns its full path. The temporary stream is
    // closed at the end of its statement, so the contents are on disk before the path is used.
    // Binary mode keeps line ends as given, which the CRLF case needs. Writing to an existing name
    // replaces the file.
    std::string file(const std::string& name, const std::string& text) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    // Stores a snippet as Intel HEX loaded at 0x0100. The addresses expected in the fault and
    // limit messages count from there.
    std::string image(const Snippet& s, const std::string& name = "prog.ihx") {
        return file(name, fileio::format_hex_records(s.bytes, 0x0100));
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Calls the command in this process, with string streams in place of the standard ones. Both
    // are emptied first, so out() and err() hold the text of the latest run only; a test that
    // needs earlier output has to copy it before running again.
    int run(std::vector<std::string> args) {
        out_.str("");
        err_.str("");
        return run_command(args, out_, err_);
    }
    std::string out() const { return out_.str(); }
    std::string err() const { return err_.str(); }

    static std::string read(const std::string& p) { return fileio::whole_file_text(p); }

    harness::ScratchDir dir_;
    std::ostringstream out_, err_;
};

// ld a,#'H'; ld b,#1; ld de,#0; call 0xBFEE; ld a,#'I'; ld b,#1; ld de,#0x0101; call 0xBFEE; ret
Snippet hi_program() {
    // Each call gets its character in A, a 1 in B and its place in DE. The closing RET hands
    // control back to the system, which counts as a normal end. Tests that add code remove this
    // last byte first, or the added code would not be reached.
    Snippet s;
    s.ld_a('H').ld_b(1).ld_de(0x0000).call(0xBFEE);
    s.ld_a('I').ld_b(1).ld_de(0x0101).call(0xBFEE);
    return s.ret();
}

TEST_F(Cli, EndedProgramPrintsTheDisplayAndExitsZero) {
    EXPECT_EQ(run({image(hi_program())}), exit_ended);
    test::expect_golden("hi.txt", out());
    EXPECT_EQ(err(), "");
}

// The picture must not depend on the model code, so all four models are held to the same golden
// text.
TEST_F(Cli, TheSamePictureUnderEveryModel) {
    const std::string img = image(hi_program());
    for (const char* model : {"0", "1", "2", "5"}) {
        EXPECT_EQ(run({"--model", model, img}), exit_ended);
        EXPECT_EQ(out(), test::read_golden("hi.txt")) << "model " << model;
    }
}

TEST_F(Cli, HelpListsEveryOption) {
    EXPECT_EQ(run({"--help"}), exit_ended);
    // Each name is searched with two blanks before it and one after it. The blank after it matters
    // for names that begin another one: without it, "--key" would be found inside "--keys".
    for (const char* option :
         {"--model", "--font", "--limit", "--keys", "--key", "--break-at", "--png", "--scale",
          "--wav", "--clock", "--sample-rate", "--summary", "--profile", "--expect-screen",
          "--listing", "--no-listing", "--trace-ports", "--quiet", "--help"})
        EXPECT_NE(out().find(std::string("  ") + option + " "), std::string::npos) << option;
    EXPECT_NE(out().find("exit status"), std::string::npos);
}

TEST_F(Cli, UsageErrorsExitOne) {
    const std::string img = image(hi_program());
    // Covers the kinds of usage error: no image, an unknown option, two images, a number out of
    // range, a missing value, a word that is not a choice, and a value given to a switch. The
    // exact texts are checked in the next test.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--bogus", img},
        {img, img},
        {"--model", "256", img},
        {"--limit"},
        {"--font", "left", img},
        {"--summary=yes", img},
        {"-x", img},
        {"--scale", "0", img},
    };
    for (const auto& args : cases) {
        EXPECT_EQ(run(args), exit_usage) << (args.empty() ? "(no arguments)" : args[0]);
        EXPECT_NE(err().find("tobz-sim: "), std::string::npos);
    }
}

TEST_F(Cli, OptionErrorsNameTheOptionAndWhatItAccepts) {
    const std::string img = image(hi_program());
    // The largest unsigned 64-bit number, 2^64 - 1, which the messages quote as the upper limit
    // for T-states and for the clock.
    const std::string huge = "18446744073709551615";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Where the value is missing, the option comes after the image; placed before it, it would
    // take the image's path as its value. Those messages end without the "not '...'" part, since
    // there is nothing to quote. Both ways of giving a value, "--scale 0" and "--scale=65", lead
    // to the same wording.
    const Case cases[] = {
        {{"--scale", "0", img}, "--scale needs a number from 1 to 64, not '0'"},
        {{"--scale=65", img}, "--scale needs a number from 1 to 64, not '65'"},
        {{"--clock", "0", img}, "--clock needs a number from 1 to " + huge + ", not '0'"},
        {{"--sample-rate", "0", img}, "--sample-rate needs a number from 1 to 1000000, not '0'"},
        {{"--sample-rate", "1000001", img},
         "--sample-rate needs a number from 1 to 1000000, not '1000001'"},
        {{"--model", "256", img}, "--model needs a number from 0 to 255, not '256'"},
        {{"--limit", "-1", img}, "--limit needs a number from 0 to " + huge + ", not '-1'"},
        {{"--break-at", "soon", img},
         "--break-at needs a number from 0 to " + huge + ", not 'soon'"},
        {{"--font", "left", img}, "--font takes default, other or none, not 'left'"},
        {{img, "--scale"}, "--scale needs a number from 1 to 64"},
        {{img, "--font"}, "--font needs default, other or none"},
        {{img, "--png"}, "--png needs FILE"},
        {{"--quiet=1", img}, "--quiet takes no value"},
        {{"--bogus", img}, "unknown option --bogus"},
        {{"-q", img}, "unknown option -q"},
        {{img, img}, "only one image, please: " + img + " and " + img},
        {{"--quiet"}, "no image given"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.args), exit_usage) << c.message;
        // The whole of the error output is compared, so an extra line or a missing help hint fails
        // the test as well.
        EXPECT_EQ(err(), "tobz-sim: " + c.message + "\ntry 'tobz-sim --help'\n");
    }
}

TEST_F(Cli, HelpShowsTheDefaultsTheRunUses) {
    EXPECT_EQ(run({"--help"}), exit_ended);
    // The complete lines are compared, with the default at the end of each. A changed default,
    // range or column width has to be changed here too.
    for (const char* line :
         {"  --model N             model code that ROM 0xBFD0 reports, 0-255 (default 0)\n",
          "  --limit T             stop after T T-states; exit status 3 (default 1000000000)\n",
          "  --scale N             screen pixels per display pixel in the PNG (default 6)\n",
          "  --clock HZ            target clock for the WAV and the summary (default 4000000)\n",
          "  --sample-rate HZ      WAV sample rate (default 44100)\n"})
        EXPECT_NE(out().find(line), std::string::npos) << line;
    // The summary prints the clock it used: the default the help names.
    EXPECT_EQ(run({"--quiet", "--summary", image(hi_program())}), exit_ended);
    EXPECT_NE(out().find(" s at 4000000 Hz)"), std::string::npos) << out();
}

TEST_F(Cli, BadInputExitsTwoNamingTheFileAndLine) {
    const std::string bad = file("bad.ihx", ":03011000C3910692\n:03011000C3910693\n:00000001FF\n");
    EXPECT_EQ(run({bad}), exit_bad_input);
    EXPECT_EQ(err(), "tobz-sim: " + bad + ":2: checksum 0x93 should be 0x92\n");
    EXPECT_EQ(out(), "");

    EXPECT_EQ(run({path("missing.ihx")}), exit_bad_input);
    EXPECT_NE(err().find("missing.ihx: cannot open"), std::string::npos);

    const std::string img = image(hi_program());
    // The first entry is valid and the second is not, which shows that the line number counts
    // through the script instead of staying at 1.
    const std::string keys = file("bad.keys", "key 0x41 100\npress 7\n");
    EXPECT_EQ(run({"--keys", keys, img}), exit_bad_input);
    EXPECT_NE(err().find("bad.keys:2: unknown entry"), std::string::npos) << err();

    // A malformed key entry is bad input with status 2, although it is given on the command line;
    // status 1 is kept for the options themselves. The same goes for a missing screen text and for
    // a named file that is not a listing.
    EXPECT_EQ(run({"--key", "key 300 0", img}), exit_bad_input);
    EXPECT_EQ(run({"--expect-screen", path("nothing.txt"), img}), exit_bad_input);
    EXPECT_EQ(run({"--listing", file("bad.asm", "\tld b,c\n"), img}), exit_bad_input);
}

TEST_F(Cli, TStateLimitExitsThree) {
    const std::string img = image(Snippet{}.raw({0x18, 0xFE}));  // jr .
    // The two bytes 18 FE jump back by 2, onto themselves, so the program stays at 0x0100 until
    // the limit stops it. That is the address the message must show.
    EXPECT_EQ(run({"--limit", "10000", "--quiet", img}), exit_limit);
    EXPECT_NE(err().find("T-state limit reached at 0x0100"), std::string::npos) << err();
    EXPECT_EQ(out(), "");
}

TEST_F(Cli, MachineFaultsExitFourWithTheAddress) {
    struct Case {
        Snippet code;
        const char* message;
    };
    const Case cases[] = {
        {Snippet{}.di().halt(), "HALT with interrupts disabled at 0x0101"},
        {Snippet{}.halt(), "HALT at 0x0100, waiting for an interrupt this machine never raises"},
        {Snippet{}.jp(0xC123), "execution inside the ROM window at 0xC123"},
        {Snippet{}.call(0xBE00), "jump to ROM address 0xBE00, which has no stand-in"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run({"--quiet", image(c.code)}), exit_fault) << c.message;
        EXPECT_NE(err().find(c.message), std::string::npos) << err();
    }
}

TEST_F(Cli, ExpectScreenExitsFiveOnADifferenceAndZeroOnAMatch) {
    const std::string img = image(hi_program());
    std::string want = test::read_golden("hi.txt");
    EXPECT_EQ(run({"--quiet", "--expect-screen", file("same.txt", want), img}), exit_ended);
    std::string crlf;
    // Turns each line feed into a carriage return and line feed. A screen text saved with such
    // line ends has to compare as equal.
    for (char c : want) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(run({"--quiet", "--expect-screen", file("crlf.txt", crlf), img}), exit_ended);

    const std::string other = file("other.txt", test::read_golden("art_columns.txt"));
    EXPECT_EQ(run({"--quiet", "--expect-screen", other, img}), exit_mismatch);
    // The message gives both the file compared with and the row where the difference begins.
    EXPECT_NE(err().find("differs from " + other + " from row 2"), std::string::npos) << err();
}

TEST_F(Cli, WaitingForAKeyThatNeverComesExitsSix) {
    // call 0xBCFD; ld (0x6000),a; ret
    const std::string img = image(Snippet{}.call(0xBCFD).store_a(0x6000).ret());
    // With no key event left to come, the wait could not end, so the run stops with its own status
    // instead of going on to the T-state limit. The next run supplies a character at T-state 5000,
    // and the same program then returns normally.
    EXPECT_EQ(run({"--quiet", img}), exit_key_wait);
    EXPECT_NE(err().find("waits for a key"), std::string::npos);
    EXPECT_EQ(run({"--quiet", "--key", "char 'A' 5000", img}), exit_ended);
}

TEST_F(Cli, KeyAndBreakOptionsReachTheProgram) {
    // in a,(0x1F); and #0x80; ret nz; halt
    const std::string brk =
        image(Snippet{}.in(0x1F).raw({0xE6, 0x80, 0xC0}).di().halt(), "brk.ihx");
    // The program returns if bit 7 of port 0x1F is set and otherwise runs into DI and HALT. The
    // exit status thus tells whether the program saw the break: a fault without it, a normal end
    // with break at T-state 0.
    EXPECT_EQ(run({"--quiet", brk}), exit_fault);
    EXPECT_EQ(run({"--quiet", "--break-at", "0", brk}), exit_ended);
    // call 0xBE53; ret c; halt
    const std::string key = image(Snippet{}.call(0xBE53).raw({0xD8}).di().halt(), "key.ihx");
    // The same method for the keyboard: the program returns when the call comes back with carry
    // set and halts otherwise. The key is given first on the command line and then through a
    // script, whose comment line has to be skipped.
    EXPECT_EQ(run({"--quiet", key}), exit_fault);
    EXPECT_EQ(run({"--quiet", "--key", "key 0x41 0 on", key}), exit_ended);
    const std::string script = file("k.keys", "# held from the start\nkey 0x41 0 +1000\n");
    EXPECT_EQ(run({"--quiet", "--keys", script, key}), exit_ended);
}

// A program with a listing beside it: line 2 calls a module that spins, line 3 calls one that
// stops the machine.
test::Built listed_program(bool fault) {
    ListingBuilder b;
    b.line(1, "10 A=5", {{"ld a,#5", {0x3E, 5}}, {"ld (#0x0114),a ; var_a", {0x32, 0x14, 0x01}}});
    b.line(2, "20 WAIT 9", {{"ld a,#9", {0x3E, 9}}, {"call wait", {0xCD, 0, 0}, "wait"}});
    if (fault) b.line(3, "30 STOP", {{"call stop", {0xCD, 0, 0}, "stop"}});
    b.close_program();
    b.module("wait", {0x06, 0x00, 0x10, 0xFE, 0xC9});  // ld b,#0; djnz .; ret
    if (fault) b.module("stop", {0xF3, 0x76});         // di; halt
    return b.finish();
}

TEST_F(Cli, SummaryNamesTheSourceLineWhereTheRunStopped) {
    const auto built = listed_program(true);
    // The listing is not named on the command line. It is found because it has the image's name
    // with .asm and lies in the same folder, so the two names must match.
    file("game.asm", built.listing);
    const std::string img = file("game.ihx", built.hex);
    EXPECT_EQ(run({"--quiet", "--summary", img}), exit_fault);
    // The HALT is inside the stop module, which belongs to no source line, so the stop is reported
    // at the line that called it. The 3 is the line's number in the source, and 30 is part of its
    // text.
    EXPECT_NE(out().find("source line: 3: 30 STOP\n"), std::string::npos) << out();
    EXPECT_NE(out().find("model: 0\n"), std::string::npos);
    EXPECT_NE(out().find("end: HALT with interrupts disabled at "), std::string::npos);

    const auto fine = listed_program(false);
    file("fine.asm", fine.listing);
    EXPECT_EQ(run({"--quiet", "--summary", file("fine.ihx", fine.hex)}), exit_ended);
    EXPECT_NE(out().find("source line: after the last line (the closing jump)\n"),
              std::string::npos)
        << out();
    EXPECT_NE(out().find("end: the program returned to the system\n"), std::string::npos);
}

TEST_F(Cli, ProfileCountsModuleTimeToTheCallingLineHottestFirst) {
    const auto built = listed_program(false);
    file("game.asm", built.listing);
    const std::string img = file("game.ihx", built.hex);
    EXPECT_EQ(run({"--quiet", "--summary", "--profile", img}), exit_ended);
    const std::string text = out();
    // Line 2: ld a,#9 (7) and the call (17), then the module's ld b (7), 255 DJNZ of 13, one of 8
    // and its RET (10): 3364. The closing jump gets end_prog's RET too.
    const std::size_t header = text.find("T-states  share  entered   line  source\n");
    ASSERT_NE(header, std::string::npos) << text;
    // Only the part from the table's header on is compared with the golden text, so the summary
    // lines before it can change without affecting this test.
    test::expect_golden("profile.txt", text.substr(header));
}

TEST_F(Cli, MissingOrBrokenListingIsOnlyAWarning) {
    const auto built = listed_program(false);
    // This text has no size line, so it cannot be used as a listing. Because it was found beside
    // the image and not asked for, the run goes on and ends normally, just without source lines.
    file("game.asm", "; Generated by tobz\n\tret\n");
    EXPECT_EQ(run({"--quiet", "--summary", file("game.ihx", built.hex)}), exit_ended);
    EXPECT_NE(err().find("warning: " + path("game.asm") + ": no size line"), std::string::npos)
        << err();
    EXPECT_EQ(out().find("source line"), std::string::npos);
}

TEST_F(Cli, ListingOfAnotherImageIsNotUsed) {
    file("game.asm", listed_program(false).listing);
    EXPECT_EQ(run({"--quiet", "--summary", file("game.ihx", listed_program(true).hex)}),
              exit_fault);
    EXPECT_NE(err().find("the listing does not describe this image"), std::string::npos) << err();
    EXPECT_EQ(out().find("source line"), std::string::npos);
}

TEST_F(Cli, StaleListingBesideTheImageSaysToRecompile) {
    const std::string recompile =
        "; source lines not shown: recompile the program so that image and listing match\n";
    // The listing of a longer program, as a failed compile of a changed source leaves it beside
    // the last image.
    file("game.asm", listed_program(true).listing);
    const std::string img = file("game.ihx", listed_program(false).hex);
    EXPECT_EQ(run({"--quiet", img}), exit_ended);
    EXPECT_EQ(err(), "tobz-sim: warning: " + path("game.asm") +
                         ": the listing does not describe this image (the listing covers "
                         "0x0100-0x06A7, the image 0x0100-0x06A2)" +
                         recompile);
    // A listing cut short: no size line.
    std::string cut = listed_program(false).listing;
    // Cuts the text just before the size line, as if writing had stopped there. The remaining
    // lines are unchanged, so it is the missing size that makes the listing unusable.
    cut.resize(cut.find("; Size="));
    file("game.asm", cut);
    EXPECT_EQ(run({"--quiet", img}), exit_ended);
    EXPECT_EQ(err(), "tobz-sim: warning: " + path("game.asm") +
                         ": no size line: the listing is incomplete" + recompile);
    // The same range at another address is another image too.
    file("moved.asm", listed_program(false).listing);
    // Builds the same program at another address: the image is parsed, its segments are joined
    // into one block of bytes, and that is written out again from 0x0200. The length stays the
    // same, 0x06A2 - 0x0100 = 0x07A2 - 0x0200, so a check of the length alone would accept this
    // listing.
    const auto moved = listed_program(false);
    InputError error;
    HexImage parsed;
    ASSERT_TRUE(parse_hex(moved.hex, parsed, error));
    std::vector<std::uint8_t> bytes;
    for (const auto& segment : parsed.segments)
        bytes.insert(bytes.end(), segment.bytes.begin(), segment.bytes.end());
    // Its code is not where it was compiled for: only the warning matters here, not the run.
    run({"--quiet", "--limit", "100000",
         file("moved.ihx", fileio::format_hex_records(bytes, 0x0200))});
    EXPECT_NE(err().find("(the listing covers 0x0100-0x06A2, the image 0x0200-0x07A2)" + recompile),
              std::string::npos)
        << err();
    // Named with --listing, the same listing is an error.
    EXPECT_EQ(run({"--quiet", "--listing", path("game.asm"), img}), exit_bad_input);
    // The message is the same as in the warning, but without the word "warning" and without the
    // advice to recompile.
    EXPECT_EQ(err(),
              "tobz-sim: " + path("game.asm") + ": no size line: the listing is incomplete\n");
}

TEST_F(Cli, ASourceFileGivenAsTheImageGetsAHint) {
    // The extension is recognised in either case. The suggested image name keeps the source's stem
    // and replaces the four characters of the extension, so PROG.BAS leads to PROG.ihx.
    for (const char* name : {"prog.bas", "PROG.BAS"}) {
        const std::string bas = file(name, "10 PRINT \"HI\"\n");
        EXPECT_EQ(run({bas}), exit_bad_input) << name;
        EXPECT_EQ(err(), "tobz-sim: " + bas +
                             ": this is a source file, not an image: compile it first (tobz " +
                             bas + ") and run " + bas.substr(0, bas.size() - 4) + ".ihx\n");
        EXPECT_EQ(out(), "");
    }
    // Any other name keeps the reader's own message.
    EXPECT_EQ(run({file("prog.txt", "10 PRINT 1\n")}), exit_bad_input);
    EXPECT_EQ(err(), "tobz-sim: " + path("prog.txt") + ":1: a record must start with ':'\n");
    // A source file that does not exist gets the plain error about opening it; advice to compile
    // it would be of no use.
    EXPECT_EQ(run({path("gone.bas")}), exit_bad_input);
    EXPECT_EQ(err(), "tobz-sim: " + path("gone.bas") + ": cannot open the file\n");
}

TEST_F(Cli, PngIsScaledAndWavHoldsTheTone) {
    // Two edges: out (0x18),0x80 then, 18 T-states on, out (0x18),0x00; ret.
    Snippet s = hi_program();
    // Takes off the RET so that the two port writes run after the text is drawn. A new RET follows
    // them.
    s.bytes.pop_back();
    s.out(0x18, 0x80).out(0x18, 0x00).ret();
    const std::string img = image(s);
    // Clock and sample rate are both 1000, so one T-state gives one sample and the sample counts
    // below can be read as T-states.
    EXPECT_EQ(run({"--quiet", "--png", path("d.png"), "--scale", "4", "--wav", path("d.wav"),
                   "--clock", "1000", "--sample-rate", "1000", img}),
              exit_ended);
    const std::string png = read(path("d.png"));
    // The width and height are big-endian numbers at offsets 16 and 20 of a PNG file, so the last
    // byte read is number 23.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // Each byte is made unsigned before it is shifted. Where char is signed, a byte of 0x80 or
    // more would otherwise fill the higher bits with ones.
    auto be32 = [&](std::size_t at) {
        return (unsigned char)png[at] << 24 | (unsigned char)png[at + 1] << 16 |
               (unsigned char)png[at + 2] << 8 | (unsigned char)png[at + 3];
    };
    EXPECT_EQ(be32(16), (143 + 6) * 4);  // 120 columns with a gap after every fifth, margins of 3
    // The height has 14 dots, a gap of 2 and margins of 3 above and below, 22 in all; at scale 4
    // that gives 88 pixels. The width is 120 dots, 23 gaps and 6 of margin, 149 in all, or 596
    // pixels.
    EXPECT_EQ(be32(20), (14 + 2 + 6) * 4);
    const std::string wav = read(path("d.wav"));
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    // One sample per T-state here: silence up to the rising edge, the 18 samples up to the falling
    // edge (ld a,n and out (n),a) swing up, the falling edge swings down.
    const std::vector<std::int16_t> samples = wav_samples(wav);
    // The first sample that is not zero marks the rising edge. What comes before it is the time
    // spent drawing the text, whose length the test does not need to know.
    const auto rise = std::find_if(samples.begin(), samples.end(), [](auto v) { return v != 0; });
    ASSERT_NE(rise, samples.end());
    EXPECT_EQ(*rise, 16000);
    EXPECT_EQ(std::count_if(samples.begin(), samples.end(), [](auto v) { return v > 0; }), 18);
    // LD A,n takes 7 T-states and OUT (n),A takes 11, so 18 samples are high and rise[18] is the
    // first after the falling edge.
    EXPECT_LT(rise[18], -14000);
}

TEST_F(Cli, WavIsCentredOnZero) {
    // 2048 periods of a square wave of about 3.7 kHz: ld d,8; ld b,0; then each period
    // out (0x18),0x80 and out (0x18),0 with a dec c / jr nz delay of 32 after each; djnz; dec d;
    // jr nz; ret.
    const std::string tone = image(Snippet{}.raw(
        {0x16, 0x08, 0x06, 0x00, 0x3E, 0x80, 0xD3, 0x18, 0x0E, 0x20, 0x0D, 0x20, 0xFD, 0xAF,
         0xD3, 0x18, 0x0E, 0x20, 0x0D, 0x20, 0xFD, 0x10, 0xED, 0x15, 0x20, 0xE8, 0xC9}));
    ASSERT_EQ(run({"--quiet", "--wav", path("tone.wav"), tone}), exit_ended);
    const std::vector<std::int16_t> samples = wav_samples(read(path("tone.wav")));
    // One period takes about 1074 T-states, so 2048 of them last about 0.55 s at 4 MHz, or some
    // 24000 samples at 44100 Hz. The bound catches a recording that was cut short, and it keeps
    // the averages below from being taken over too few samples.
    ASSERT_GT(samples.size(), 20000u);
    double sum = 0, squares = 0;
    for (const auto v : samples) {
        sum += v;
        squares += double(v) * v;
    }
    const double mean = sum / double(samples.size());
    // The average may be off by at most one percent of full scale, about 328. The three checks
    // after it ask for a loud signal that swings both ways, because plain silence would also have
    // a mean of zero.
    EXPECT_LT(std::abs(mean), 0.01 * 32768) << mean;
    EXPECT_GT(std::sqrt(squares / double(samples.size())), 0.2 * 32768);
    EXPECT_GT(*std::max_element(samples.begin(), samples.end()), 6000);
    EXPECT_LT(*std::min_element(samples.begin(), samples.end()), -6000);

    // A speaker that never moves is silence.
    ASSERT_EQ(run({"--quiet", "--wav", path("quiet.wav"), image(hi_program())}), exit_ended);
    const std::vector<std::int16_t> quiet = wav_samples(read(path("quiet.wav")));
    // Without this check the count below would also hold for a file with no samples at all.
    EXPECT_FALSE(quiet.empty());
    EXPECT_EQ(std::count(quiet.begin(), quiet.end(), std::int16_t{0}), long(quiet.size()));
}

TEST_F(Cli, ModelAndFontOptionsChooseTheFontBank) {
    // out (0x19),1; ld a,(0xC0F0); cp #0x3E; ret z; di; halt: ends only when bank 1 holds the font.
    const std::string img =
        image(Snippet{}.out(0x19, 1).raw({0x3A, 0xF0, 0xC0, 0xFE, 0x3E, 0xC8}).di().halt());
    // The program selects bank 1 and returns only if it reads 0x3E at 0xC0F0. Model 0 has its font
    // there by default and model 1 does not; "other" swaps the two results and "none" leaves the
    // font out. A normal end thus means that the font was in bank 1.
    struct Case {
        std::vector<std::string> options;
        int status;
    };
    const Case cases[] = {
        {{}, exit_ended},
        {{"--font", "none"}, exit_fault},
        {{"--model", "1"}, exit_fault},
        {{"--model", "1", "--font", "other"}, exit_ended},
        {{"--font=other"}, exit_fault},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back("--quiet");
        args.push_back(img);
        EXPECT_EQ(run(args), c.status) << (c.options.empty() ? "defaults" : c.options.back());
    }
}

TEST_F(Cli, TwoRunsWriteTheSameBytes) {
    Snippet s = hi_program();
    s.bytes.pop_back();
    // Twenty alternating writes give the speaker and the port trace something to record, so the
    // files compared below are not trivial. The removed RET is put back after the loop.
    for (int k = 0; k < 20; ++k) s.out(0x18, k % 2 ? 0x00 : 0x80);
    const std::string img = image(s.ret());
    std::string first[4];
    // The first round stores the printed text and the three files, and the second compares with
    // them. Both rounds write to the same paths, so each file has to be read before the next run
    // replaces it.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(run({"--summary", "--png", path("p.png"), "--wav", path("w.wav"), "--trace-ports",
                       path("t.txt"), img}),
                  exit_ended);
        const std::string now[4] = {out(), read(path("p.png")), read(path("w.wav")),
                                    read(path("t.txt"))};
        for (int i = 0; i < 4; ++i) {
            if (round == 0)
                first[i] = now[i];
            else
                EXPECT_EQ(now[i], first[i]) << "output " << i;
        }
    }
}

TEST_F(Cli, ProfileWithoutAListingWarns) {
    // The folder holds prog.ihx alone, with no prog.asm beside it. The profile has nothing to
    // assign its times to, but the program still runs and its status stands.
    EXPECT_EQ(run({"--quiet", "--profile", image(hi_program())}), exit_ended);
    EXPECT_NE(err().find("--profile needs the listing"), std::string::npos);
}

TEST_F(Cli, TracePortsWritesEveryAccess) {
    const std::string img = image(Snippet{}.out(0x11, 0x40).in(0x10).ret());
    EXPECT_EQ(run({"--quiet", "--trace-ports", path("ports.txt"), img}), exit_ended);
    const std::string trace = read(path("ports.txt"));
    // The search begins with the blank before the direction, so the test does not depend on what
    // stands earlier in the line. For an input, the value shown is the one the program received.
    EXPECT_NE(trace.find(" out 0x11 0x40\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find(" in 0x10 0x00\n"), std::string::npos) << trace;
}

TEST_F(Cli, StrayPortsAreReportedAsAWarning) {
    // An access to an unknown port does not stop the program; it is counted and the first one is
    // described after the run.
    EXPECT_EQ(run({"--quiet", image(Snippet{}.out(0x77, 0x01).ret())}), exit_ended);
    EXPECT_NE(
        err().find("warning: 1 accesses to ports this model lacks; first: out 0x77 (value 0x01)"),
        std::string::npos)
        << err();
}

TEST_F(Cli, LimitAndBreakInSecondsCountAtTheClock) {
    const std::string spin = image(Snippet{}.raw({0x18, 0xFE}));  // jr .
    EXPECT_EQ(run({"--limit", "1ms", "--summary", "--quiet", spin}), exit_limit);
    // At 4 MHz, 1 ms is 4000 T-states. Each jump takes 12 and is completed once begun: after 333
    // jumps the count is 3996, still below the limit, and the next one brings it to 4008.
    EXPECT_NE(out().find("T-states: 4008 "), std::string::npos)
        << out();  // the last jr passes 4000
    // The same limit in seconds follows --clock: 2 s at 1000 Hz is 2000 T-states, and 167 jumps of
    // 12 make 2004.
    EXPECT_EQ(run({"--limit", "2s", "--clock", "1000", "--summary", "--quiet", spin}), exit_limit);
    EXPECT_NE(out().find("T-states: 2004 "), std::string::npos) << out();
    // in a,(0x1F); and #0x80; jr z,-6; ret: waits for break
    const std::string brk = image(Snippet{}.in(0x1F).raw({0xE6, 0x80, 0x28, 0xFA, 0xC9}));
    EXPECT_EQ(run({"--quiet", "--summary", "--break-at", "0.5ms", brk}), exit_ended);
    // Break is due at 0.5 ms, or 2000 T-states. A waiting pass takes 11 + 7 + 12 = 30, so the
    // program notices it a little later than that. The search stops after the digits 20 to allow
    // for the difference.
    EXPECT_NE(out().find("T-states: 20"), std::string::npos) << out();
    // The two wrong values get different messages. "1.5x" has no known unit and is refused as a
    // plain number, while "1..5s" ends in a unit and so gets the message about T-states or
    // seconds.
    EXPECT_EQ(run({"--limit", "1.5x", spin}), exit_usage);
    EXPECT_NE(err().find("--limit needs a number from 0 to"), std::string::npos) << err();
    EXPECT_EQ(run({"--limit", "1..5s", spin}), exit_usage);
    EXPECT_NE(err().find("--limit needs T-states or seconds (1.5s, 200ms), not '1..5s'"),
              std::string::npos)
        << err();
}

TEST_F(Cli, LiveAndRecordingOptionsRefuseWhatCannotBe) {
    const std::string img = image(hi_program());
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Several entries give only the start or middle of a message, because the check below searches
    // for the text instead of comparing all of it. The rest of those messages may change freely.
    const Case cases[] = {
        {{"--live=glass", img}, "tobz-sim: --live takes window or term, not 'glass'\n"},
        {{"--speed", "fast", img}, "tobz-sim: --speed takes a factor from 0.01 to 1000 or max"},
        {{"--speed", "0", img}, "tobz-sim: --speed takes a factor"},
        {{"--hold", "0", img}, "tobz-sim: --hold takes T-states or seconds"},
        {{"--audio-buffer", "1", img}, "tobz-sim: --audio-buffer takes milliseconds from 5"},
        {{"--mute=yes", img}, "tobz-sim: --mute takes no value"},
        {{"--gif"}, "tobz-sim: --gif needs FILE"},
        {{"--record-keys", "k.keys", img}, "tobz-sim: --record-keys needs --live"},
        // Without the faces of the command's build (SDL2, giflib), and with no terminal here.
        {{"--live=window", img}, "built without SDL2; try --live=term"},
        {{"--gif", path("a.gif"), img}, "tobz-sim: --gif: this tobz-sim was built without giflib"},
        {{"--live", img}, "tobz-sim: --live needs a display or a terminal, and there is neither"},
        {{"--live=term", img},
         "tobz-sim: --live=term needs a terminal on standard input and "
         "output"},
    };
    // With a terminal on standard input or output, some of these commands would be valid and start
    // an interactive run, so the whole test is skipped there.
    if (isatty(0) || isatty(1)) GTEST_SKIP() << "run with a terminal: live mode would start";
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.args), exit_usage) << c.args[0];
        EXPECT_NE(err().find(c.message), std::string::npos) << err();
        // A refused option must leave standard output empty, which shows that no display was
        // printed.
        EXPECT_EQ(out(), "") << c.args[0];
    }
}

TEST_F(Cli, HelpListsTheLiveOptionsAndTheQuitStatus) {
    EXPECT_EQ(run({"--help"}), exit_ended);
    // Here the names are searched without a blank after them, so an option that shows its value
    // directly after the name is found too.
    for (const char* option : {"--live", "--speed", "--mute", "--hold", "--audio-buffer",
                               "--screenshot", "--gif", "--record-keys"})
        EXPECT_NE(out().find(std::string("  ") + option), std::string::npos) << option;
    // Quitting from live mode has an exit status of its own, so a script can tell it from a
    // program that ended by itself.
    EXPECT_NE(out().find("8 quit from live mode"), std::string::npos);
}

}  // namespace
}  // namespace tobz::sim
