// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/profile.h"

#include <algorithm>
#include <cstdio>

namespace tobz::sim {

// Charges the T-states of a run to source lines by the address of each instruction. The
// constructor fills a table from address to line; step() looks up pc there and, when the line
// changes, has finish() book the time since the last change to the line being left. The counts
// passed in must therefore not go backwards, and finish() has to be called after the run, or the
// last stretch is missing from report(). The map is held by reference and must outlive the
// profiler.
LineProfiler::LineProfiler(const SourceMap& map)
    : map_(map),
      per_line_(map.lines().size(), 0),
      entries_(map.lines().size(), 0),
      index_of_(0x10000, -1) {
    const auto& lines = map.lines();
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (unsigned a = lines[i].top; a < lines[i].last; ++a)
            index_of_[a] = static_cast<std::int32_t>(i);
    // With no lines user_end() is 0, and without the test addresses 0 to 2 would count as the
    // closing jump.
    for (unsigned a = map.user_end(); a < map.user_end() + 3u && a < 0x10000; ++a)
        if (!lines.empty()) index_of_[a] = -2;
}

void LineProfiler::step(std::uint16_t pc, std::uint64_t tstates) {
    const std::int32_t at = index_of_[pc];
    if (at == -1) return;  // not user code: keep counting to the current line
    if (at == current_) {
        if (at >= 0 && pc == map_.lines()[at].top) ++entries_[at];
        return;
    }
    // Books the old line before current_ changes: entered at 100 and left at 140, it gets 40.
    finish(tstates);
    current_ = at;
    if (at >= 0) ++entries_[at];
}

void LineProfiler::finish(std::uint64_t tstates) {
    const std::uint64_t spent = tstates - since_;
    since_ = tstates;
    if (current_ >= 0)
        per_line_[current_] += spent;
    else if (current_ == -1)
        startup_ += spent;
    else
        closing_ += spent;
}

std::vector<LineProfiler::Row> LineProfiler::hottest_first() const {
    std::vector<Row> rows;
    if (startup_) rows.push_back({nullptr, "start", startup_, 0});
    for (std::size_t i = 0; i < per_line_.size(); ++i)
        if (per_line_[i])
            rows.push_back({&map_.lines()[i], std::to_string(map_.lines()[i].number), per_line_[i],
                            entries_[i]});
    if (closing_) rows.push_back({nullptr, "end", closing_, 0});
    // Stable, so lines with equal T-states keep their program order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.tstates > b.tstates; });
    return rows;
}

std::string LineProfiler::report(std::uint64_t total) const {
    std::string out = "T-states  share  entered   line  source\n";
    for (const auto& row : hottest_first()) {
        char buf[80];
        const double share =
            total ? 100.0 * static_cast<double>(row.tstates) / static_cast<double>(total) : 0.0;
        const std::string entered = row.line ? std::to_string(row.entered) : "-";
        std::snprintf(buf, sizeof buf, "%10llu %5.1f%%  %7s  %5s  ",
                      static_cast<unsigned long long>(row.tstates), share, entered.c_str(),
                      row.label.c_str());
        out += buf;
        out += row.line               ? row.line->text
               : row.label == "start" ? "(start-up: init_runtime)"
                                      : "(closing jump)";
        out += "\n";
    }
    return out;
}

}  // namespace tobz::sim
