// SPDX-License-Identifier: GPL-2.0-or-later
// A file read whole into memory: sources, HEX files, listings, key scripts, expected screens.
#pragma once

#include <sys/types.h>

#include <string>

namespace tobz::fileio {

// The file a path names, so that two spellings or links of one file compare equal.
struct FileIdentity {
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
};

// False when the file cannot be opened or a read fails; text then holds what was read. When
// identity is given it receives the identity of the file opened, so that no output can replace it.
bool read_whole_file(const std::string& path, std::string& text, FileIdentity* identity = nullptr);

// True when path names the file of identity; a path that does not exist names no file.
bool names_file(const std::string& path, const FileIdentity& identity);

// The file's bytes, or "" when it cannot be read (for tools and tests that check the text).
std::string whole_file_text(const std::string& path);

}  // namespace tobz::fileio
