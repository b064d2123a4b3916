// SPDX-License-Identifier: GPL-2.0-or-later
// Writes the C++ definitions that runtime_tables.h declares, and the equates the Z80 sources
// include.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tobz::runtime_gen {

struct ModuleBytes {
    std::string_view name;
    std::vector<std::uint8_t> bytes;
};

// The assembler's include file of the machine's facts (target/equates.h), `NAME = value` a line.
std::string generate_equates_include();

std::string generate_tables_source(const std::vector<std::uint8_t>& common,
                                   const std::vector<ModuleBytes>& modules);

}  // namespace tobz::runtime_gen
