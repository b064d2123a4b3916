// SPDX-License-Identifier: GPL-2.0-or-later
// The same source gives the same bytes: twice in one process, from different working
// directories, and under other locales, in-process and as a child process.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <locale>
#include <string>

#include "driver/compile_driver.h"
#include "tests/differential/support/entropy.h"
#include "tests/differential/support/program_gen.h"
#include "tests/support/run_helpers.h"

namespace fs = std::filesystem;
using namespace tobz::harness;

namespace {

// A program that prints numbers of every width into the listing: addresses, decimals, hex.
std::string sample_program() {
    SeededEntropy rng(7);
    ProgramOptions o;
    o.main_lines = 40;
    return generate_program(rng, o);
}

// Digits grouped by threes with a dot, and a comma for a decimal point: any number that passes
// through a locale-aware stream shows it.
struct Grouping : std::numpunct<char> {
    char do_thousands_sep() const override { return '.'; }
    char do_decimal_point() const override { return ','; }
    std::string do_grouping() const override { return "\1"; }
};

}  // namespace

TEST(Determinism, TwiceInOneProcess) {
    for (const std::string& src :
         {sample_program(),
          std::string("#A PRINT 1:GOSUB #B\n#B A=A*2:IF A<9 GOTO #A\nRETURN\n")}) {
        auto a = tobz::compile_text(src);
        ASSERT_EQ(a.status, 0) << a.err;
        // Many compilations in one process: nothing of one is left for the next.
        for (int i = 0; i < 5; ++i) {
            auto b = tobz::compile_text(src);
            EXPECT_EQ(a.listing, b.listing);
            EXPECT_EQ(a.image, b.image);
            EXPECT_EQ(a.out, b.out);
        }
    }
}

TEST(Determinism, UnderAGlobalLocaleThatGroupsDigits) {
    std::string src = sample_program();
    auto plain = tobz::compile_text(src);
    std::locale saved = std::locale::global(std::locale(std::locale::classic(), new Grouping));
    const char* c_saved = std::setlocale(LC_ALL, nullptr);
    std::string c_locale = c_saved ? c_saved : "C";
    std::setlocale(LC_ALL, "C.UTF-8");
    auto grouped = tobz::compile_text(src);
    std::locale::global(saved);
    std::setlocale(LC_ALL, c_locale.c_str());
    EXPECT_EQ(plain.listing, grouped.listing);
    EXPECT_EQ(plain.image, grouped.image);
    EXPECT_EQ(plain.out, grouped.out);
}

#ifdef TOBZ_BINARY
TEST(Determinism, FromOtherDirectoriesAndLocales) {
    std::string src = sample_program();
    struct Run {
        std::string listing, hex, out;
    };
    auto compile_in = [&](const std::vector<std::string>& env) {
        ScratchDir dir;
        fs::create_directories(dir / "w" / "deeper");
        write_file(dir / "w" / "prog.bas", src);
        // Relative to a working directory one level below the source.
        CliResult r = run_process(TOBZ_BINARY, {"../prog.bas"}, dir / "w" / "deeper", env);
        EXPECT_EQ(r.status, 0) << r.err;
        return Run{read_file(dir / "w" / "prog.asm"), read_file(dir / "w" / "prog.ihx"), r.out};
    };
    Run first = compile_in({"LC_ALL=C"});
    ASSERT_FALSE(first.hex.empty());
    for (std::vector<std::string> env : {std::vector<std::string>{"LC_ALL=C.UTF-8"},
                                         {"LC_ALL=POSIX"},
                                         {"LANG=de_DE.UTF-8", "LC_ALL=de_DE.UTF-8"},
                                         {"LC_NUMERIC=fr_FR.UTF-8", "TZ=Asia/Kolkata"}}) {
        SCOPED_TRACE(env[0]);
        Run again = compile_in(env);
        EXPECT_EQ(again.listing, first.listing);
        EXPECT_EQ(again.hex, first.hex);
        EXPECT_EQ(again.out, first.out);
    }
    // The in-process listing is the file's.
    auto mem = tobz::compile_text(src);
    EXPECT_EQ(mem.listing, first.listing);
}
#endif
