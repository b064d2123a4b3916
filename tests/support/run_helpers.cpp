// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/run_helpers.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "driver/compile_driver.h"

namespace tobz::harness {

// Gives tests scratch directories, whole-file reads and writes, program runs and simulator runs.
// The compiler can run inside the test process with string streams, and a program can run as a
// child process with its streams sent to files; both ways end in a CliResult, so callers check
// them alike. run_process keeps its captured output in a ScratchDir of its own, which lives until
// both files have been read.
ScratchDir::ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tobz-test-XXXXXX").string();
    // mkdtemp fills in the X characters in place, so tmpl holds the real name afterwards.
    if (!mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
}

// Errors go into ec and are dropped, because an exception leaving a destructor would end the
// process.
ScratchDir::~ScratchDir() {
    std::error_code ec;
    // Tests make parts read-only; give them back before removing.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Permissions are added before increment steps into the entry, so a locked directory can
        // still be listed. Symlinks are skipped because permissions follows them and would change
        // their target.
        if (!it->is_symlink(ec)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        }
    }
    // The walk yields only what is below path_, so the top directory needs its own call.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

void write_file(const std::filesystem::path& p, std::string_view bytes) {
    std::ofstream f(p, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool running_as_root() {
    return geteuid() == 0;
}

std::string raw_byte_lines(std::size_t count, std::string_view byte) {
    std::string source;
    // 300 bytes give lines of 127, 127 and 46; a count of 0 gives an empty source.
    for (std::size_t left = count; left > 0;) {
        const std::size_t k = left < 127 ? left : 127;
        source += "!";
        for (std::size_t i = 0; i < k; ++i) source += byte;
        source += "\n";
        left -= k;
    }
    return source;
}

CliResult run_tobz_args(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"tobz"};
    for (const auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    std::ostringstream out, err;
    // The count leaves out the closing null pointer. The other pointers refer to the strings in
    // args, which outlive the call.
    int status = tobz::run_tobz(static_cast<int>(argv.size() - 1), argv.data(), out, err);
    return {status, out.str(), err.str()};
}

namespace {

std::string drain(int fd) {
    std::string s;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        // End of file and a read error both end the loop, so a file that could not be opened gives
        // empty text.
        if (n <= 0) break;
        s.append(buf, static_cast<std::size_t>(n));
    }
    return s;
}

}  // namespace

CliResult run_process(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& cwd, const std::vector<std::string>& env) {
    // Both streams go to files, so a large one cannot block the child on a full pipe.
    ScratchDir capture;
    std::string out_path = (capture / "out").string(), err_path = (capture / "err").string();
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int o = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit leaves out the exit handlers and stream buffers that fork copied from the test
        // process.
        if (in < 0 || o < 0 || e < 0) _exit(127);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        // The capture files are already open, so a relative path to them is not affected by the
        // new directory.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
        // putenv keeps the pointer itself; the strings in env stay alive until execv replaces the
        // process.
        for (const auto& kv : env) putenv(const_cast<char*>(kv.c_str()));
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails, so a program that cannot be started gives status 127.
        _exit(127);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    CliResult r;
    // A child ended by a signal gives 128 plus its number: SIGABRT, 6, gives 134.
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    int o = open(out_path.c_str(), O_RDONLY), e = open(err_path.c_str(), O_RDONLY);
    r.out = drain(o);
    r.err = drain(e);
    close(o);
    close(e);
    return r;
}

SimRun run_image(const std::vector<std::uint8_t>& image, std::uint64_t tstate_limit) {
    SimRun r;
    sim::MachineConfig config;
    config.port_trace = sim::PortTrace::off;
    config.record_speaker = false;
    r.machine = std::make_unique<sim::Machine>(config);
    r.machine->load(0x0100, image);
    // As tobz-sim loads an image: a stack that runs into the program is a fault.
    r.machine->set_stack_floor(static_cast<std::uint16_t>(0x0100 + image.size()));
    r.result = r.machine->run_program(tstate_limit);
    return r;
}

bool is_machine_fault(sim::StopReason r) {
    return r == sim::StopReason::halt || r == sim::StopReason::rom_window_exec ||
           r == sim::StopReason::unknown_rom_entry || r == sim::StopReason::stack_fault;
}

}  // namespace tobz::harness
