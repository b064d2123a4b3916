// SPDX-License-Identifier: GPL-2.0-or-later
// The programs of the project give no warning: every example and every BASIC block of the README
// and the language reference. A block followed by a "warnings" block is one that shows warnings:
// tobz --warn must write exactly that block, for the file its first line names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/compile_driver.h"
#include "lint/source_facts.h"
#include "lint/warning_report.h"
#include "tests/docs/doc_blocks.h"

namespace tobz::lint {
namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string report_for(const std::string& source, const std::string& path) {
    const CompileOutcome outcome = compile_text(source, path);
    return warning_report(source, path, read_source_facts(source), 0, outcome.err);
}

TEST(QuietPrograms, EveryExampleGivesNoWarning) {
    int examples = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(TOBZ_SOURCE_DIR) + "/examples")) {
        if (entry.path().extension() != ".bas") continue;
        ++examples;
        const std::string source = read_file(entry.path());
        EXPECT_EQ(report_for(source, "prog.bas"), "") << entry.path();
    }
    EXPECT_GT(examples, 0);
}

TEST(QuietPrograms, EveryDocumentedBlockGivesNoWarningUnlessItShowsThem) {
    int shown = 0;
    for (const char* document : {"README.md", "docs/language.md"}) {
        const std::string text = read_file(std::string(TOBZ_SOURCE_DIR) + "/" + document);
        const std::vector<docs::FencedBlock> blocks = docs::fenced_blocks(text);
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            if (blocks[i].info != "basic") continue;
            std::optional<std::string> expected;
            for (std::size_t j = i + 1; j < blocks.size() && blocks[j].info != "basic"; ++j) {
                if (blocks[j].info == "warnings") expected = blocks[j].body;
            }
            // A block shown under another name starts with it.
            std::string path = "prog.bas";
            if (expected) {
                const std::string name = expected->substr(0, expected->find(':'));
                if (name.ends_with(".bas")) path = name;
            }
            const std::string report = report_for(blocks[i].body, path);
            const std::string where = std::string(document) + ":" + std::to_string(blocks[i].line);
            if (expected) {
                ++shown;
                EXPECT_EQ(report, *expected) << where;
            } else {
                EXPECT_EQ(report.find(": warning: "), std::string::npos) << where << "\n" << report;
            }
        }
    }
    EXPECT_GT(shown, 0);
}

}  // namespace
}  // namespace tobz::lint
