// SPDX-License-Identifier: GPL-2.0-or-later
// A second reading of a source, beside the compiler: it follows the compiler's own recognisers and
// keyword tables statement by statement, so it reads every line exactly as the compiler does, but
// it emits nothing. What it collects explains the program: habits of other BASICs that compile
// into something else, the labels with their places, and where a line stops being readable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lint/warning_kinds.h"

namespace tobz::lint {

// A place in the source: line counted from 1 as the compiler counts, column the byte offset + 1.
struct Site {
    int line = 0;
    int column = 0;
    friend bool operator==(const Site&, const Site&) = default;
};

struct Warning {
    WarningKind kind;
    Site site;
    std::string message;  // what the text really is; "write ..." gives the fix
};

struct LabelSite {
    char sigil;
    char name;
    Site site;
};

// Where reading a line stopped, at the same place as the compiler's error: what was expected
// there and, where a habit explains it, which one.
struct Stop {
    Site site;
    std::string expected;
    std::string habit;
};

struct SourceFacts {
    std::vector<Warning> warnings;  // in source order, before any silencing
    std::vector<LabelSite> definitions;
    std::vector<LabelSite> uses;  // GOTO, GOSUB, RESTORE and IF ... GOTO targets
    std::vector<Stop> stops;
    // Kinds silenced by a marker in a REM of a line: {line, mask of kind bits}.
    std::vector<std::pair<int, std::uint32_t>> silenced;
};

SourceFacts read_source_facts(std::string_view source);

// The warnings left after the markers in REMs and the kinds switched off.
std::vector<Warning> active_warnings(const SourceFacts& facts, std::uint32_t disabled_kinds);

}  // namespace tobz::lint
