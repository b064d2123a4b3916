// SPDX-License-Identifier: GPL-2.0-or-later
// The BASIC source the debugger shows: the file's lines as an editor numbers them, or, without
// the file, the lines the listing echoes.
#pragma once

#include <string>
#include <vector>

#include "sim/source_map.h"

namespace tobz::sim::debug {

class SourceText {
  public:
    // Reads `path`; false when it cannot be read (the listing's echo is used then).
    bool read(const std::string& path);
    // "prog.bas:3: 30 A=A+10"
    std::string where(const SourceLine* line) const;
    std::string text(const SourceLine& line) const;
    // The file line whose text begins with BASIC line number `basic`, or 0: breakpoints take
    // file lines, and a number past the file's end was most likely meant as a BASIC number.
    int line_numbered(int basic) const;
    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }

  private:
    std::string name_;
    std::vector<std::string> lines_;
};

}  // namespace tobz::sim::debug
