// SPDX-License-Identifier: GPL-2.0-or-later
// What the face tests need to use tobz-sim as a person does: the commands run through a shell,
// a tmux server of the test's own, an Xvfb of its own, each stopped by its process id.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace tobz::face_test {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// Runs a shell command; returns its standard output.
inline std::string shell(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
    return out;
}

inline std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Waits up to `seconds` for ok() to hold.
inline bool wait_for(const std::function<bool()>& ok, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (ok()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ok();
}

// A tmux server of one's own, with one pane running `command`, killed by its pid at the end.
class Tmux {
  public:
    Tmux(const std::string& name, int width, int height, const std::string& command)
        : name_(name + "-" + std::to_string(getpid())) {
        shell("tmux -L " + name_ + " -f /dev/null new-session -d -x " + std::to_string(width) +
              " -y " + std::to_string(height) + " " + quoted(command) + " 2>&1");
        pid_ = std::atoi(shell("tmux -L " + name_ + " display -p '#{pid}' 2>/dev/null").c_str());
    }
    ~Tmux() {
        if (pid_ > 0) kill(pid_, SIGTERM);
    }
    bool running() const { return pid_ > 0; }
    std::string capture() const { return shell("tmux -L " + name_ + " capture-pane -p"); }
    void send(const std::string& keys) const { shell("tmux -L " + name_ + " send-keys " + keys); }
    bool shows(const std::string& text, double seconds = 10) const {
        return wait_for([&] { return capture().find(text) != std::string::npos; }, seconds);
    }

  private:
    std::string name_;
    int pid_ = 0;
};

// An X server of one's own on a free display, which Xvfb picks and reports itself.
class Xvfb {
  public:
    explicit Xvfb(const fs::path& folder) {
        const fs::path number = folder / "display";
        const fs::path pid = folder / "xvfb.pid";
        fs::remove(number);
        shell("sh -c 'echo $$ > " + pid.string() +
              "; exec Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>" + number.string() +
              "' >/dev/null 2>&1 &");
        wait_for([&] { return !trimmed(read_file(number)).empty(); }, 10);
        display_ = ":" + trimmed(read_file(number));
        pid_ = std::atoi(read_file(pid).c_str());
    }
    ~Xvfb() {
        if (pid_ > 0) kill(pid_, SIGTERM);
    }
    bool running() const { return pid_ > 0 && display_.size() > 1; }
    const std::string& display() const { return display_; }

  private:
    std::string display_;
    int pid_ = 0;
};

}  // namespace tobz::face_test
