// SPDX-License-Identifier: GPL-2.0-or-later
#include "runner/program_test.h"

#include <chrono>
#include <filesystem>
#include <sstream>

#include "driver/compile_driver.h"
#include "fileio/paths.h"
#include "fileio/whole_file.h"
#include "sim/cli.h"
#include "sim/state/picture.h"

namespace tobz::runner {

namespace {

namespace fs = std::filesystem;

// Tests one program by compiling it and running its image in the simulator, both called as
// functions with their output captured in strings. test_program() passes one ProgramResult through
// the steps, and each step writes its outcome, kind and messages there when something is wrong.
// run_image() runs after a successful compile and turns the simulator's status into an outcome.
// The display is compared with an expected screen when the run ended normally and such a file
// exists.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// NAME.ext in the companions folder, else beside the program; empty when neither has it.
std::string companion(const std::string& program, const TestSettings& settings,
                      const std::string& extension) {
    const fs::path own = fileio::beside(program, extension);
    // The error code form of the file tests makes a missing or unreachable path count as absent
    // instead of throwing.
    std::error_code ec;
    if (!settings.companions.empty()) {
        const fs::path there = fs::path(settings.companions) / own.filename();
        if (fs::is_regular_file(there, ec)) return there.string();
    }
    return fs::is_regular_file(own, ec) ? own.string() : std::string();
}

// What a status of tobz-sim means for the test.
struct StatusMeaning {
    int status;
    Outcome outcome;
    const char* kind;
};
// The normal end, exit_ended, has no row because run_image() returns before the lookup. Only a
// failed assertion and a verdict count as test failures; the other rows are errors.
constexpr StatusMeaning status_meanings[] = {
    {sim::exit_usage, Outcome::error, "input"},
    {sim::exit_bad_input, Outcome::error, "input"},
    {sim::exit_limit, Outcome::error, "limit"},
    {sim::exit_fault, Outcome::error, "fault"},
    {sim::exit_mismatch, Outcome::failed, "assertion"},
    {sim::exit_key_wait, Outcome::error, "key-wait"},
    {sim::exit_verdict, Outcome::failed, "verdict"},
};

// tobz-sim's messages without "tobz-sim: IMAGE: ", the first one the summary.
void take_messages(const std::string& err, const std::string& image, ProgramResult& r) {
    const std::string named = "tobz-sim: " + image + ": ";
    for (std::string line : lines_of(err)) {
        // The longer prefix is tried first, since the general one would match too and leave the
        // image path in the message. The 10 below is the length of "tobz-sim: ".
        if (line.starts_with(named))
            line = line.substr(named.size());
        else if (line.starts_with("tobz-sim: "))
            line = line.substr(10);
        // Warnings go to the details even when they come first, so the summary names the actual
        // problem.
        if (r.summary.empty() && !line.starts_with("warning: "))
            r.summary = line;
        else
            r.details.push_back(line);
    }
}

void compare_screen(const std::string& screen, const std::string& art, ProgramResult& r) {
    std::string text;
    if (!fileio::read_whole_file(screen, text)) {
        r.outcome = Outcome::error;
        r.kind = "input";
        r.summary = screen + ": cannot open the expected screen";
        return;
    }
    const auto want = sim::state::picture_rows(text);
    const auto got = sim::state::picture_rows(art);
    const auto row = sim::state::first_different_row(want, got);
    // No differing row leaves the result untouched, which is how a match is reported.
    if (!row) return;
    r.outcome = Outcome::failed;
    r.kind = "screen";
    // The row index counts from 0 and the message from 1, so a difference in index 0 reads as row
    // 1.
    r.summary =
        "the display differs from " + screen + " from row " + std::to_string(*row + 1) + " on";
    r.details.push_back("expected:");
    r.details.insert(r.details.end(), want.begin(), want.end());
    r.details.push_back("found:");
    r.details.insert(r.details.end(), got.begin(), got.end());
}

bool compiles(const std::string& path, ProgramResult& r) {
    const char* const argv[] = {"tobz", path.c_str(), nullptr};
    std::string out, err;
    // The count of 2 leaves out the closing null pointer, as in main().
    if (run_tobz(2, argv, out, err) == 0) return true;
    r.outcome = Outcome::error;
    r.kind = "compile";
    r.summary = "does not compile";
    r.details = lines_of(err + out);
    return false;
}

std::vector<std::string> sim_arguments(const std::string& path, const std::string& image,
                                       const TestSettings& settings) {
    std::vector<std::string> args;
    const std::pair<const char*, const char*> companions[] = {{".keys", "--keys"},
                                                              {".expect", "--expect-file"}};
    for (const auto& [extension, option] : companions) {
        const std::string file = companion(path, settings, extension);
        // A companion that does not exist simply adds no option.
        if (file.empty()) continue;
        args.push_back(option);
        args.push_back(file);
    }
    // A limit of 0 means that no limit is passed on, which leaves the simulator to its own
    // default.
    if (settings.limit != 0) {
        args.push_back("--limit");
        args.push_back(std::to_string(settings.limit));
    }
    if (!settings.coverage_file.empty()) {
        args.push_back("--coverage");
        args.push_back(settings.coverage_file);
    }
    args.push_back(image);
    return args;
}

void read_coverage(const std::string& file, ProgramResult& r) {
    std::string text;
    fileio::InputError error;
    // Coverage that cannot be read or parsed does not change the test's outcome. The file is
    // removed either way, so its figures are not picked up again by a later run with the same
    // path.
    if (fileio::read_whole_file(file, text)) sim::parse_lcov(text, r.coverage, error);
    std::error_code ignored;
    fs::remove(file, ignored);
}

void run_image(const std::string& path, const TestSettings& settings, ProgramResult& r) {
    const std::string image = fileio::beside(path, ".ihx");
    std::ostringstream out, err;
    const int status = sim::run_command(sim_arguments(path, image, settings), out, err);
    // This comes before the status is looked at, so runs that fail contribute coverage too.
    if (!settings.coverage_file.empty()) read_coverage(settings.coverage_file, r);
    if (status == sim::exit_ended) {
        const std::string screen = companion(path, settings, ".screen");
        if (!screen.empty()) compare_screen(screen, out.str(), r);
        return;
    }
    // These values stand for a status without a row in the table; a matching row replaces them.
    r.outcome = Outcome::error;
    r.kind = "status " + std::to_string(status);
    for (const auto& m : status_meanings) {
        if (m.status != status) continue;
        r.outcome = m.outcome;
        r.kind = m.kind;
    }
    take_messages(err.str(), image, r);
}

}  // namespace

ProgramResult test_program(const std::string& path, const TestSettings& settings) {
    // A steady clock is unaffected by changes of the system time. The span covers compilation as
    // well, and is filled in even when the program does not compile.
    const auto start = std::chrono::steady_clock::now();
    ProgramResult r;
    r.path = path;
    if (compiles(path, r)) run_image(path, settings, r);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
}

}  // namespace tobz::runner
