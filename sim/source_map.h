// SPDX-License-Identifier: GPL-2.0-or-later
// Which source line each byte of user code came from, read from the compiler's listing. The
// listing carries no addresses, so they are rebuilt by walking it from 0x0100 and sizing every
// line by the instruction forms the compiler writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/input_error.h"

namespace tobz::sim {

struct SourceLine {
    int number = 0;    // the physical line number of line%d_top
    std::string text;  // the echoed source, as the listing repeats it
    std::uint16_t top = 0;
    std::uint16_t last = 0;  // line%d_last: one past the line's code
};

// A label of the user's program (label_s_a for #A), where its code starts.
struct SourceLabel {
    std::string name;
    std::uint16_t address = 0;
};

class SourceMap {
  public:
    // Returns false and sets `error` when the listing cannot be walked.
    bool parse(std::string_view listing, fileio::InputError& error);

    const std::vector<SourceLine>& lines() const { return lines_; }
    // The line whose code holds address, or nullptr (CommonModule, modules, closing jump).
    const SourceLine* line_at(std::uint16_t address) const;
    const std::vector<SourceLabel>& labels() const { return labels_; }
    const SourceLabel* label(std::string_view name) const;
    // Where each GOSUB comes back to: the address after every call of a user label.
    const std::vector<std::uint16_t>& gosub_returns() const { return gosub_returns_; }
    std::uint16_t user_start() const { return user_start_; }
    std::uint16_t user_end() const { return user_end_; }   // address of the closing jump
    unsigned image_start() const { return image_start_; }  // where the walk began
    unsigned image_end() const { return image_end_; }      // one past the last byte

  private:
    struct Walk;
    std::vector<SourceLine> lines_;
    std::vector<SourceLabel> labels_;
    std::vector<std::uint16_t> gosub_returns_;
    std::uint16_t user_start_ = 0;
    std::uint16_t user_end_ = 0;
    unsigned image_start_ = 0;
    unsigned image_end_ = 0;
};

// The size in bytes of one listing line that starts with a tab, or -1 when it is no form the
// compiler writes.
int listing_line_size(std::string_view line);

}  // namespace tobz::sim
