// SPDX-License-Identifier: GPL-2.0-or-later
#include <iostream>

#include "sim/debug/entry.h"
#include "sim/live/faces/faces.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return tobz::sim::debug::run_tobz_sim(args, std::cin, std::cout, std::cerr,
                                          tobz::sim::live::this_build_faces());
}
