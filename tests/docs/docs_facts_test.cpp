// SPDX-License-Identifier: GPL-2.0-or-later
// The documents restate facts whose home is the code: the machine's ports and addresses
// (target/) in the simulator's page, the dialect's words (codegen/keyword_tables.h) in the
// keyword index of the language page. Each restatement is checked against its home.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "codegen/dialect_words.h"
#include "target/memory_map.h"

namespace {

namespace target = tobz::target;

std::string read_file(const std::string& path) {
    std::ifstream in(std::string(TOBZ_SOURCE_DIR) + "/" + path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string hex2(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFFu);
    return text;
}

std::string hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFFu);
    return text;
}

// The line of a Markdown table whose first cell is `label`, or "" when there is none.
std::string table_row(const std::string& text, const std::string& label) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("| " + label + " |")) return line;
    }
    return "";
}

struct RowFacts {
    std::string label;                 // first cell of the row in docs/simulator.md
    std::vector<std::string> phrases;  // each must stand in the row as written
};

std::vector<RowFacts> simulator_rows() {
    return {
        {"RAM", {"0x0000-" + hex4(target::ram_end - 1), "writes to " + hex4(target::rom_window)}},
        {"ROM window",
         {hex4(target::rom_window) + "-0xFFFF shows bank `port " + hex2(target::port_rom_bank)}},
        {"system byte " + hex4(target::system_byte), {"plain RAM"}},
        {"ports",
         {hex2(target::port_key_lines) + ", " + hex2(target::port_key_extra) + " keyboard matrix",
          hex2(target::port_key_select) + " line select",
          hex2(target::port_speaker) + " speaker (bit 7)",
          hex2(target::port_rom_bank) + " ROM bank", hex2(target::port_break) + " break (bit 7)",
          hex2(target::port_power) + " on model " + std::to_string(target::model_with_power_port)}},
        {"display, model 0",
         {"command port " + hex2(target::port_lcd0_command),
          "data " + hex2(target::port_lcd0_write) + " (write) and " + hex2(target::port_lcd0_read) +
              " (read)"}},
        {"display, model 1",
         {"command port " + hex2(target::port_lcd1_command),
          "data " + hex2(target::port_lcd1_first_write) + "/" + hex2(target::port_lcd1_first_read) +
              " for one, " + hex2(target::port_lcd1_second_write) + "/" +
              hex2(target::port_lcd1_second_read) + " for the other"}},
        {"display, other models",
         {"commands on " + hex2(target::port_lcd_command), "data " + hex2(target::port_lcd_data),
          "port " + hex2(target::port_lcd_command) + " reads bit 7 = busy"}},
        {hex4(target::rom_model_query), {"model query", "HL = " + hex4(target::model_codes)}},
        {hex4(target::rom_fill_cells),
         {std::to_string(target::cells_per_line) + " cells a row, " +
          std::to_string(target::display_lines) + " rows"}},
        {hex4(target::rom_key_down), {"is a key down?"}},
        {hex4(target::rom_key_char), {"character of key code A"}},
        {hex4(target::rom_key_wait), {"waits for the next press"}},
    };
}

TEST(DocsFacts, TheSimulatorPageNamesThePortsAndAddressesOfTheTarget) {
    const std::string page = read_file("docs/simulator.md");
    ASSERT_FALSE(page.empty());
    for (const RowFacts& facts : simulator_rows()) {
        const std::string row = table_row(page, facts.label);
        ASSERT_FALSE(row.empty()) << "no row " << facts.label;
        for (const std::string& phrase : facts.phrases) {
            EXPECT_NE(row.find(phrase), std::string::npos)
                << "row " << facts.label << " should say: " << phrase << "\n"
                << row;
        }
    }
}

struct PortRow {
    const char* document;
    const char* label;
    std::set<unsigned> ports;  // every 0xNN of the row is one of these
};

// The rows that list ports name no port the target lacks (0xFF in the simulator's ports row is the
// value a stray port reads).
TEST(DocsFacts, PortRowsNameNoOtherPort) {
    const PortRow rows[] = {
        {"docs/simulator.md",
         "ports",
         {target::port_key_lines, target::port_key_select, target::port_key_extra,
          target::port_speaker, target::port_rom_bank, target::port_break, target::port_power,
          0xFF}},
        {"docs/language.md", "Port and bit", {target::port_key_lines, target::port_key_extra}},
    };
    const std::regex number("0x([0-9A-F]{2})\\b");
    for (const PortRow& expected : rows) {
        const std::string row = table_row(read_file(expected.document), expected.label);
        ASSERT_FALSE(row.empty()) << expected.document << ": no row " << expected.label;
        for (std::sregex_iterator it(row.begin(), row.end(), number), end; it != end; ++it) {
            const unsigned port = static_cast<unsigned>(std::stoul((*it)[1].str(), nullptr, 16));
            EXPECT_TRUE(expected.ports.contains(port)) << expected.label << ": " << (*it)[0].str();
        }
    }
}

struct IndexRow {
    std::string kind;  // S, F, "S, F" or operator
    std::string operands;
};

// The rows of the language page's keyword index, by keyword; `"`...`"` stands for the word `"`.
std::map<std::string, IndexRow> keyword_index() {
    const std::string page = read_file("docs/language.md");
    std::map<std::string, IndexRow> rows;
    const auto start = page.find(". Keyword index\n");
    if (start == std::string::npos) return rows;
    std::istringstream lines(page.substr(start));
    const std::regex row("^\\| `(.+?)`(?:\\.\\.\\.`\"`)? \\| *([^|]*?) *\\| *([^|]*?) *\\|");
    for (std::string line; std::getline(lines, line);) {
        std::smatch cells;
        if (std::regex_search(line, cells, row)) rows[cells[1]] = {cells[2], cells[3]};
    }
    return rows;
}

std::string index_kind(std::uint8_t kinds) {
    if (kinds == (tobz::statement_word | tobz::function_word)) return "S, F";
    if (kinds == tobz::statement_word) return "S";
    if (kinds == tobz::function_word) return "F";
    return "operator";
}

// The index lists the operators that are words; the signs (+ - * / % and the comparisons) are
// explained with the expressions and IF.
bool in_index(const tobz::DialectWord& word) {
    if (word.kinds != tobz::operator_word) return true;
    return word.text.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string_view::npos;
}

TEST(DocsFacts, TheKeywordIndexListsEveryWordOfTheTablesWithItsKind) {
    auto index = keyword_index();
    ASSERT_FALSE(index.empty());
    for (const tobz::DialectWord& word : tobz::dialect_words()) {
        if (!in_index(word)) continue;
        const std::string text{word.text};
        const auto row = index.find(text);
        if (row == index.end()) {
            ADD_FAILURE() << text << " is missing from the keyword index";
            continue;
        }
        EXPECT_EQ(row->second.kind, index_kind(word.kinds)) << text;
        // The index counts operands of statements and functions; "none" stands for 0.
        if (word.kinds != tobz::operator_word && word.operands != tobz::not_a_count) {
            const std::string count = word.operands == 0 && row->second.operands == "none"
                                          ? "none"
                                          : std::to_string(word.operands);
            EXPECT_EQ(row->second.operands, count) << text;
        }
        index.erase(row);
    }
    for (const auto& [text, row] : index) ADD_FAILURE() << text << " is no word of the dialect";
}

}  // namespace
