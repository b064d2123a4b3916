// SPDX-License-Identifier: GPL-2.0-or-later
// The base-name rule that ties a program's files together: prog.bas, prog.asm and prog.ihx.
#pragma once

#include <string>
#include <string_view>

namespace tobz::fileio {

// The path with its last extension cut off; a dot inside a folder or drive part ("/", "\\", ":"
// end one) is kept.
std::string base_name(std::string_view path);

// The last extension with its dot ("" when there is none): what base_name cuts off.
std::string_view extension(std::string_view path);

// The file beside `path` with the same base name: beside("out/game.ihx", ".asm") is
// "out/game.asm".
std::string beside(std::string_view path, std::string_view extension);

}  // namespace tobz::fileio
