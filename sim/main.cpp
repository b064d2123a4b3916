// SPDX-License-Identifier: GPL-2.0-or-later
#include <iostream>

#include "sim/cli.h"
#include "sim/live/faces/faces.h"

// Hands the arguments, minus the program name, to run_command and exits with its result.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return tobz::sim::run_command(args, std::cout, std::cerr, tobz::sim::live::this_build_faces());
}
