// SPDX-License-Identifier: GPL-2.0-or-later
/* peak_rss OUT CMD [ARGS...]: runs CMD and writes its peak resident set size in KiB to OUT.
 * Plain C and tiny on purpose: Linux carries the high-water mark of the memory image that exec
 * replaces into the child's ru_maxrss, so the measuring parent must be smaller than what it
 * measures. A vfork-style spawn from the benchmark itself would report the benchmark's size. */
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: peak_rss OUT CMD [ARGS...]\n");
        return 2;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        return 1;
    }
    if (pid == 0) {
        execv(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) < 0) {
        return 1;
    }
    FILE* out = fopen(argv[1], "w");
    if (out == NULL) {
        return 1;
    }
    fprintf(out, "%ld\n", usage.ru_maxrss);
    fclose(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
