// SPDX-License-Identifier: GPL-2.0-or-later
#include "bench/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>

// Launches a command as a child with both output streams sent to files, waits for it, and returns
// its exit status, wall time and CPU time. The clock starts just before the spawn and stops once
// the child is reaped.
extern char** environ;

namespace tobz::bench {

ProcessRun run_process(const std::vector<std::string>& argv, const std::string& stdout_path,
                       const std::string& stderr_path) {
    ProcessRun run;
    std::vector<char*> args;
    for (const auto& arg : argv) {
        // The pointers borrow the strings in argv, which must stay alive and unchanged until the
        // spawn returns.
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // There is no PATH search here, so argv must hold at least one element and the first must be a
    // path.
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return run;
    }
    int raw = 0;
    rusage usage{};
    // wait4 gives the usage of this one child, where getrusage would add up all children reaped so
    // far.
    wait4(pid, &raw, 0, &usage);
    const auto stop = std::chrono::steady_clock::now();
    run.seconds = std::chrono::duration<double>(stop - start).count();
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    const auto seconds_of = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    run.cpu_seconds = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
    return run;
}

}  // namespace tobz::bench
