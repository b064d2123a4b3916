// SPDX-License-Identifier: GPL-2.0-or-later
#include "fileio/paths.h"

namespace tobz::fileio {

// Splits a path at the last dot after its last separator. The other two functions use this one
// cut, so they agree on it.
std::string base_name(std::string_view path) {
    for (std::size_t i = path.size(); i > 0; --i) {
        const char ch = path[i - 1];
        if (ch == '.') return std::string(path.substr(0, i - 1));
        if (ch == '/' || ch == '\\' || ch == ':') break;
    }
    return std::string(path);
}

std::string_view extension(std::string_view path) {
    // The base name is a prefix of path, so its length is the extension's offset.
    return path.substr(base_name(path).size());
}

std::string beside(std::string_view path, std::string_view extension) {
    return base_name(path).append(extension);
}

}  // namespace tobz::fileio
