// SPDX-License-Identifier: GPL-2.0-or-later
#include <iostream>

#include "runner/test_runner.h"

// Hands the arguments after the program name to run_tests and exits with its result.
int main(int argc, char** argv) {
    return tobz::runner::run_tests({argv + 1, argv + argc}, std::cout, std::cerr);
}
