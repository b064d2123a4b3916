// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstdio>
#include <string>

#include "driver/compile_driver.h"

// stdio rather than iostreams: setting up the standard streams is a measurable part of a run.
int main(int argc, char** argv) {
    std::string out;
    std::string err;
    const int status = tobz::run_tobz(argc, argv, out, err);
    std::fwrite(err.data(), 1, err.size(), stderr);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return status;
}
