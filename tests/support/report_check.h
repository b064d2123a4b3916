// SPDX-License-Identifier: GPL-2.0-or-later
// What every run of the compiler must look like from outside, whatever the input: either the
// completion line alone, or exactly one error report and nothing on standard output.
#pragma once

#include <string>
#include <string_view>

namespace tobz::harness {

// Empty when out/err/status form one well-made outcome; otherwise what is wrong with them.
std::string check_outcome_shape(int status, std::string_view out, std::string_view err,
                                std::string_view source_path);

}  // namespace tobz::harness
