// SPDX-License-Identifier: GPL-2.0-or-later
// Warnings change nothing: for random programs, and for the same programs cut short somewhere
// (most of which then fail), tobz --warn writes the same listing, image, standard output and status
// as tobz, and its standard error holds the compiler's messages unchanged. The second reading stops
// where the compiler stops.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/compile_driver.h"
#include "lint/warning_report.h"
#include "tests/differential/support/entropy.h"
#include "tests/differential/support/program_gen.h"

namespace tobz {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Outputs {
    int status;
    std::string out, err, listing, hex;
};

Outputs compile_file(const fs::path& source, bool warn) {
    const fs::path base = fs::path(source).replace_extension();
    fs::remove(base.string() + ".asm");
    fs::remove(base.string() + ".ihx");
    const std::string path = source.string();
    std::vector<const char*> argv{"tobz"};
    if (warn) argv.push_back("--warn");
    argv.push_back(path.c_str());
    Outputs o;
    o.status = run_tobz(static_cast<int>(argv.size()), argv.data(), o.out, o.err);
    o.listing = read_file(base.string() + ".asm");
    o.hex = read_file(base.string() + ".ihx");
    return o;
}

TEST(WarnChangesNothing, RandomProgramsCompileTheSame) {
    const fs::path dir = fs::path(TOBZ_LINT_WORK) / "random";
    fs::create_directories(dir);
    const fs::path source = dir / "prog.bas";
    int failed = 0;
    for (std::uint64_t seed = 1; seed <= 150; ++seed) {
        harness::SeededEntropy rng(0x3A12'0000ull + seed);
        std::string text = harness::generate_program(rng);
        if (seed % 2 == 0) text.resize(rng.below(static_cast<std::uint32_t>(text.size())));
        std::ofstream(source, std::ios::binary) << text;
        const Outputs plain = compile_file(source, false);
        const Outputs warned = compile_file(source, true);
        failed += plain.status != 0;
        ASSERT_EQ(warned.status, plain.status) << text;
        ASSERT_EQ(warned.out, plain.out) << text;
        ASSERT_EQ(warned.listing, plain.listing) << text;
        ASSERT_EQ(warned.hex, plain.hex) << text;
        ASSERT_NE(warned.err.find(plain.err), std::string::npos) << text;
        ASSERT_TRUE(lint::stops_where_the_compiler_stops(lint::read_source_facts(text), plain.err,
                                                         source.string()))
            << plain.err << text;
    }
    EXPECT_GT(failed, 0);  // the cut programs reach the error path
}

}  // namespace
}  // namespace tobz
