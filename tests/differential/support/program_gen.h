// SPDX-License-Identifier: GPL-2.0-or-later
// Random valid programs of the dialect: statements of every kind, labels, subroutines and data,
// shaped so that they never leave the program's own memory (array stores within the array,
// subroutines that return, data kept out of the path of execution). Loops are counted, so most
// programs end; those that wait for keys or restart meet the caller's T-state bound instead.
#pragma once

#include <string>

#include "tests/differential/support/entropy.h"

namespace tobz::harness {

struct ProgramOptions {
    int main_lines = 12;
    int subroutines = 2;
    bool keys_and_restart = true;  // STOP, INPUT, RUN and friends: valid, but may never end
    bool end_marker = true;        // "." and some lines after it
};

std::string generate_program(Entropy& rng, const ProgramOptions& options = {});

}  // namespace tobz::harness
