// SPDX-License-Identifier: GPL-2.0-or-later
// Live mode in a terminal: raw keyboard, the display redrawn in place (the batch text art, or
// braille cells when the terminal is narrower than that), a status line, and the terminal given
// back as it was on every way out: the end, a fault, F10, Ctrl-C, SIGINT, SIGTERM or SIGHUP.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sim/live/face.h"

namespace tobz::sim::live {

// Null, with the reason in error, when standard input and output are not both a terminal.
std::unique_ptr<Face> open_terminal(std::string& error);

// The 2 × 120 × 7 pixels in Unicode braille cells of 2 × 4 dots: 60 columns and 4 rows in a frame
// of box-drawing characters, for terminals narrower than the text art.
std::string render_braille(const Screen& screen);

// What the bytes of one read from a terminal mean, taken off `pending` key by key: a read holds
// whole keys, so nothing waits for more. Exposed for tests.
void decode_terminal_input(std::string& pending, std::vector<Input>& inputs);

}  // namespace tobz::sim::live
