// SPDX-License-Identifier: GPL-2.0-or-later
#include "output/hex_writer.h"

#include <cstdio>

#include "fileio/intel_hex.h"

namespace tobz {

// Writes the image to a temporary path and renames it over the target, passing the outcome back as
// a FileResult.
std::string hex_temporary_path(const std::string& path) {
    return path + ".tmp";
}

FileResult write_hex_file(const std::string& path, std::span<const std::uint8_t> bytes,
                          std::uint16_t start) {
    const std::string temporary = hex_temporary_path(path);
    const FileResult written = write_text_file(temporary, fileio::format_hex_records(bytes, start));
    // After cannot_write a partial file may remain and is removed; after cannot_open nothing was
    // written.
    if (written == FileResult::cannot_write) std::remove(temporary.c_str());
    if (written != FileResult::written) return written;
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return FileResult::cannot_write;
    }
    return FileResult::written;
}

}  // namespace tobz
