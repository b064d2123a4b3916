// SPDX-License-Identifier: GPL-2.0-or-later
// The table of DMS notes in docs/language.md is worked out again here from the runtime's own
// note table: each character's half period from the CommonModule's bytes, its period measured
// from the speaker's edges in the simulator, the frequency at 4 MHz, the nearest note of the
// equal-tempered scale and the error in cents. So the table cannot drift from the runtime.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fileio/whole_file.h"
#include "runtime/runtime_tables.h"
#include "tests/docs/doc_blocks.h"
#include "tests/support/program_run.h"

namespace {

constexpr double clock_hz = 4'000'000.0;
constexpr char first_note = '?';
constexpr char last_note = 'Z';

using tobz::fileio::whole_file_text;

std::uint16_t binding(std::string_view name) {
    for (const auto& b : tobz::target::binding_addresses)
        if (b.name == name) return b.address;
    ADD_FAILURE() << "no binding " << name;
    return 0;
}

// The half period that the runtime's note table holds for a note character.
int half_period(char note) {
    const int offset = binding("note_table") - tobz::target::load_address + (note - '0');
    return tobz::runtime::common_module[offset];
}

// The period of the note as the simulator's speaker plays it: between two rising edges.
std::uint64_t measured_period(char note) {
    const tobz::test::ProgramRun run = tobz::test::run_basic(std::string("DMS \"0") + note + "\"");
    EXPECT_TRUE(run.returned()) << run.describe();
    std::vector<std::uint64_t> rising;
    for (const auto& edge : run.machine().speaker_edges())
        if (edge.high) rising.push_back(edge.tstate);
    if (rising.size() < 2) {
        ADD_FAILURE() << "note " << note << " gave " << rising.size() << " rising edges";
        return 0;
    }
    return rising[1] - rising[0];
}

double semitones_above_a4(double hz) {
    return 12.0 * std::log2(hz / 440.0);
}

// The cells of one row: "| `?` | 127 | ... |" gives "`?`", "127", ...
std::vector<std::string> cells(const std::string& row) {
    std::vector<std::string> result;
    std::istringstream in(row);
    std::string cell;
    std::getline(in, cell, '|');  // before the first bar
    while (std::getline(in, cell, '|')) {
        const std::size_t start = cell.find_first_not_of(' ');
        const std::size_t end = cell.find_last_not_of(' ');
        result.push_back(start == std::string::npos ? "" : cell.substr(start, end - start + 1));
    }
    if (!result.empty() && result.back().empty()) result.pop_back();
    return result;
}

// The rows of the documented table by note character.
std::map<char, std::vector<std::string>> documented_rows(const std::string& markdown) {
    std::map<char, std::vector<std::string>> rows;
    std::istringstream lines(markdown);
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> row = cells(line);
        if (row.size() != 6 || row[0].size() != 3 || row[0][0] != '`') continue;
        const char note = row[0][1];
        if (note >= first_note && note <= last_note) rows[note] = row;
    }
    return rows;
}

std::vector<std::string> expected_row(char note, int c, std::uint64_t period) {
    static const char* const names[] = {"C",  "C#", "D",  "D#", "E",  "F",
                                        "F#", "G",  "G#", "A",  "A#", "B"};
    const double hz = clock_hz / static_cast<double>(period);
    const double above_a4 = semitones_above_a4(hz);
    const int nearest = static_cast<int>(std::lround(above_a4)) + 57;  // semitones above C0
    const int cents = static_cast<int>(std::lround((above_a4 + 57 - nearest) * 100.0));
    char frequency[32], error[16];
    std::snprintf(frequency, sizeof frequency, "%.1f Hz", hz);
    std::snprintf(error, sizeof error, "%+d", cents);
    return {std::string("`") + note + "`",
            std::to_string(c),
            std::to_string(period),
            frequency,
            names[nearest % 12] + std::to_string(nearest / 12),
            error};
}

TEST(DmsNotes, LanguageReferenceTableIsTheRuntimesNoteTable) {
    const auto rows =
        documented_rows(whole_file_text(std::string(TOBZ_SOURCE_DIR) + "/docs/language.md"));
    for (char note = first_note; note <= last_note; ++note) {
        SCOPED_TRACE(std::string("note ") + note);
        const int c = half_period(note);
        const std::uint64_t period = measured_period(note);
        EXPECT_EQ(period, 240u * static_cast<unsigned>(c) + 141u) << "the tone loop's period";
        const auto row = rows.find(note);
        ASSERT_NE(row, rows.end()) << "docs/language.md has no row for it";
        EXPECT_EQ(row->second, expected_row(note, c, period));
    }
}

// The prose gives the smallest and the largest step between neighbouring notes.
TEST(DmsNotes, LanguageReferenceGivesTheRangeOfSteps) {
    double smallest = 1e9, largest = 0;
    for (char note = first_note; note < last_note; ++note) {
        const double step =
            100.0 * (semitones_above_a4(clock_hz / (240.0 * half_period(note + 1) + 141)) -
                     semitones_above_a4(clock_hz / (240.0 * half_period(note) + 141)));
        smallest = std::min(smallest, step);
        largest = std::max(largest, step);
    }
    const std::string phrase = "from " + std::to_string(std::lround(smallest)) + " to " +
                               std::to_string(std::lround(largest)) + " cents";
    // The prose is wrapped: compare with every run of blanks and line ends as one space.
    std::string text;
    for (char ch : whole_file_text(std::string(TOBZ_SOURCE_DIR) + "/docs/language.md")) {
        const bool blank = ch == ' ' || ch == '\n';
        if (!blank || (!text.empty() && text.back() != ' ')) text += blank ? ' ' : ch;
    }
    EXPECT_NE(text.find(phrase), std::string::npos) << phrase;
}

}  // namespace
