// SPDX-License-Identifier: GPL-2.0-or-later
// The program image as an Intel HEX file on disk; the text itself is fileio's format_hex_records.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "output/output_file.h"

namespace tobz {

// The temporary file write_hex_file writes first: the path with ".tmp" added.
std::string hex_temporary_path(const std::string& path);

// Writes through a temporary file in the same folder that is renamed into place only when it is
// complete, so a failed write never leaves a file that looks finished.
FileResult write_hex_file(const std::string& path, std::span<const std::uint8_t> bytes,
                          std::uint16_t start);

}  // namespace tobz
