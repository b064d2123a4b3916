// SPDX-License-Identifier: GPL-2.0-or-later
// A file read whole into memory: sources, HEX files, listings, key scripts, expected screens.
#pragma once

#include <string>

namespace tobz::fileio {

// False when the file cannot be opened or a read fails; text then holds what was read.
bool read_whole_file(const std::string& path, std::string& text);

// The file's bytes, or "" when it cannot be read (for tools and tests that check the text).
std::string whole_file_text(const std::string& path);

}  // namespace tobz::fileio
