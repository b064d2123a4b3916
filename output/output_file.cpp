// SPDX-License-Identifier: GPL-2.0-or-later
#include "output/output_file.h"

namespace tobz {

// Wraps one C file handle and remembers in failed_ whether any write fell short, so close() can
// judge the whole file. The destructor closes a handle left open, without reporting errors.
OutputFile::~OutputFile() {
    if (file_ != nullptr) std::fclose(file_);
}

bool OutputFile::open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "w");
    failed_ = false;
    return file_ != nullptr;
}

bool OutputFile::write(std::string_view text) {
    if (file_ == nullptr) return false;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) failed_ = true;
    return !failed_;
}

bool OutputFile::close() {
    if (file_ == nullptr) return false;
    // Buffered bytes may fail as late as here, and the handle is closed even when the flush fails.
    const bool flushed = std::fflush(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return flushed && closed && !failed_;
}

FileResult write_text_file(const std::string& path, std::string_view text) {
    OutputFile file;
    if (!file.open(path)) return FileResult::cannot_open;
    file.write(text);
    return file.close() ? FileResult::written : FileResult::cannot_write;
}

}  // namespace tobz
