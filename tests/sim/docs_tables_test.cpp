// SPDX-License-Identifier: GPL-2.0-or-later
// docs/simulator.md against the code it describes: its tables of options, exit statuses and key
// characters must list what the option rows, the exit-status rows and the key table hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "fileio/whole_file.h"
#include "sim/cli.h"
#include "sim/keys.h"
#include "sim/options.h"

namespace tobz::sim {
namespace {

using Row = std::vector<std::string>;

// Strips spaces only, not tabs. Text that is empty or all spaces gives an empty string.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// The body rows of the Markdown table whose header line is `header`, each split into its cells.
std::vector<Row> table(const std::string& doc, const std::string& header) {
    std::vector<Row> rows;
    // The header has to be a whole line with another line before it. If it is not found the result
    // is empty, so callers assert on that or compare with a list from the code.
    std::size_t at = doc.find("\n" + header + "\n");
    if (at == std::string::npos) return rows;
    at = doc.find('\n', doc.find('\n', at + 1) + 1);  // past the header and the |---| line
    // Here `at` is the newline just before the next row. The table ends at the first line that
    // does not start with a bar.
    while (at + 1 < doc.size() && doc[at + 1] == '|') {
        const std::size_t end = doc.find('\n', at + 1);
        // Drops the leading bar but keeps the closing one, since the loop below takes a cell only
        // when it meets the bar after it. "| a | b |" becomes " a | b |" and gives "a" and "b".
        const std::string line = doc.substr(at + 2, end - at - 2);
        Row row;
        std::size_t from = 0;
        for (std::size_t bar = line.find('|'); bar != std::string::npos;
             from = bar + 1, bar = line.find('|', from))
            row.push_back(trimmed(std::string_view(line).substr(from, bar - from)));
        rows.push_back(row);
        at = end;
    }
    return rows;
}

// Removes every occurrence of the character, from a copy, so the caller's text stays as it was.
std::string without(std::string text, char c) {
    std::erase(text, c);
    return text;
}

const std::string& simulator_md() {
    // Read once, on first use, and kept to the end of the program, so the returned reference stays
    // valid for all the tests.
    static const std::string text =
        fileio::whole_file_text(std::string(TOBZ_SOURCE_DIR) + "/docs/simulator.md");
    return text;
}

TEST(SimulatorDocs, TheOptionsTableListsEveryOptionRowWithItsRangeAndDefault) {
    const auto rows = table(simulator_md(), "| Option | Meaning | Example |");
    ASSERT_FALSE(rows.empty());
    std::vector<std::string> documented, coded;
    for (const auto& row : rows) documented.push_back(without(row.at(0), '`'));
    const Options defaults;
    for (const auto group : option_groups()) {
        for (const auto& option : group) {
            const std::string usage = sim::usage(option);
            coded.push_back(usage);
            const auto found = std::find(documented.begin(), documented.end(), usage);
            // An option the document lacks is left to the comparison of the whole lists below,
            // which names it; there is no row to check here.
            if (found == documented.end()) continue;
            // Without commas a number written with thousands separators, such as 65,535, matches
            // the plain digits that to_string gives.
            const std::string meaning = without(rows[found - documented.begin()].at(1), ',');
            if (option.shown_default) {
                const std::string text = "default " + option.shown_default(defaults);
                EXPECT_NE(meaning.find(text), std::string::npos) << usage << ": " << text;
            }
            // A maximum of 0 or of all ones asks for no range in the text. Otherwise the meaning
            // must hold it in the form 1-10.
            if (option.max != 0 && option.max != ~std::uint64_t{0}) {
                const std::string range =
                    std::to_string(option.min) + "-" + std::to_string(option.max);
                EXPECT_NE(meaning.find(range), std::string::npos) << usage << ": " << range;
            }
        }
    }
    // Compares vectors, so the order of the rows and any duplicates count as well as the names.
    EXPECT_EQ(documented, coded);
    // A group added in another file must not take a name that is already in use.
    std::set<std::string> names;
    for (const auto group : option_groups())
        for (const auto& option : group)
            EXPECT_TRUE(names.insert(std::string(option.name)).second) << option.name;
}

TEST(SimulatorDocs, OneTableOfExitStatusesAndItIsTheCodes) {
    const std::string& doc = simulator_md();
    const auto rows = table(doc, "| Status | Meaning |");
    // Sets, so unlike the options the statuses may stand in any order. The cells are compared as
    // they are and must hold the bare decimal number, without backticks.
    std::set<std::string> documented, coded;
    for (const auto& row : rows) documented.insert(row.at(0));
    for (const auto& status : exit_status_rows) coded.insert(std::to_string(status.status));
    EXPECT_EQ(documented, coded);
    EXPECT_EQ(doc.find("Exit status |"), std::string::npos) << "a second table of statuses";
}

// "`0` to `9`", "space `.` `,`": the characters a cell of the key table names.
std::string characters_of(const std::string& cell) {
    // Reads the cell token by token. For "`0` to `9`" it takes 0, notes the range, and at 9 fills
    // in 1 to 8 before adding the 9 itself, which gives "0123456789".
    std::string chars;
    std::size_t at = 0;
    bool range = false;
    while (at < cell.size()) {
        if (cell[at] == ' ') {
            ++at;
        } else if (cell.compare(at, 5, "space") == 0) {
            chars += ' ';
            at += 5;
        } else if (cell.compare(at, 2, "to") == 0) {
            range = true;
            // A quoted character takes exactly three bytes, and the middle one is not looked at,
            // so a quoted space or backtick works too.
            at += 2;
        } else if (cell[at] == '`' && at + 2 < cell.size() && cell[at + 2] == '`') {
            const char c = cell[at + 1];
            // Starts after the last character taken and stops short of c, which the next statement
            // adds, so neither end comes twice.
            if (range && !chars.empty())
                for (char k = static_cast<char>(chars.back() + 1); k < c; ++k) chars += k;
            chars += c;
            range = false;
            at += 3;
        } else {
            // Anything unknown ends the reading. The question mark and the rest of the cell
            // replace what was gathered, so the failed comparison shows where it stopped.
            return "?" + cell.substr(at);
        }
    }
    return chars;
}

TEST(SimulatorDocs, TheKeyTableIsTheCodes) {
    const auto rows = table(simulator_md(), "| Key codes | Characters |");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().at(0), "any other code");
    const auto coded = key_character_rows();
    // The extra row is the closing "any other code", which has no entry in the code. This has to
    // stop the test on a mismatch, as the loop indexes both lists with i.
    ASSERT_EQ(rows.size(), coded.size() + 1);
    for (std::size_t i = 0; i < coded.size(); ++i) {
        char range[16];
        // The last code is worked out from the number of characters: a row that starts at 0x10
        // with 10 characters reads 0x10-0x19.
        std::snprintf(range, sizeof range, "0x%02X-0x%02X", coded[i].first,
                      static_cast<unsigned>(coded[i].first + coded[i].chars.size() - 1));
        EXPECT_EQ(rows[i].at(0), range);
        EXPECT_EQ(characters_of(rows[i].at(1)), coded[i].chars) << rows[i].at(1);
    }
}

}  // namespace
}  // namespace tobz::sim
