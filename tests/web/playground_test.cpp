// SPDX-License-Identifier: GPL-2.0-or-later
// The playground's functions against the commands: for every example with its key script, the
// compile gives the files `tobz --warn` writes and the run gives what `tobz-sim --summary --png
// --wav` prints and writes; keys pressed and released between slices act as the same key script.
#include "web/api/playground.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/compile_driver.h"
#include "fileio/whole_file.h"
#include "sim/cli.h"
#include "sim/live/key_map.h"

namespace {

namespace fs = std::filesystem;

// Feeds the same sources and keys to the playground's functions and to the two commands, and
// demands equal output, files and timing. tobz_warn and sim run the commands inside the test
// process and capture their streams, while Session owns a playground and drives it in slices. The
// order is compile, reset, keys, run: reset fails without an image, and the keys are given to a
// machine that has been reset. Sources are read from source_dir, and what the tests write goes
// under work_dir.
const fs::path source_dir = TOBZ_SOURCE_DIR;
const fs::path work_dir = TOBZ_WEB_WORK;

struct Command {
    int status;
    std::string out, err;
};

// The command leaves its .asm and .ihx files beside the source, where the tests read them back, so
// callers pass a path under work_dir.
Command tobz_warn(const fs::path& source) {
    const std::string path = source.string();
    const char* const argv[] = {"tobz", "--warn", path.c_str(), nullptr};
    std::ostringstream out, err;
    const int status = tobz::run_tobz(3, argv, out, err);
    return {status, out.str(), err.str()};
}

// Unlike the argv built for the compiler, args starts with the first option and holds no program
// name.
Command sim(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = tobz::sim::run_command(args, out, err);
    return {status, out.str(), err.str()};
}

std::string text_of(const fs::path& path) {
    return tobz::fileio::whole_file_text(path);
}

void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The value of a --summary line ("T-states: 123 (...)" gives "123 (...)").
std::string summary_value(const std::string& out, const std::string& name) {
    // The newline in front ties the name to the start of a line, so the same words inside another
    // line do not match.
    const std::size_t at = out.find("\n" + name + ": ");
    if (at == std::string::npos) return "(none)";
    // The 3 covers the newline, the colon and the blank around the name. If the value is on a last
    // line without a newline, substr simply takes the rest.
    const std::size_t from = at + name.size() + 3;
    return out.substr(from, out.find('\n', from) - from);
}

// Owns one playground handle. The destructor frees it even when a failed ASSERT leaves the test
// early.
struct Session {
    TobzPlayground* pg = tobz_pg_new();
    ~Session() { tobz_pg_free(pg); }
    // Runs in slices until the program ends or waits for a key no one has pressed.
    int run_out(double slice = 100'000) {
        int state = TOBZ_PG_RUNNING;
        // RUNNING means only that the slice is used up, so the loop asks for another one. The
        // caller tells an ended program from a key wait by the returned state.
        while ((state = tobz_pg_run(pg, slice)) == TOBZ_PG_RUNNING) {
        }
        return state;
    }
};

// Working on a copy keeps the files the commands write out of the examples directory. Overwriting
// lets the tests run again over an old work directory.
fs::path copy_into(const std::string& folder, const fs::path& file) {
    const fs::path dir = work_dir / folder;
    fs::create_directories(dir);
    fs::copy_file(file, dir / file.filename(), fs::copy_options::overwrite_existing);
    return dir / file.filename();
}

class ExampleInPlayground : public testing::TestWithParam<std::string> {};

TEST_P(ExampleInPlayground, GivesWhatTheCommandsGive) {
    const std::string name = GetParam();
    const fs::path source = copy_into(name, source_dir / "examples" / (name + ".bas"));
    const fs::path base = source.parent_path() / name;
    const Command compiled = tobz_warn(source);
    ASSERT_EQ(compiled.status, 0) << compiled.err;

    Session s;
    const std::string text = text_of(source);
    // The path is the one the command got, because it is part of the completion line that is
    // compared next.
    ASSERT_EQ(tobz_pg_compile(s.pg, text.c_str(), source.c_str()), 0);
    EXPECT_EQ(tobz_pg_out(s.pg), compiled.out);
    EXPECT_EQ(tobz_pg_messages(s.pg), compiled.err);
    EXPECT_EQ(tobz_pg_listing(s.pg), text_of(base.string() + ".asm"));
    EXPECT_EQ(tobz_pg_hex(s.pg), text_of(base.string() + ".ihx"));

    std::vector<std::string> args = {"--summary", "--png", base.string() + ".png", "--wav",
                                     base.string() + ".wav"};
    const fs::path keys = source_dir / "examples" / (name + ".keys");
    ASSERT_EQ(tobz_pg_reset(s.pg, 0, tobz_pg_default_limit(), 1), 0);
    // Both sides get the same keys or none: the command reads the file, the playground gets its
    // text. The script is added after the reset and before the first slice.
    if (fs::exists(keys)) {
        args.insert(args.end(), {"--keys", keys.string()});
        ASSERT_EQ(tobz_pg_key_script(s.pg, text_of(keys).c_str()), 0) << tobz_pg_error(s.pg);
    }
    args.push_back(base.string() + ".ihx");
    const Command ran = sim(args);
    // Ending in KEY_WAIT would mean that the program wants a key the script does not give.
    EXPECT_EQ(s.run_out(), TOBZ_PG_ENDED);
    EXPECT_EQ(tobz_pg_exit_status(s.pg), ran.status) << ran.err;
    const std::string art = tobz_pg_screen_art(s.pg);
    // The command prints the screen first and the summary after it, so only the front of its
    // output is compared.
    EXPECT_EQ(ran.out.substr(0, art.size()), art);
    // rfind at position 0 tests for a prefix. The " (" closes the number, so 123 does not match a
    // line that starts with 1234.
    EXPECT_EQ(summary_value(ran.out, "T-states")
                  .rfind(std::to_string(static_cast<long long>(tobz_pg_tstates(s.pg))) + " (", 0),
              0u)
        << ran.out;
    EXPECT_EQ(summary_value(ran.out, "end"), tobz_pg_end_text(s.pg));
    const std::string line = summary_value(ran.out, "source line");
    const int number = tobz_pg_source_line(s.pg);
    // With a line number the text has to start with it and a colon, such as "20:". The number 0
    // stands for no line, and the text then has to start with "a".
    EXPECT_EQ(line.rfind(number ? std::to_string(number) + ":" : "a", 0), 0u) << line;

    // Names of their own keep these files from overwriting the command's, which would make the
    // comparison below one of a file with itself.
    const fs::path png = base.string() + ".api.png", wav = base.string() + ".api.wav";
    ASSERT_EQ(tobz_pg_save_png(s.pg, png.c_str(), tobz_pg_default_scale()), 0);
    ASSERT_EQ(tobz_pg_save_wav(s.pg, wav.c_str()), 0);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing whole binary files, as EXPECT_EQ
    // would.
    EXPECT_TRUE(text_of(png) == text_of(base.string() + ".png"));
    EXPECT_TRUE(text_of(wav) == text_of(base.string() + ".wav"));
}

std::vector<std::string> example_names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(source_dir / "examples"))
        if (entry.path().extension() == ".bas") names.push_back(entry.path().stem().string());
    // A directory is listed in no fixed order; sorting gives the tests the same order in every
    // run.
    std::sort(names.begin(), names.end());
    return names;
}

// The example's name becomes the end of the test's name, where GoogleTest accepts only letters,
// digits and underscores. A .bas file with another character in its stem would stop the test
// program at registration.
INSTANTIATE_TEST_SUITE_P(Examples, ExampleInPlayground, testing::ValuesIn(example_names()),
                         [](const auto& param_info) { return param_info.param; });

// Errors and warnings are placed where the command's messages say, with its very lines.
TEST(PlaygroundCompile, MarksEveryMessageAtTheCommandsPlace) {
    struct Case {
        const char* source;
        int line, column;  // of the error
    };
    const Case cases[] = {
        {"10 PRINT \"A\"\n20 X=1+\n", 2, 8},
        {"10 GOTO #Q\n", 1, 9},
    };
    for (const Case& c : cases) {
        const fs::path source = work_dir / "marks" / "prog.bas";
        fs::create_directories(source.parent_path());
        write_text(source, c.source);
        const Command compiled = tobz_warn(source);
        Session s;
        EXPECT_EQ(tobz_pg_compile(s.pg, c.source, source.c_str()), compiled.status);
        EXPECT_EQ(tobz_pg_messages(s.pg), compiled.err);
        int error = -1, notes = 0;
        for (int i = 0; i < tobz_pg_mark_count(s.pg); ++i) {
            // Severity 0 is counted as an error and 2 as a note. Only the first error is kept, and
            // -1 remains if there is none.
            if (tobz_pg_mark_severity(s.pg, i) == 0 && error < 0) error = i;
            if (tobz_pg_mark_severity(s.pg, i) == 2) ++notes;
            // The added newline demands that the mark's text runs to the end of a line in the
            // command's messages.
            EXPECT_NE(compiled.err.find(std::string(tobz_pg_mark_text(s.pg, i)) + "\n"),
                      std::string::npos);
        }
        ASSERT_GE(error, 0) << compiled.err;
        EXPECT_EQ(tobz_pg_mark_line(s.pg, error), c.line) << compiled.err;
        EXPECT_EQ(tobz_pg_mark_column(s.pg, error), c.column) << compiled.err;
        EXPECT_GE(notes, 1) << compiled.err;
    }
}

// A person plays guess.bas: each digit goes down when the program waits and comes up a little
// later. The same holds written as a key script give tobz-sim the same run.
TEST(PlaygroundKeys, DownAndUpBetweenSlicesActAsTheSameKeyScript) {
    const fs::path source = copy_into("keys", source_dir / "examples/guess.bas");
    ASSERT_EQ(tobz_warn(source).status, 0);
    Session s;
    const std::string text = text_of(source);
    ASSERT_EQ(tobz_pg_compile(s.pg, text.c_str(), "guess.bas"), 0);
    ASSERT_EQ(tobz_pg_reset(s.pg, 0, tobz_pg_default_limit(), 1), 0);
    std::string script;
    for (const char c : std::string("5075889497")) {
        // Each digit is pressed only once the program waits for it, so the program sets the pace
        // and not a fixed time.
        ASSERT_EQ(s.run_out(), TOBZ_PG_KEY_WAIT);
        const int code = tobz::sim::live::code_for_character(c).value();
        const auto down = static_cast<long long>(tobz_pg_tstates(s.pg));
        tobz_pg_key_down(s.pg, code);
        // This short slice holds the key down, so the up time lies after the down time. Its result
        // is not needed, since the next run_out gives the state again.
        tobz_pg_run(s.pg, 5000);
        const auto up = static_cast<long long>(tobz_pg_tstates(s.pg));
        tobz_pg_key_up(s.pg, code);
        // One line holds the code and the two clock readings: code 31 held from 100000 to 105000
        // gives "key 31 100000 105000".
        script += "key " + std::to_string(code) + " " + std::to_string(down) + " " +
                  std::to_string(up) + "\n";
    }
    EXPECT_EQ(s.run_out(), TOBZ_PG_ENDED);
    const fs::path keys = source.parent_path() / "played.keys";
    write_text(keys, script);
    const std::string image = source.parent_path().string() + "/guess.ihx";
    const Command ran = sim({"--summary", "--keys", keys.string(), image});
    EXPECT_EQ(ran.status, tobz::sim::exit_ended) << ran.err;
    // The part before "T-states" has to be the screen and nothing else, which is stricter than the
    // prefix test for the examples.
    EXPECT_EQ(ran.out.substr(0, ran.out.find("T-states")), tobz_pg_screen_art(s.pg));
    EXPECT_EQ(summary_value(ran.out, "T-states")
                  .rfind(std::to_string(static_cast<long long>(tobz_pg_tstates(s.pg))) + " (", 0),
              0u);
}

// Without an image there is nothing to run, and a key script with a bad line is refused whole.
TEST(PlaygroundRun, RefusesWhatItCannotRun) {
    Session s;
    EXPECT_EQ(tobz_pg_reset(s.pg, 0, tobz_pg_default_limit(), 1), -1);
    // Running without a machine set up is answered as a program that has already ended, so a loop
    // like run_out stops at once.
    EXPECT_EQ(tobz_pg_run(s.pg, 1000), TOBZ_PG_ENDED);
    ASSERT_EQ(tobz_pg_compile(s.pg, "10 PRINT 1\n", "prog.bas"), 0);
    // 256 is one more than a byte can hold; the refusal does not stop the next reset from working.
    EXPECT_EQ(tobz_pg_reset(s.pg, 256, tobz_pg_default_limit(), 1), -1);
    ASSERT_EQ(tobz_pg_reset(s.pg, 2, tobz_pg_default_limit(), 1), 0);
    EXPECT_EQ(tobz_pg_key_script(s.pg, "char 'A' 10\nnonsense\n"), -1);
    // Script lines count from 1, so the bad second line is named although the first one is good.
    EXPECT_EQ(std::string(tobz_pg_error(s.pg)).rfind("keys:2: ", 0), 0u) << tobz_pg_error(s.pg);
    // A failed compile keeps the last good image for the next reset.
    EXPECT_EQ(tobz_pg_compile(s.pg, "10 X=\n", "prog.bas"), 1);
    // The size belongs to the latest compile, which gave no image, while the reset below still
    // starts the earlier program.
    EXPECT_EQ(tobz_pg_image_size(s.pg), 0);
    EXPECT_EQ(tobz_pg_reset(s.pg, 0, tobz_pg_default_limit(), 1), 0);
    EXPECT_EQ(s.run_out(), TOBZ_PG_ENDED);
    EXPECT_EQ(tobz_pg_exit_status(s.pg), tobz::sim::exit_ended);
}

}  // namespace
