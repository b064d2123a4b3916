// SPDX-License-Identifier: GPL-2.0-or-later
// What tobz --warn writes to standard error: the warnings, the compiler's own messages unchanged,
// and after an error the notes that explain it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lint/source_facts.h"

namespace tobz::lint {

// The compiler's error, read back from its message: a line and column, or a label at the end.
struct CompilerError {
    std::optional<Site> site;  // path:line:column:message
    char label[2] = {0, 0};    // path:#X:unknown label
    std::string message;
};

// nullopt when err holds no compile error of that path (empty, or a file message).
std::optional<CompilerError> parse_compiler_error(std::string_view err, std::string_view path);

// One message in the editor form: path:line:column: kind: text, then the line and a caret.
std::string format_message(std::string_view path, std::string_view source, Site site,
                           std::string_view kind, std::string_view text, bool show_line = true);

// The text of line n (from 1) as the compiler shows it, without its newline.
std::string_view source_line(std::string_view source, int n);

// The notes on an error: what was expected there, which habit explains it, where a label is.
struct Note {
    Site site;
    std::string text;
    bool show_line;  // false for the note at the error's own place, whose line was just shown
};
std::vector<Note> error_notes(const SourceFacts& facts, const CompilerError& error);

// For an error the reader can see (not a duplicate label, a long line or a full image): true when
// it stopped reading at the compiler's place. A check that the two readings agree.
bool stops_where_the_compiler_stops(const SourceFacts& facts, std::string_view compiler_err,
                                    std::string_view path);

std::string warning_report(std::string_view source, std::string_view path, const SourceFacts& facts,
                           std::uint32_t disabled_kinds, std::string_view compiler_err);

}  // namespace tobz::lint
