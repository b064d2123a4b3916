// SPDX-License-Identifier: GPL-2.0-or-later
// Each installed program's manual page lists exactly the options that its --help lists, in the
// same order and with the same argument names, so that the page cannot fall behind the program.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "driver/compile_driver.h"
#include "fileio/whole_file.h"
#include "runner/test_runner.h"
#include "sim/cli.h"
#include "tests/docs/doc_blocks.h"

namespace {

using tobz::fileio::whole_file_text;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// "  --model N    model code ..." gives "--model N"; an argument is written in capitals.
std::vector<std::string> help_options(const std::string& help) {
    std::vector<std::string> options;
    for (const std::string& line : lines_of(help)) {
        if (line.rfind("  --", 0) != 0) continue;
        std::istringstream words(line);
        std::string option, argument;
        words >> option >> argument;
        const bool capitals =
            !argument.empty() &&
            argument.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
        options.push_back(capitals ? option + " " + argument : option);
    }
    return options;
}

// roff without its escapes and quotes: "\-\-model" is "--model", "\fIN\fR" is "N".
std::string plain(const std::string& roff) {
    std::string text;
    for (std::size_t i = 0; i < roff.size(); ++i) {
        if (roff[i] == '"') continue;
        if (roff[i] != '\\' || i + 1 >= roff.size()) {
            text += roff[i];
            continue;
        }
        if (roff[i + 1] == 'f' && i + 2 < roff.size()) {
            i += 2;  // a font change
            continue;
        }
        text += roff[++i];
    }
    // ".BI \-\-scale " N"" has two blanks between the words once the quotes are gone.
    std::istringstream words(text);
    std::string word, joined;
    while (words >> word) joined += (joined.empty() ? "" : " ") + word;
    return joined;
}

// The tag line after each .TP of the OPTIONS section: ".BI \-\-model " N"" gives "--model N".
std::vector<std::string> page_options(const std::string& page) {
    std::vector<std::string> options;
    const std::vector<std::string> lines = lines_of(page);
    bool in_options = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(".SH", 0) == 0) in_options = lines[i] == ".SH OPTIONS";
        if (!in_options || lines[i] != ".TP" || i + 1 == lines.size()) continue;
        const std::string& tag = lines[i + 1];
        const std::size_t space = tag.find(' ');
        if (space == std::string::npos) continue;
        options.push_back(plain(tag.substr(space + 1)));
    }
    return options;
}

std::string page(const char* name) {
    return whole_file_text(std::string(TOBZ_SOURCE_DIR) + "/man/" + name);
}

TEST(ManPages, TobzPageListsTheOptionsOfItsHelp) {
    const char* const argv[] = {"tobz", "--help", nullptr};
    std::ostringstream out, err;
    ASSERT_EQ(tobz::run_tobz(2, argv, out, err), 0);
    const std::vector<std::string> options = help_options(out.str());
    ASSERT_FALSE(options.empty()) << out.str();
    EXPECT_EQ(page_options(page("tobz.1")), options);
}

TEST(ManPages, TobzSimPageListsTheOptionsOfItsHelp) {
    std::ostringstream out, err;
    ASSERT_EQ(tobz::sim::run_command({"--help"}, out, err), 0);
    const std::vector<std::string> options = help_options(out.str());
    ASSERT_FALSE(options.empty()) << out.str();
    EXPECT_EQ(page_options(page("tobz-sim.1")), options);
}

TEST(ManPages, TobzTestPageListsTheOptionsOfItsHelp) {
    std::ostringstream out, err;
    ASSERT_EQ(tobz::runner::run_tests({"--help"}, out, err), 0);
    const std::vector<std::string> options = help_options(out.str());
    ASSERT_FALSE(options.empty()) << out.str();
    EXPECT_EQ(page_options(page("tobz-test.1")), options);
}

// The parsers themselves, on a page that leaves an option out and one with an argument.
TEST(ManPages, ReadsOptionTagsAndHelpRows) {
    const std::string roff =
        ".SH DESCRIPTION\n.TP\n.B \\-\\-not\\-an\\-option\n"
        ".SH OPTIONS\n.TP\n.BI \\-\\-scale \" N\"\nscreen pixels\n.TP\n.B \\-\\-quiet\n"
        ".SH EXIT STATUS\n.TP\n.B 5\n";
    EXPECT_EQ(page_options(roff), (std::vector<std::string>{"--scale N", "--quiet"}));
    const std::string help =
        "usage: x\n  --scale N     screen pixels\n  --help     show this text\n"
        "  --quiet\nexit status: 0\n";
    EXPECT_EQ(help_options(help), (std::vector<std::string>{"--scale N", "--help", "--quiet"}));
}

}  // namespace
