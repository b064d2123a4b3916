// SPDX-License-Identifier: GPL-2.0-or-later
// The forms a run of tobz-test is reported in: one line per program for a person, TAP for a
// TAP consumer (prove), JUnit XML for CI systems.
#pragma once

#include <span>
#include <string>

#include "runner/program_test.h"

namespace tobz::runner {

// "PASS  path" or "FAIL  path: summary", and the details indented below a failure.
std::string result_lines(const ProgramResult& result);
// "3 passed, 2 failed": errors count as failed.
std::string closing_line(std::span<const ProgramResult> results);

std::string tap_header(std::size_t programs);
// "ok N - path" or "not ok N - path: summary", the details as # comments.
std::string tap_lines(const ProgramResult& result, std::size_t number);

std::string junit_xml(std::span<const ProgramResult> results);

}  // namespace tobz::runner
