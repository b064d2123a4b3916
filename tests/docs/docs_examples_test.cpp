// SPDX-License-Identifier: GPL-2.0-or-later
// Compiles every BASIC block of the user documentation: a block must compile cleanly, or, where
// the documentation shows the compiler's messages after it, fail with exactly those messages.
// Where it shows the display that a program ends with, the program runs in the simulator and its
// display must read as shown. Programs whose documented end is not a display are run too.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/compile_driver.h"
#include "fileio/whole_file.h"
#include "tests/docs/doc_blocks.h"
#include "tests/support/program_run.h"

namespace {

using tobz::docs::basic_blocks;
using tobz::docs::BasicBlock;

struct DocBlock {
    std::string document;
    BasicBlock block;
};

const char* const documents[] = {"README.md", "docs/language.md"};

std::vector<DocBlock> all_blocks() {
    std::vector<DocBlock> result;
    for (const char* document : documents) {
        const std::string text =
            tobz::fileio::whole_file_text(std::string(TOBZ_SOURCE_DIR) + "/" + document);
        for (BasicBlock& block : basic_blocks(text)) result.push_back({document, std::move(block)});
    }
    return result;
}

void PrintTo(const DocBlock& doc, std::ostream* os) {
    *os << doc.document << ":" << doc.block.line;
}

class DocumentedProgram : public testing::TestWithParam<DocBlock> {};

TEST_P(DocumentedProgram, CompilesAsDocumented) {
    const DocBlock& doc = GetParam();
    SCOPED_TRACE(doc.document + ":" + std::to_string(doc.block.line) + "\n" + doc.block.source);
    const tobz::CompileOutcome outcome = tobz::compile_text(doc.block.source, doc.block.path);
    if (doc.block.expected_err) {
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, *doc.block.expected_err);
        EXPECT_TRUE(outcome.image.empty());
    } else {
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.err, "");
        EXPECT_FALSE(outcome.image.empty());
    }
}

std::string without_trailing_blanks(std::string line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    return line;
}

class DocumentedDisplay : public testing::TestWithParam<DocBlock> {};

TEST_P(DocumentedDisplay, EndsWithTheDisplayShown) {
    const DocBlock& doc = GetParam();
    SCOPED_TRACE(doc.document + ":" + std::to_string(doc.block.line) + "\n" + doc.block.source);
    tobz::test::RunOptions options;
    options.key_script = doc.block.keys;
    const tobz::test::ProgramRun run = tobz::test::run_basic(doc.block.source, options);
    ASSERT_TRUE(run.returned()) << run.describe();
    std::vector<std::string> shown;
    std::istringstream lines(*doc.block.expected_display);
    for (std::string line; std::getline(lines, line);)
        shown.push_back(without_trailing_blanks(line));
    ASSERT_LE(shown.size(), 2u) << "the display has two lines";
    shown.resize(2);
    for (int line = 0; line < 2; ++line) {
        EXPECT_EQ(without_trailing_blanks(tobz::test::display_text(run.machine(), line)),
                  shown[line])
            << "display line " << line << "\n"
            << tobz::test::display_art(run.machine());
    }
}

std::string block_name(const testing::TestParamInfo<DocBlock>& info) {
    std::string name;
    for (char c : info.param.document)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name + "_line" + std::to_string(info.param.block.line);
}

std::vector<DocBlock> blocks_with_display() {
    std::vector<DocBlock> result;
    for (DocBlock& doc : all_blocks()) {
        if (doc.block.expected_display) result.push_back(std::move(doc));
    }
    return result;
}

INSTANTIATE_TEST_SUITE_P(Docs, DocumentedProgram, testing::ValuesIn(all_blocks()), block_name);
INSTANTIATE_TEST_SUITE_P(Docs, DocumentedDisplay, testing::ValuesIn(blocks_with_display()),
                         block_name);

// How the programs end that the documentation says end otherwise than by returning, or that
// show it only by their timing: the waits that poll run into the T-state limit, only INPUT stops
// on the key script's end, BREAK ends only the loops that look at it, and an ASN outside a
// subroutine never comes back.
struct EndCase {
    const char* what;
    std::string source;
    const char* keys;
    tobz::sim::StopReason reason;
};

std::string language_block_starting_with(const std::string& start) {
    const std::string text =
        tobz::fileio::whole_file_text(std::string(TOBZ_SOURCE_DIR) + "/docs/language.md");
    for (const BasicBlock& block : basic_blocks(text)) {
        if (block.source.rfind(start, 0) == 0) return block.source;
    }
    return {};
}

TEST(DocumentedEnds, ProgramsEndAsTheDocumentationSays) {
    using tobz::sim::StopReason;
    const EndCase cases[] = {
        {"INPUT waits through the ROM's key wait", "K=INPUT\n", "", StopReason::key_wait},
        {"STOP polls", "STOP\n", "", StopReason::tstate_limit},
        {"an INKEY$ loop polls", "#L IF INKEY$=0 GOTO #L\n", "", StopReason::tstate_limit},
        {"BREAK ends an INT loop", "#L A=INT: GOTO #L\n", "break 0\n", StopReason::returned},
        {"BREAK ends a WAIT loop", "#L WAIT 1: GOTO #L\n", "break 0\n", StopReason::returned},
        {"BREAK is not seen by an INKEY$ loop", "#L A=INKEY$: GOTO #L\n", "break 0\n",
         StopReason::tstate_limit},
        {"BREAK is not seen by GOTO ^", "N=N+1: GOTO ^\n", "break 0\n", StopReason::tstate_limit},
        {"BREAK is not seen by STOP", "STOP\n", "break 0\n", StopReason::tstate_limit},
        {"ASN outside a subroutine", language_block_starting_with("10 ASN: GOSUB #S"), "",
         StopReason::tstate_limit},
    };
    for (const EndCase& row : cases) {
        ASSERT_FALSE(row.source.empty()) << row.what;
        tobz::test::RunOptions options;
        options.key_script = row.keys;
        options.tstate_limit = 20'000'000;
        const tobz::test::ProgramRun run = tobz::test::run_basic(row.source, options);
        ASSERT_TRUE(run.compiled_ok()) << row.what << "\n" << run.compiled.err;
        EXPECT_EQ(run.result.reason, row.reason) << row.what << "\n" << run.describe();
    }
}

// Started again without a fresh load, a program keeps what RUN keeps: the random sequence goes
// on and array elements 228 to 255 hold what the last run left.
TEST(DocumentedEnds, AProgramStartedAgainKeepsWhatRunKeeps) {
    const tobz::test::ProgramRun run = tobz::test::run_basic("A=RND 0: {250=({250)+1\n");
    ASSERT_TRUE(run.returned()) << run.describe();
    const std::uint8_t first = tobz::test::variable(run.machine(), 'A');
    ASSERT_EQ(run.machine().run_program().reason, tobz::sim::StopReason::returned);
    EXPECT_NE(tobz::test::variable(run.machine(), 'A'), first);
    EXPECT_EQ(tobz::test::array_element(run.machine(), 250), 2);
}

// The pairing rule itself: only a "text" block right after a BASIC block, starting with a
// source file name, is taken as that program's messages.
TEST(DocBlocks, PairsErrorOutputOnlyWithTheBlockJustBeforeIt) {
    const std::string markdown =
        "Intro\n"
        "```basic\nPRINT\n```\n"
        "\n"
        "```text\nprog.bas:1:6:syntax error\nPRINT\n     ^\n```\n"
        "```basic\n10 PRINT 1\n20 PRINT 2\n```\n"
        "It shows:\n"
        "```text\nprog.bas: not an error block, prose stands between\n```\n"
        "```basic\nEND\n```\n"
        "```text\n1\n```\n"
        "```basic\nK=INPUT\n```\n"
        "```keys\nchar 'A' 1000\n```\n"
        "```text\nA\n```\n"
        "```basic\nGOTO #X\n```\n"
        "```text\nsrc/hi.bas:#X:unknown label\n```\n"
        "```sh\ntobz prog.bas\n```\n";
    const std::vector<BasicBlock> blocks = basic_blocks(markdown);
    ASSERT_EQ(blocks.size(), 5u);
    EXPECT_EQ(blocks[0].line, 2);
    EXPECT_EQ(blocks[0].source, "PRINT\n");
    EXPECT_EQ(blocks[0].path, "prog.bas");
    ASSERT_TRUE(blocks[0].expected_err.has_value());
    EXPECT_EQ(*blocks[0].expected_err, "prog.bas:1:6:syntax error\nPRINT\n     ^\n");
    EXPECT_EQ(blocks[1].source, "10 PRINT 1\n20 PRINT 2\n");
    EXPECT_FALSE(blocks[1].expected_err.has_value());
    EXPECT_EQ(blocks[2].source, "END\n");
    EXPECT_FALSE(blocks[2].expected_err.has_value());
    EXPECT_EQ(blocks[3].keys, "char 'A' 1000\n");
    EXPECT_EQ(blocks[3].expected_display, "A\n");
    EXPECT_EQ(blocks[4].path, "src/hi.bas");
    EXPECT_EQ(blocks[4].expected_err, "src/hi.bas:#X:unknown label\n");
    EXPECT_EQ(blocks[4].keys, "");
    EXPECT_FALSE(blocks[1].expected_display.has_value());
    EXPECT_EQ(blocks[2].expected_display, "1\n");
}

}  // namespace
