// SPDX-License-Identifier: GPL-2.0-or-later
#include "fileio/whole_file.h"

#include <sys/stat.h>

#include <cstdio>

namespace tobz::fileio {

// Read in place: sized from the file when it is a regular one (one byte more, so that a file that
// grew meanwhile still reads to its end), by doubling otherwise (a pipe, a device).
bool read_whole_file(const std::string& path, std::string& text, FileIdentity* identity) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    struct stat status {};
    const bool known = fstat(fileno(file), &status) == 0;
    if (known && identity != nullptr) *identity = {true, status.st_dev, status.st_ino};
    const bool regular = known && S_ISREG(status.st_mode);
    text.resize(regular ? static_cast<std::size_t>(status.st_size) + 1 : 64 * 1024);
    std::size_t size = 0;
    for (;;) {
        size += std::fread(text.data() + size, 1, text.size() - size, file);
        if (size < text.size()) break;
        text.resize(text.size() * 2);
    }
    text.resize(size);
    const bool complete = std::ferror(file) == 0;
    std::fclose(file);
    return complete;
}

bool names_file(const std::string& path, const FileIdentity& identity) {
    struct stat status {};
    if (!identity.known || stat(path.c_str(), &status) != 0) return false;
    return status.st_dev == identity.device && status.st_ino == identity.inode;
}

std::string whole_file_text(const std::string& path) {
    std::string text;
    if (!read_whole_file(path, text)) return {};
    return text;
}

}  // namespace tobz::fileio
