// SPDX-License-Identifier: GPL-2.0-or-later
// What is wrong with a text input (a HEX file, a key script) and where: the one error type of the
// readers, turned into a message only when it is printed.
#pragma once

#include <string>
#include <string_view>

namespace tobz::fileio {

struct InputError {
    int line = 0;  // 1-based; 0 when the fault is the input as a whole
    std::string message;
};

// "PATH:LINE: message", or "PATH: message" for the input as a whole.
inline std::string located(std::string_view path, const InputError& error) {
    // Appended piece by piece: GCC 12 at -O3 misreads "literal" + std::string as an overlapping
    // copy.
    std::string text(path);
    if (error.line != 0) text.append(":").append(std::to_string(error.line));
    text.append(": ").append(error.message);
    return text;
}

}  // namespace tobz::fileio
