// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/coverage.h"

#include <algorithm>
#include <charconv>

#include "fileio/text_lines.h"

namespace tobz::sim {

// Converts between profiler counts, coverage records and LCOV text, and adds records together.
// coverage_of pairs each line of the map with the entry count at the same index, leaving out lines
// without code; format_lcov writes the records, parse_lcov reads them back, and merge_coverage
// sums them. Merging searches by line number, so the lines of a record must be in ascending order.
CoverageRecord coverage_of(const SourceMap& map, const LineProfiler& profiler, std::string source) {
    CoverageRecord record{std::move(source), {}};
    const auto& lines = map.lines();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].last > lines[i].top)
            record.lines.push_back({lines[i].number, profiler.entries()[i]});
    return record;
}

std::string format_lcov(std::span<const CoverageRecord> records) {
    std::string text;
    for (const auto& r : records) {
        text += "TN:\nSF:" + r.source + "\n";
        std::size_t hit = 0;
        for (const auto& l : r.lines) {
            text += "DA:" + std::to_string(l.line) + "," + std::to_string(l.count) + "\n";
            // Adds 0 or 1, so LH counts lines that ran, not how often: counts of 3, 0 and 5 give
            // LF:3 and LH:2.
            hit += l.count != 0;
        }
        text += "LF:" + std::to_string(r.lines.size()) + "\nLH:" + std::to_string(hit) +
                "\nend_of_record\n";
    }
    return text;
}

namespace {

// The whole text must be the number: "12x", an empty text and a value too large for the type are
// all refused.
template <typename Number>
bool number_of(std::string_view text, Number& n) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    return ec == std::errc{} && end == text.data() + text.size();
}

// "DA:12,3" or "DA:12,3,checksum".
bool line_count(std::string_view data, LineCount& count) {
    const std::size_t comma = data.find(',');
    if (comma == std::string_view::npos) return false;
    std::string_view hits = data.substr(comma + 1);
    // Drops an optional checksum: "3,abc" becomes "3". Without a second comma the whole rest is
    // kept.
    hits = hits.substr(0, hits.find(','));
    return number_of(data.substr(0, comma), count.line) && count.line > 0 &&
           number_of(hits, count.count);
}

bool refused(fileio::InputError& error, int line, std::string message) {
    error = {line, std::move(message)};
    return false;
}

}  // namespace

// The open flag ensures that DA: lines find a record to go into. Records are appended as they are
// read, so after an error the earlier ones remain in the list.
bool parse_lcov(std::string_view text, std::vector<CoverageRecord>& records,
                fileio::InputError& error) {
    std::string_view line;
    int number = 0;
    bool open = false;
    while (fileio::next_line(text, line)) {
        ++number;
        if (line.starts_with("SF:")) {
            if (open)
                return refused(error, number, "SF: before the end_of_record of the last file");
            records.push_back({std::string(line.substr(3)), {}});
            open = true;
        } else if (line.starts_with("DA:")) {
            LineCount count{};
            if (!open) return refused(error, number, "DA: outside a record");
            if (!line_count(line.substr(3), count))
                return refused(error, number, "DA: needs LINE,COUNT");
            records.back().lines.push_back(count);
        } else if (line == "end_of_record") {
            if (!open) return refused(error, number, "end_of_record without SF:");
            open = false;
        }
    }
    if (open) return refused(error, 0, "the last record has no end_of_record");
    return true;
}

void merge_coverage(std::vector<CoverageRecord>& into, std::span<const CoverageRecord> more) {
    for (const auto& r : more) {
        auto same = std::find_if(into.begin(), into.end(),
                                 [&](const CoverageRecord& c) { return c.source == r.source; });
        if (same == into.end()) {
            into.push_back(r);
            continue;
        }
        for (const auto& l : r.lines) {
            auto at = std::lower_bound(same->lines.begin(), same->lines.end(), l.line,
                                       [](const LineCount& c, int line) { return c.line < line; });
            if (at != same->lines.end() && at->line == l.line)
                at->count += l.count;
            else
                same->lines.insert(at, l);
        }
    }
}

}  // namespace tobz::sim
