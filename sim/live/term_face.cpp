// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/live/term_face.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "sim/display.h"
#include "sim/png.h"
#include "target/machine.h"

namespace tobz::sim::live {

namespace {

constexpr int art_width = target::line_columns + 2;  // the columns and the frame

// The dot bits, 0 to 255, are the offset from U+2800, the blank cell: 0x41 gives U+2841, the bytes
// E2 A1 81.
std::string braille_cell(int bits) {
    const int c = 0x2800 + bits;  // three bytes of UTF-8
    std::string s;
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
    return s;
}

// Braille dot bits by (column in the cell, row in the cell).
constexpr int dot_bit[2][4] = {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}};

// A terminal may take only part of the text at a time, hence the loop. On an error the rest is
// dropped.
void write_all(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// Owns the terminal's changed state: it is built once raw mode is set and the signals are blocked,
// and its destructor undoes both and closes the descriptor.
class TermFace : public Face {
  public:
    TermFace(const termios& saved, const sigset_t& old_mask, int signal_fd)
        : saved_(saved), old_mask_(old_mask), signal_fd_(signal_fd) {
        write_all("\x1b[?1049h\x1b[?25l\x1b[H\x1b[2J");  // own screen, no cursor
    }
    ~TermFace() override {
        write_all("\x1b[?25h\x1b[?1049l");
        // The flush also discards keys not yet read, so they don't end up in the shell.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
        close(signal_fd_);
        // The old mask comes back last: a signal still pending then acts on a terminal that is
        // already restored.
        sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
    }

    void poll(int timeout_ms, std::vector<Input>& inputs) override {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signal_fd_, POLLIN, 0}};
        if (::poll(fds, 2, timeout_ms) <= 0) return;
        // Signals go first, since the keyboard branches below may return early.
        if (fds[1].revents & POLLIN) take_signal(inputs);
        // poll reports these unasked. No more keys can come from such a terminal, and each later
        // poll would return at once, so the session ends.
        if (fds[0].revents & (POLLHUP | POLLERR)) {
            inputs.push_back({Input::Kind::control, -1, {}, Control::quit, false});
            return;
        }
        if (!(fds[0].revents & POLLIN)) return;
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) return;
        pending_.append(buf, static_cast<std::size_t>(n));
        decode_terminal_input(pending_, inputs);
    }

    void show(const Screen& screen, const std::string& status) override {
        // Kept for take_signal(), which has to redraw on a resize without a new picture from the
        // caller.
        last_screen_ = screen;
        last_status_ = status;
        drawn_ = true;
        winsize ws{};
        // The width is asked for at each drawing; 80 stands in when the terminal reports none.
        const int cols = ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col ? ws.ws_col : 80;
        const std::string art = cols >= art_width ? render_art(screen) : render_braille(screen);
        // Drawing over the old picture from the top left, instead of clearing first, avoids
        // flicker; each row clears only what is left to its right.
        std::string out = "\x1b[H";
        for (std::size_t at = 0; at < art.size();) {
            // Each row of the art has to end in a newline: without one, nl + 1 wraps to 0 and the
            // loop starts over.
            const std::size_t nl = art.find('\n', at);
            out += art.substr(at, nl - at) + "\x1b[K\r\n";
            at = nl + 1;
        }
        // Stops one column short of the edge, so that the line can't wrap and push the rows below
        // it down.
        out += status.substr(0, static_cast<std::size_t>(cols > 1 ? cols - 1 : 1));
        // The final code clears everything below, such as the rest of a taller picture drawn
        // before.
        out += "\x1b[K\r\n" + keys_line(cols) + "\x1b[K\x1b[J";
        write_all(out);
    }

    void wait_after_end(const Screen&, const std::string&) override {}

    bool screenshot(const std::string& path, const Screen& screen) override {
        return write_png(path, render_picture(screen, default_png_scale));
    }

  private:
    static std::string keys_line(int cols) {
        const std::string keys =
            "F10/Ctrl-C quit  F9/Ctrl-B break  F8/Ctrl-P pause  F7/Ctrl-R reset";
        return keys.substr(0, static_cast<std::size_t>(cols > 1 ? cols - 1 : 1));
    }
    void take_signal(std::vector<Input>& inputs) {
        signalfd_siginfo info{};
        if (::read(signal_fd_, &info, sizeof info) != sizeof info) return;
        if (info.ssi_signo == SIGWINCH) {  // drawn again at the new width
            write_all("\x1b[2J");
            if (drawn_) show(last_screen_, last_status_);
            return;
        }
        // The other signals in the mask, SIGINT, SIGTERM, SIGHUP and SIGQUIT, all ask to quit.
        inputs.push_back({Input::Kind::control, -1, {}, Control::quit, false});
    }
    termios saved_;
    sigset_t old_mask_;
    int signal_fd_;
    std::string pending_;
    Screen last_screen_{};
    std::string last_status_;
    // Tells a blank last_screen_ that was shown from one that was never set.
    bool drawn_ = false;
};

void push_key(std::vector<Input>& inputs, int code, MatrixKey matrix = {}) {
    inputs.push_back({Input::Kind::press, code, matrix, Control::none, false});
}

// Length of the escape sequence at the start of text ("ESC [ ... final" or "ESC O x"), 0 if none.
std::size_t sequence_length(std::string_view text) {
    if (text.size() < 2 || text[0] != 0x1b || (text[1] != '[' && text[1] != 'O')) return 0;
    std::size_t i = 2;
    while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7E)) ++i;
    // The final byte counts too: ESC [ 1 ; 5 C has it at index 5 and gives 6. A sequence without
    // one takes up the rest of the text.
    return std::min(text.size(), i + 1);
}

// Takes one key off the front of pending.
void decode_one(std::string& pending, std::vector<Input>& inputs) {
    const std::size_t sequence = sequence_length(pending);
    for (const auto& row : special_keys()) {
        const std::size_t length = std::strlen(row.term);
        if (pending.compare(0, length, row.term) != 0) continue;
        // Otherwise an arrow key would be read as Esc followed by typed characters.
        if (length == 1 && sequence > 0) continue;  // Esc is the start of a longer key
        if (row.control != Control::none)
            inputs.push_back({Input::Kind::control, -1, {}, row.control, false});
        else
            push_key(inputs, row.code, row.matrix);
        pending.erase(0, length);
        return;
    }
    if (sequence > 0) {  // a key of no row (Ctrl+arrow and the like): skipped whole
        pending.erase(0, sequence);
        return;
    }
    const char c = pending[0];
    pending.erase(0, 1);
    // Newline and backspace are codes 10 and 8, inside the Ctrl+letter range tested below, so they
    // have to be picked out first.
    if (c == '\n') return push_key(inputs, special_key(PcKey::enter)->code);
    if (c == 0x08) return push_key(inputs, special_key(PcKey::backspace)->code);
    if (c >= 1 && c <= 26) {
        // Code 3 becomes 'c', for Ctrl-C. A letter without a control is dropped.
        const Control control = control_for_ctrl(static_cast<char>('a' + c - 1));
        if (control != Control::none)
            inputs.push_back({Input::Kind::control, -1, {}, control, false});
        return;
    }
    if (const auto code = code_for_character(c)) push_key(inputs, *code, matrix_for_character(c));
}

}  // namespace

// Ends because decode_one() takes something off the front at each turn; pending is left empty.
void decode_terminal_input(std::string& pending, std::vector<Input>& inputs) {
    while (!pending.empty()) decode_one(pending, inputs);
}

std::string render_braille(const Screen& screen) {
    auto rule = [](const char* left, const char* right) {
        std::string s = left;
        for (int i = 0; i < 60; ++i) s += "\u2500";
        return s + right + "\n";
    };
    std::string out = rule("\u250C", "\u2510");
    for (int line = 0; line < 2; ++line) {
        if (line == 1) out += rule("\u251C", "\u2524");
        // Each display line takes two bands of cells, for pixel rows 0 to 3 and 4 to 7.
        for (int band = 0; band < 2; ++band) {
            out += "\u2502";
            for (int cell = 0; cell < 60; ++cell) {
                int bits = 0;
                for (int dx = 0; dx < 2; ++dx)
                    for (int dy = 0; dy < 4; ++dy) {
                        const int row = 4 * band + dy;
                        const std::uint8_t byte =
                            screen[target::line_columns * line + 2 * cell + dx];
                        // A byte is one pixel column with row 0 in bit 0. The display has only
                        // seven rows, so the lowest dots of the second band stay blank.
                        if (row < 7 && ((byte >> row) & 1)) bits |= dot_bit[dx][dy];
                    }
                out += braille_cell(bits);
            }
            out += "\u2502\n";
        }
    }
    return out + rule("\u2514", "\u2518");
}

std::unique_ptr<Face> open_terminal(std::string& error) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        error = "--live=term needs a terminal on standard input and output";
        return nullptr;
    }
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) {
        error = "cannot read the terminal's settings";
        return nullptr;
    }
    // The signals that end a session come through a descriptor, so that the terminal is put back
    // by the same code as on every other way out.
    sigset_t mask, old_mask;
    sigemptyset(&mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH}) sigaddset(&mask, sig);
    // Blocking has to come before signalfd: an unblocked signal would still take its default
    // action and end the program with the terminal raw.
    sigprocmask(SIG_BLOCK, &mask, &old_mask);
    const int fd = signalfd(-1, &mask, SFD_CLOEXEC);
    if (fd < 0) {
        sigprocmask(SIG_SETMASK, &old_mask, nullptr);
        error = "cannot watch for signals";
        return nullptr;
    }
    termios raw = saved;
    // Keys arrive one by one and unechoed. Without ISIG, Ctrl-C comes in as byte 3 and is decoded
    // like any other key.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    // Frees Ctrl-S and Ctrl-Q from flow control and keeps carriage return and newline apart.
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR);
    // With both at zero a read returns at once with whatever is there; the waiting is left to
    // poll().
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
    return std::make_unique<TermFace>(saved, old_mask, fd);
}

}  // namespace tobz::sim::live
