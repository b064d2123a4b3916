// SPDX-License-Identifier: GPL-2.0-or-later
// T-states per source line. Everything the CPU does between two instructions of user code (calls
// into the CommonModule, the modules and the ROM stand-ins) counts to the line that made the call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/machine.h"
#include "sim/source_map.h"

namespace tobz::sim {

class LineProfiler : public Machine::Observer {
  public:
    explicit LineProfiler(const SourceMap& map);
    void step(std::uint16_t pc, std::uint64_t tstates) override;
    void finish(std::uint64_t tstates);  // counts the last stretch

    struct Row {
        const SourceLine* line;  // nullptr: start-up before the first line, or the closing jump
        std::string label;
        std::uint64_t tstates;
        std::uint64_t entered;  // how often the line was entered (0 for start-up and the end)
    };
    std::vector<Row> hottest_first() const;
    // The report: one row per line with T-states, a share, entries and the source text.
    std::string report(std::uint64_t total) const;
    // How often each line of map.lines() was entered: from another line or from outside user
    // code, and once more each time its first instruction runs again (a loop within the line).
    const std::vector<std::uint64_t>& entries() const { return entries_; }

  private:
    const SourceMap& map_;
    std::vector<std::uint64_t> per_line_;
    std::vector<std::uint64_t> entries_;
    std::uint64_t startup_ = 0;
    std::uint64_t closing_ = 0;
    int current_ = -1;  // index into map_.lines(); -1 start-up, -2 closing jump
    std::uint64_t since_ = 0;
    std::vector<std::int32_t> index_of_;  // per address: line index, -1 none
};

}  // namespace tobz::sim
