// SPDX-License-Identifier: GPL-2.0-or-later
// The program image as an Intel HEX file: data records of up to 16 bytes aligned to the start
// address, then the end record.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tobz {

// The whole file text.
std::string format_hex_records(std::span<const std::uint8_t> bytes, std::uint16_t start);

enum class FileResult { written, cannot_open, cannot_write };

// The temporary file write_hex_file writes first: the path with ".tmp" added.
std::string hex_temporary_path(const std::string& path);

// Writes through a temporary file in the same folder that is renamed into place only when it is
// complete, so a failed write never leaves a file that looks finished.
FileResult write_hex_file(const std::string& path, std::span<const std::uint8_t> bytes,
                          std::uint16_t start);

}  // namespace tobz
