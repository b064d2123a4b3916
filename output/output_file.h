// SPDX-License-Identifier: GPL-2.0-or-later
// Writing a whole text file and telling apart "could not create" from "could not write".
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tobz {

enum class FileResult { written, cannot_open, cannot_write };

class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    bool open(const std::string& path);
    bool write(std::string_view text);
    // Closes and reports whether every byte reached the file.
    bool close();

  private:
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

// Creates path and writes text into it.
FileResult write_text_file(const std::string& path, std::string_view text);

}  // namespace tobz
