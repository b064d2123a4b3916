// SPDX-License-Identifier: GPL-2.0-or-later
// Apart from the rest of the command, so that the executable, which prints through stdio, links
// none of the stream code.
#include "driver/compile_driver.h"

namespace tobz {

int run_tobz(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    std::string out_text;
    std::string err_text;
    const int status = run_tobz(argc, argv, out_text, err_text);
    err << err_text;
    out << out_text;
    return status;
}

}  // namespace tobz
