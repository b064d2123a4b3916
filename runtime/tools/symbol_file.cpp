// SPDX-License-Identifier: GPL-2.0-or-later
#include "runtime/tools/symbol_file.h"

#include <charconv>

namespace tobz::runtime_gen {

namespace {

// Turns a linker symbol listing into a map from name to address. parse_noice_symbols cuts the text
// at line feeds, and read_definition takes a line apart with next_word, which also removes the
// returned word from the front of the line. Lines that do not parse are dropped silently, so a bad
// definition shows up only as a missing entry.
std::string_view next_word(std::string_view& line) {
    const auto start = line.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    const auto end = line.find_first_of(" \t\r");
    const auto word = line.substr(0, end);
    line = end == std::string_view::npos ? std::string_view{} : line.substr(end);
    return word;
}

void read_definition(std::string_view line, SymbolMap& symbols) {
    if (next_word(line) != "DEF") {
        return;
    }
    const auto name = next_word(line);
    auto value = next_word(line);
    if (name.empty() || !value.starts_with("0x")) {
        return;
    }
    value.remove_prefix(2);
    std::uint32_t address = 0;
    const auto [end, error] =
        std::from_chars(value.data(), value.data() + value.size(), address, 16);
    // from_chars stops at the first character that is no hex digit, so 0x12G4 would otherwise be
    // stored as 0x12.
    if (error != std::errc{} || end != value.data() + value.size()) {
        return;
    }
    // emplace keeps the first value when a name is defined again.
    symbols.emplace(std::string{name}, address);
}

}  // namespace

SymbolMap parse_noice_symbols(std::string_view text) {
    SymbolMap symbols;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        read_definition(text.substr(0, newline), symbols);
        text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    }
    return symbols;
}

}  // namespace tobz::runtime_gen
