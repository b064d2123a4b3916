// SPDX-License-Identifier: GPL-2.0-or-later
// Files, processes and the simulator, as the tests that run the compiler and the simulator need
// them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/machine.h"

namespace tobz::harness {

// A fresh directory under the system's temporary directory, removed with everything in it.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

void write_file(const std::filesystem::path& p, std::string_view bytes);
std::string read_file(const std::filesystem::path& p);  // empty if it cannot be read
bool running_as_root();

// Source lines of raw bytes ("!" lines, 127 bytes to a line) that add up to count bytes of user
// code, each the byte whose two hex digits are given (NOP by default).
std::string raw_byte_lines(std::size_t count, std::string_view byte = "00");

struct CliResult {
    int status;
    std::string out, err;
};
// tobz in-process through run_tobz with these arguments (argv[0] added).
CliResult run_tobz_args(const std::vector<std::string>& args);

// A program as a child process, stdin from /dev/null; env entries are NAME=VALUE overrides.
CliResult run_process(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& cwd = {},
                      const std::vector<std::string>& env = {});

struct SimRun {
    std::unique_ptr<sim::Machine> machine;
    sim::RunResult result;
};
// Loads an image at 0x0100 and runs it as the system would, within the T-state limit.
SimRun run_image(const std::vector<std::uint8_t>& image, std::uint64_t tstate_limit);

bool is_machine_fault(sim::StopReason r);

}  // namespace tobz::harness
