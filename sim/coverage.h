// SPDX-License-Identifier: GPL-2.0-or-later
// Coverage by source line in the LCOV trace format that coverage viewers read: one record per
// source file, "DA:line,count" for every line that has code, count = how often it was entered.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/input_error.h"
#include "sim/profile.h"

namespace tobz::sim {

struct LineCount {
    int line;  // 1-based, as the source file numbers its lines
    std::uint64_t count;
    bool operator==(const LineCount&) const = default;
};

struct CoverageRecord {
    std::string source;            // SF: the path of the .bas file
    std::vector<LineCount> lines;  // by line number
    bool operator==(const CoverageRecord&) const = default;
};

// The lines of the profiler's map that hold code, with their entries.
CoverageRecord coverage_of(const SourceMap& map, const LineProfiler& profiler, std::string source);

std::string format_lcov(std::span<const CoverageRecord> records);
// Reads what format_lcov writes (and the TN, FN, LF, LH lines other tools add, which it skips).
bool parse_lcov(std::string_view text, std::vector<CoverageRecord>& records,
                fileio::InputError& error);
// Adds `more` to `into`: counts of the same source and line are summed, new sources appended.
void merge_coverage(std::vector<CoverageRecord>& into, std::span<const CoverageRecord> more);

}  // namespace tobz::sim
