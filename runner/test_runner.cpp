// SPDX-License-Identifier: GPL-2.0-or-later
#include "runner/test_runner.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <ostream>
#include <set>
#include <thread>

#include "runner/reports.h"
#include "sim/keys.h"
#include "sim/options.h"

namespace tobz::runner {

namespace {

namespace fs = std::filesystem;

// Takes a tobz-test command line through to an exit status. The parser fills one RunnerOptions
// through a table of options that the help text is also built from; the paths are then expanded to
// a list of programs before the first test starts. Worker threads test the programs, while the
// calling thread alone prints results, in list order. The JUnit and coverage files are written
// last, because they need every result. Functions that can refuse their input return false and
// leave the reason in a shared error string, which is printed in one place.
struct RunnerOptions {
    std::vector<std::string> paths;
    unsigned jobs = 0;  // 0: the number of cores
    std::string companions;
    std::uint64_t limit = sim::default_cli_limit;
    std::string junit;
    bool tap = false;
    std::string coverage;
    bool help = false;
};

// One row describes an option to both the parser and the help text. The setter gets the value as
// text, checks it and stores it; on false it must have filled in the error, since that is what the
// user sees.
struct RunnerOption {
    std::string_view name;
    std::string_view value;  // empty: a switch
    std::string_view help;
    bool (*set)(RunnerOptions&, std::string_view value, std::string& error);
    std::string (*shown_default)() = nullptr;  // nullptr: none worth showing, or in the help
};

// A function, so that the constexpr table can hold a plain pointer while the text is built only
// when the help is printed.
std::string default_limit() {
    return std::to_string(sim::default_cli_limit);
}

// Always returns false, so a caller can set the message and fail in a single return statement.
bool refuse(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

bool set_jobs(RunnerOptions& o, std::string_view value, std::string& error) {
    std::uint64_t n = 0;
    // The number is read into 64 bits and checked against the range before it is narrowed to
    // unsigned. Zero is refused because a jobs value of 0 means that the option was not given.
    if (!sim::parse_number(value, n) || n < 1 || n > 1024)
        return refuse(error,
                      "--jobs needs a number from 1 to 1024, not '" + std::string(value) + "'");
    o.jobs = static_cast<unsigned>(n);
    return true;
}

bool set_limit(RunnerOptions& o, std::string_view value, std::string& error) {
    // Zero is refused here because TestSettings gives a limit of 0 a meaning of its own, the
    // simulator's default.
    if (sim::parse_number(value, o.limit) && o.limit > 0) return true;
    return refuse(error, "--limit needs a number of T-states, not '" + std::string(value) + "'");
}

// The member pointer is a template argument, not a captured value, so each instance is an ordinary
// function whose address fits the table's set field.
template <auto member>
bool set_text(RunnerOptions& o, std::string_view value, std::string&) {
    o.*member = std::string(value);
    return true;
}

// The value is ignored: parse has already turned away a switch that was given one.
template <auto member>
bool set_flag(RunnerOptions& o, std::string_view, std::string&) {
    o.*member = true;
    return true;
}

// The rows appear in the help in this order. A new option needs a row here and a member in
// RunnerOptions; parse itself does not change.
constexpr RunnerOption runner_options[] = {
    {"--jobs", "N", "test N programs at a time (also -j N; default: the number of cores)",
     set_jobs},
    {"--companions", "DIR", "look for the companions in DIR first, then beside the program",
     set_text<&RunnerOptions::companions>},
    {"--limit", "T", "T-state limit of each run, as tobz-sim's", set_limit, default_limit},
    {"--junit", "FILE", "write a JUnit XML report to FILE", set_text<&RunnerOptions::junit>},
    {"--tap", "", "print TAP instead of one line per program", set_flag<&RunnerOptions::tap>},
    {"--coverage", "FILE", "write the coverage of all runs, merged, to FILE as LCOV",
     set_text<&RunnerOptions::coverage>},
    {"--help", "", "print this help", set_flag<&RunnerOptions::help>},
};

// Names must match in full, so a shortened "--cov" is unknown. The returned pointer refers to the
// static table and stays valid.
const RunnerOption* find(std::string_view name) {
    if (name == "-j") name = "--jobs";
    for (const auto& row : runner_options)
        if (row.name == name) return &row;
    return nullptr;
}

// A value can come in three ways: "--jobs=4", "-j4" or "--jobs 4". All three end in the same
// setter call, and when an option is repeated the last value stands.
bool parse(const std::vector<std::string>& args, RunnerOptions& o, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        // An empty argument or a lone "-" counts as a path. A program whose name starts with a
        // dash has to be given as "./-name.bas".
        if (arg.size() < 2 || arg[0] != '-') {
            o.paths.emplace_back(arg);
            continue;
        }
        std::optional<std::string_view> value;
        // The '=' is looked for first, so "-j=4" yields the value "4" and not "=4". "--junit=" has
        // a value, though an empty one, and does not take the next argument.
        if (const auto eq = arg.find('='); eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        } else if (arg.starts_with("-j") && arg.size() > 2) {
            value = arg.substr(2);
            arg = "-j";
        }
        const RunnerOption* row = find(arg);
        if (!row) return refuse(error, "unknown option " + std::string(arg));
        if (row->value.empty()) {
            if (value) return refuse(error, std::string(arg) + " takes no value");
        } else if (!value) {
            if (i + 1 >= args.size())
                return refuse(error, std::string(arg) + " needs " + std::string(row->value));
            // The next argument is taken whatever it looks like, even with a leading dash, and the
            // increment keeps the loop from reading it again as an option or path.
            value = args[++i];
        }
        if (!row->set(o, value.value_or(""), error)) return false;
    }
    // Checked after the loop, so options and paths may be mixed freely; a request for help needs
    // no path.
    if (!o.help && o.paths.empty()) return refuse(error, "no program or folder given");
    return true;
}

// The .bas files a path names: itself, or every one below a folder, by name. The same file
// named twice is tested once.
bool find_programs(const std::vector<std::string>& paths, std::vector<std::string>& programs,
                   std::string& error) {
    // Holds resolved paths, so "a.bas" and "./a.bas" share one entry, while the list keeps the
    // spelling met first for the reports.
    std::set<fs::path> seen;
    const auto add = [&](const fs::path& p) {
        if (seen.insert(fs::weakly_canonical(p)).second) programs.push_back(p.string());
    };
    for (const auto& path : paths) {
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            std::vector<fs::path> found;
            for (const auto& entry : fs::recursive_directory_iterator(path, ec))
                if (entry.is_regular_file() && entry.path().extension() == ".bas")
                    found.push_back(entry.path());
            // A directory is iterated in no specified order; sorting makes the test order, and
            // with it the TAP numbers, repeatable.
            std::sort(found.begin(), found.end());
            for (const auto& p : found) add(p);
        } else if (!fs::exists(path, ec)) {
            return refuse(error, path + ": no such file or folder");
        } else if (fs::path(path).extension() != ".bas") {
            return refuse(error, path + ": not a program (a .bas file) or a folder");
        } else {
            add(path);
        }
    }
    if (programs.empty()) return refuse(error, "no .bas program found");
    return true;
}

// Runs the tests on `jobs` threads; `report` sees each result in input order as soon as it and
// all before it are done.
template <typename Report>
std::vector<ProgramResult> test_all(const std::vector<std::string>& programs,
                                    const TestSettings& settings, unsigned jobs, Report report) {
    // Sized in full before the threads start, so storing a result never moves the others. The done
    // flags of a vector<bool> share bytes, which is why even writes to different elements need the
    // mutex.
    std::vector<ProgramResult> results(programs.size());
    std::vector<bool> done(programs.size(), false);
    std::mutex mutex;
    std::condition_variable ready;
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // The atomic increment hands each index to exactly one thread; a thread ends when it draws
        // one past the last program.
        for (std::size_t i; (i = next++) < programs.size();) {
            TestSettings own = settings;
            // Parallel runs must not write the same file, so program 3 gets the common name with
            // ".3" added.
            if (!own.coverage_file.empty()) own.coverage_file += "." + std::to_string(i);
            ProgramResult r = test_program(programs[i], own);
            // Locked only after the test has run, or the tests would take turns. The result is
            // stored before its flag is set, both under the lock, so the reporting loop cannot see
            // a half-written one.
            std::lock_guard lock(mutex);
            results[i] = std::move(r);
            done[i] = true;
            ready.notify_all();
        }
    };
    std::vector<std::thread> threads;
    // Three programs with eight jobs start only three threads.
    for (unsigned t = 0; t < std::min<std::size_t>(jobs, programs.size()); ++t)
        threads.emplace_back(work);
    for (std::size_t i = 0; i < programs.size(); ++i) {
        std::unique_lock lock(mutex);
        // The flag is tested before sleeping, so a program that finished early is not missed. If
        // program 2 ends first, its result waits here until 0 and 1 have been reported.
        ready.wait(lock, [&] { return done[i]; });
        // Slow output must not hold up the workers. Reading the slot without the lock is sound
        // because nobody writes to it once its flag is set.
        lock.unlock();
        report(results[i], i);
    }
    for (auto& t : threads) t.join();
    return results;
}

bool write_file(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    // Closing flushes the buffer, so a write error that shows up only then, such as a full disk,
    // is still seen by the check below.
    file.close();
    return static_cast<bool>(file);
}

// A JUnit report that cannot be written does not stop the coverage from being tried; either
// failure makes the result false.
bool write_reports(const RunnerOptions& o, const std::vector<ProgramResult>& results,
                   std::ostream& err) {
    bool ok = true;
    if (!o.junit.empty() && !write_file(o.junit, junit_xml(results))) {
        err << "tobz-test: " << o.junit << ": cannot write the JUnit report\n";
        ok = false;
    }
    if (o.coverage.empty()) return ok;
    std::vector<sim::CoverageRecord> merged;
    for (const auto& r : results) sim::merge_coverage(merged, r.coverage);
    if (!write_file(o.coverage, sim::format_lcov(merged))) {
        err << "tobz-test: " << o.coverage << ": cannot write the coverage\n";
        ok = false;
    }
    return ok;
}

}  // namespace

std::string help_text() {
    std::string text =
        "usage: tobz-test [options] PATH...\n"
        "Tests tobz programs: each .bas file named, or found below a folder named, is compiled\n"
        "as tobz does and run as tobz-sim does with its companions NAME.keys (key script),\n"
        "NAME.expect (assertions, one a line) and NAME.screen (the final display). A program\n"
        "passes when it returns, every assertion holds and the display is the picture.\n\n";
    for (const auto& row : runner_options) {
        std::string left = "  " + std::string(row.name);
        if (!row.value.empty()) left += " " + std::string(row.value);
        // Pads the left column to 22 characters, or adds one space when it is already that wide: "
        // --companions DIR" has 18 and gets 4 more.
        left.resize(std::max<std::size_t>(left.size() + 1, 22), ' ');
        text += left + std::string(row.help);
        if (row.shown_default) text += " (default " + row.shown_default() + ")";
        text += "\n";
    }
    return text +
           "\nexit status: 0 all passed, 1 a program failed or could not run, 2 usage or a path "
           "that is no program\n";
}

int run_tests(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    RunnerOptions o;
    std::string error;
    if (!parse(args, o, error)) {
        err << "tobz-test: " << error << "\ntry 'tobz-test --help'\n";
        return runner_usage;
    }
    if (o.help) {
        out << help_text();
        return runner_passed;
    }
    std::vector<std::string> programs;
    if (!find_programs(o.paths, programs, error)) {
        err << "tobz-test: " << error << "\n";
        return runner_usage;
    }
    TestSettings settings{o.companions, o.limit, {}};
    // The process id keeps simultaneous runs of tobz-test apart in the shared temporary folder.
    // The name stays empty unless coverage was asked for, because an empty name turns it off.
    if (!o.coverage.empty())
        settings.coverage_file =
            (fs::temp_directory_path() / ("tobz-test-" + std::to_string(getpid()) + ".info"))
                .string();
    // hardware_concurrency may return 0 when the count is unknown. Without the lower bound of 1 no
    // worker would start and test_all would wait forever.
    const unsigned jobs = o.jobs ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
    if (o.tap) out << tap_header(programs.size());
    const auto results =
        test_all(programs, settings, jobs, [&](const ProgramResult& r, std::size_t i) {
            // Flushed after each program, so that someone watching or a TAP consumer on a pipe can
            // follow the run.
            out << (o.tap ? tap_lines(r, i + 1) : result_lines(r)) << std::flush;
        });
    // In TAP mode the totals become a comment, which a consumer does not take for a test line.
    out << (o.tap ? "# " : "") << closing_line(results);
    // A report that could not be written outranks the test outcome: the status is 2 even when
    // every program passed.
    if (!write_reports(o, results, err)) return runner_usage;
    const bool all_passed = std::all_of(results.begin(), results.end(),
                                        [](const auto& r) { return r.outcome == Outcome::passed; });
    return all_passed ? runner_passed : runner_failed;
}

}  // namespace tobz::runner
