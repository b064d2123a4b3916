// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/debug/terminal.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "fileio/hex_text.h"
#include "fileio/paths.h"
#include "fileio/whole_file.h"
#include "sim/cli.h"
#include "sim/debug/session.h"
#include "sim/debug/source_text.h"
#include "sim/keys.h"
#include "sim/options.h"
#include "target/memory_map.h"

#ifdef TOBZ_HAVE_LIBEDIT
#include <editline/readline.h>
#endif

namespace tobz::sim::debug {

namespace {

// Reads debugger commands a line at a time, finds the first word in a table and hands the rest to
// a handler, which drives the Session and prints the answer. Handlers that run the program go
// through Terminal::pausable, which turns Ctrl-C into a pause and reports where the run stopped.
// Terminal's started flag tells whether a command must first bring the program to its first line.
// A handler returns false only to quit; the loop then ends, as it does at the end of the input,
// and the session's key script is written if a file was named for it.
constexpr const char* prompt = "(tobz) ";
constexpr int list_context = 3;
constexpr unsigned dump_columns = 16;
constexpr std::uint64_t dump_max = 4096;
constexpr std::size_t bt_innermost = 8, bt_outermost = 3;

// The result is a view into the caller's text and must not outlive it. A carriage return is
// dropped at the end only, for scripts with CRLF line ends.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// One command line at a time: through libedit at a terminal, else plain lines echoed after the
// prompt, so that a script's output reads like the session it stands for.
class LineReader {
  public:
    LineReader(std::istream& in, std::ostream& out) : in_(in), out_(out) {
#ifdef TOBZ_HAVE_LIBEDIT
        // Both tests are needed: another stream, or a standard input that is piped, takes the
        // plain path below, even in a build with libedit.
        edit_ = &in == &std::cin && ::isatty(STDIN_FILENO);
#endif
    }
    bool next(std::string& line) {
#ifdef TOBZ_HAVE_LIBEDIT
        if (edit_) {
            // readline writes the prompt to the terminal itself, so output still buffered in out_
            // would otherwise appear after it.
            out_.flush();
            char* text = ::readline(prompt);
            if (!text) return false;
            line = text;
            // readline returns a malloc'd buffer that the caller owns; line holds its own copy by
            // now.
            std::free(text);
            if (!trim(line).empty()) ::add_history(line.c_str());
            return true;
        }
#endif
        out_ << prompt;
        if (!std::getline(in_, line)) {
            // Ends the line the prompt stands on, so that later output does not start behind it.
            out_ << "\n";
            return false;
        }
        out_ << line << "\n";
        return true;
    }

  private:
    std::istream& in_;
    std::ostream& out_;
    bool edit_ = false;
};

// While a run goes on, Ctrl-C pauses it, as in other debuggers, instead of ending tobz-sim: SIGINT
// is blocked and read from a descriptor between the run's slices. At the prompt it keeps its
// usual meaning.
class InterruptWatch {
  public:
    // SIGINT has to be blocked before the descriptor is of use: an unblocked signal takes its
    // usual action, ending the process, instead of waiting to be read. The mask found here is kept
    // for the destructor.
    InterruptWatch() {
        sigset_t mask;
        sigemptyset(&mask);
        sigaddset(&mask, SIGINT);
        sigprocmask(SIG_BLOCK, &mask, &old_mask_);
        // Without SFD_NONBLOCK, the read in fired() would wait for a Ctrl-C and hold up the run at
        // its first check.
        fd_ = signalfd(-1, &mask, SFD_NONBLOCK | SFD_CLOEXEC);
    }
    ~InterruptWatch() {
        // A Ctrl-C that came after the last check is still pending. It is read away before the old
        // mask returns, since unblocking SIGINT would deliver it then and end the debugger.
        while (fired()) {
        }
        if (fd_ >= 0) close(fd_);
        sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
    }
    // A copy would close the same descriptor and restore the mask a second time.
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // Reading takes the signal off the pending set, so one Ctrl-C gives true once. It returns
    // false at once when nothing is pending or there is no descriptor.
    bool fired() const {
        signalfd_siginfo info{};
        return fd_ >= 0 && read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info);
    }

  private:
    int fd_ = -1;
    sigset_t old_mask_{};
};

// Holds references only, so the session, the source, the image name and the stream must outlive
// it. Once started is true it stays so, even after the program has ended; a later run or start
// simply starts the program again.
struct Terminal {
    Session& s;
    const SourceText& src;
    const std::string& image;
    std::ostream& out;
    bool started = false;

    void where() { out << src.where(s.current_line()) << "\n"; }
    void report(const Stop& stop);
    void run(Stop (Session::*how)());
    // Starts the program afresh: stopped at its first line, or run on to a stop.
    void start(bool stop_at_entry) {
        started = true;
        pausable([&] { return s.start(stop_at_entry); });
    }
    void ensure_started() {
        if (!started) start(true);
    }
    template <class Run>
    void pausable(Run&& go) {
        // The pause check refers to ctrl_c, so it is cleared before ctrl_c goes out of scope.
        // SIGINT is thus redirected only from here to the end of the report, not at the prompt.
        const InterruptWatch ctrl_c;
        s.set_pause_check([&] { return ctrl_c.fired(); });
        const Stop stop = go();
        s.set_pause_check({});
        report(stop);
    }
};

// Prints the reason for the stop, mostly with the line, then the changed values. Kinds without a
// useful current line, such as start and ended, print a sentence alone.
void Terminal::report(const Stop& stop) {
    const Machine& m = s.machine();
    switch (stop.kind) {
        case StopKind::entry:
        case StopKind::step:
            where();
            break;
        case StopKind::breakpoint:
            out << "Breakpoint " << stop.breakpoint << ", ";
            where();
            break;
        case StopKind::watch:
            out << "Watch: " << stop.detail << ", ";
            where();
            break;
        case StopKind::pause:
            // After the terminal's echo of Ctrl-C.
            out << (isatty(STDIN_FILENO) ? "\n" : "") << "Paused, ";
            where();
            break;
        case StopKind::start:
            out << "At the start of the run, before the first line\n";
            break;
        case StopKind::key_wait:
            out << "The program waits for a key (press one with: key CHAR), after ";
            where();
            break;
        case StopKind::ended:
            out << "The program ended: it returned to the system\n";
            break;
        case StopKind::limit:
            out << "The T-state limit ran out at " << fileio::hex_number(m.get(Reg::PC), 4) << ", ";
            where();
            break;
        case StopKind::fault:
            // A stack fault is explained in several lines with the help of the map; the other
            // faults fit in one phrase from how_it_ended.
            if (stop.result.reason == StopReason::stack_fault) {
                for (const auto& line : stack_fault_lines(m, stop.result, &s.map(), image))
                    out << line << "\n";
            } else {
                out << image << ": " << how_it_ended(m, stop.result) << ", after ";
                where();
            }
            break;
    }
    // take_changes compares with its previous call, whichever command made it, so this lists what
    // changed since the last report or set.
    for (const auto& change : s.take_changes()) out << "  " << change << "\n";
}

// On a program not yet started this reports two stops: first the entry line, then the end of the
// requested run. cmd_step and cmd_next test started themselves to avoid that.
void Terminal::run(Stop (Session::*how)()) {
    ensure_started();
    pausable([&] { return (s.*how)(); });
}

// --- the commands

using Handler = bool (*)(Terminal& t, std::string_view args);  // false: quit

// One row of the commands table. An empty brief means that there is no short form; args is shown
// by the help text and is not used for parsing.
struct Command {
    std::string_view name;
    std::string_view brief;  // accepted short form
    std::string_view args;
    std::string_view help;
    Handler handle;
};

bool cmd_run(Terminal& t, std::string_view) {
    t.start(false);
    return true;
}
bool cmd_start(Terminal& t, std::string_view) {
    t.start(true);
    return true;
}
bool cmd_continue(Terminal& t, std::string_view) {
    // As a first command, continue acts as run and does not stop at the first line.
    if (!t.started) return cmd_run(t, {});
    t.pausable([&] { return t.s.cont(); });
    return true;
}
bool cmd_step(Terminal& t, std::string_view) {
    // The first step only brings the program to its first line and shows it; the second one runs
    // that line. cmd_next does the same.
    if (!t.started) return cmd_start(t, {});
    t.run(&Session::step);
    return true;
}
bool cmd_next(Terminal& t, std::string_view) {
    if (!t.started) return cmd_start(t, {});
    t.run(&Session::next);
    return true;
}
bool cmd_finish(Terminal& t, std::string_view) {
    t.run(&Session::finish);
    return true;
}
bool cmd_stepi(Terminal& t, std::string_view) {
    t.run(&Session::stepi);
    // One line is usually many instructions, so the report may show the same line again and again;
    // the PC shows the progress.
    t.out << "  PC=" << fileio::hex_number(t.s.machine().get(Reg::PC), 4) << "\n";
    return true;
}
bool cmd_back(Terminal& t, std::string_view) {
    t.run(&Session::back);
    return true;
}
bool cmd_reverse(Terminal& t, std::string_view) {
    t.run(&Session::reverse_continue);
    return true;
}

void show_breakpoint(Terminal& t, const Breakpoint& b) {
    t.out << "Breakpoint " << b.id;
    if (!b.verified()) {
        t.out << " at line " << b.requested << ": no code there or below, so it stays unverified";
        // Helps someone who typed a BASIC number: for break 100 in a file of ten lines whose last
        // begins with 100, it suggests break 10. Nothing is added when no line begins with that
        // number or when it is the line already asked for.
        if (const int line = t.src.line_numbered(b.requested); line && line != b.requested)
            t.out << "; lines are the file's: BASIC line " << b.requested << " is " << t.src.name()
                  << ":" << line << " (break " << line << ")";
        t.out << "\n";
        return;
    }
    t.out << " at " << t.src.where(t.s.map().line_at(b.address));
    if (!b.label.empty()) t.out << " (label " << b.label << ")";
    if (b.requested && b.requested != b.line) t.out << " (line " << b.requested << " has no code)";
    if (b.condition) t.out << " if " << b.condition_text;
    t.out << "\n";
}

bool cmd_break(Terminal& t, std::string_view args) {
    // The spaces are part of the search, so "12 if A=3" splits at index 2: where is "12", and the
    // condition starts at index 6, "A=3". Without " if " the whole text is the place and the
    // condition is empty.
    const auto at_if = args.find(" if ");
    const std::string_view where = trim(args.substr(0, at_if));
    const std::string_view condition =
        at_if == std::string_view::npos ? std::string_view{} : trim(args.substr(at_if + 4));
    Breakpoint b;
    std::string error;
    bool ok = false;
    // Text that starts with a sigil is a label, and anything else must parse as a line number.
    // Empty text also goes to break_at_label, whose error message is then printed.
    if (!where.empty() && where[0] != '#' && where[0] != '$' && where[0] != '%' &&
        where[0] != '&') {
        std::uint64_t line = 0;
        // The upper bound also keeps the cast to int below within range.
        if (!parse_number(where, line) || line == 0 || line > 1'000'000) {
            t.out << "break takes a line of the file or a label: break 12, break #L\n";
            return true;
        }
        ok = t.s.break_at_line(static_cast<int>(line), condition, b, error);
    } else {
        ok = t.s.break_at_label(where, condition, b, error);
    }
    if (!ok) {
        t.out << error << "\n";
        return true;
    }
    show_breakpoint(t, b);
    return true;
}

bool cmd_delete(Terminal& t, std::string_view args) {
    if (trim(args).empty()) {
        t.s.clear_breakpoints();
        t.out << "All breakpoints deleted\n";
        return true;
    }
    std::uint64_t id = 0;
    // The number is tried as a breakpoint first and as a watch only if that fails. Text that is no
    // number gets the same message as an unknown number.
    if (!parse_number(trim(args), id) ||
        (!t.s.remove_breakpoint(static_cast<int>(id)) && !t.s.remove_watch(static_cast<int>(id))))
        t.out << "No breakpoint or watch " << trim(args) << "\n";
    return true;
}

bool cmd_info(Terminal& t, std::string_view) {
    for (const auto& b : t.s.breakpoints()) show_breakpoint(t, b);
    for (const auto& w : t.s.watches())
        t.out << "Watch " << w.id << ": " << show(w.reading, t.s.machine()) << "\n";
    if (t.s.breakpoints().empty() && t.s.watches().empty()) t.out << "No breakpoints or watches\n";
    return true;
}

bool cmd_watch(Terminal& t, std::string_view args) {
    Watch w;
    std::string error;
    if (!t.s.add_watch(args, w, error)) {
        t.out << error << "\n";
        return true;
    }
    t.out << "Watch " << w.id << ": " << show(w.reading, t.s.machine()) << "\n";
    return true;
}

bool cmd_print(Terminal& t, std::string_view args) {
    std::string shown;
    print_value(args, t.s.machine(), shown);
    t.out << shown << "\n";
    return true;
}

bool cmd_set(Terminal& t, std::string_view args) {
    args = trim(args);
    // "set var A=3" is accepted and means "set A=3".
    if (args.substr(0, 4) == "var ") args = args.substr(4);
    std::string error;
    if (!t.s.set(args, error)) {
        t.out << error << "\n";
        return true;
    }
    // Showing the changes here also uses them up, so the next stop does not list them again.
    for (const auto& change : t.s.take_changes()) t.out << "  " << change << "\n";
    return true;
}

// A leaking GOSUB leaves thousands of frames: the innermost and the outermost tell the story.
bool cmd_bt(Terminal& t, std::string_view) {
    t.out << "#0  " << t.src.where(t.s.current_line()) << "\n";
    const auto frames = t.s.frames();
    // The current line is #0, so the caller in frames[i] is #i+1. With 20 frames, i = 8 prints "9
    // more frames" and jumps to 17, and the last three appear as #18 to #20. A stack of 11 frames
    // or fewer is shown in full.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (i == bt_innermost && frames.size() > bt_innermost + bt_outermost) {
            t.out << "    ... " << frames.size() - bt_innermost - bt_outermost
                  << " more frames ...\n";
            i = frames.size() - bt_outermost;
        }
        t.out << "#" << i + 1 << "  " << t.src.where(t.s.map().line_at(frames[i].call)) << "\n";
    }
    return true;
}

bool cmd_display(Terminal& t, std::string_view) {
    t.out << t.s.machine().screen_art();
    // The cast makes the cursor print as a number and not as a character.
    t.out << "cursor=" << int(t.s.machine().read(target::text_col)) << "\n";
    return true;
}

bool cmd_regs(Terminal& t, std::string_view) {
    const Machine& m = t.s.machine();
    struct Named {
        const char* name;
        Reg reg;
    };
    constexpr Named regs[] = {{"AF", Reg::AF}, {"BC", Reg::BC}, {"DE", Reg::DE}, {"HL", Reg::HL},
                              {"IX", Reg::IX}, {"IY", Reg::IY}, {"SP", Reg::SP}, {"PC", Reg::PC}};
    const char* sep = "";
    for (const auto& r : regs) {
        t.out << sep << r.name << "=" << fileio::hex_number(m.get(r.reg), 4);
        sep = " ";
    }
    t.out << "\nT-states: " << m.tstates() << "\n";
    return true;
}

bool cmd_examine(Terminal& t, std::string_view args) {
    std::istringstream words{std::string(args)};
    // Extraction leaves n untouched when no second word follows, so the count stays at its default
    // of 16.
    std::string a, n = "16";
    words >> a >> n;
    std::uint64_t address = 0, count = 0;
    if (!parse_number(a, address) || address > 0xFFFF || !parse_number(n, count) || count == 0 ||
        count > dump_max) {
        t.out << "x takes an address and a count from 1 to " << dump_max << ": x 0x0114 26\n";
        return true;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        // The cast wraps past the top of memory: x 0xFFF8 16 shows 0xFFF8 to 0xFFFF and goes on
        // with 0x0000 to 0x0007.
        const auto at = static_cast<std::uint16_t>(address + i);
        // Rows count from the address given, not from a multiple of 16, so x 0x0114 26 has rows at
        // 0x0114 and 0x0124.
        if (i % dump_columns == 0) t.out << (i ? "\n" : "") << fileio::hex_number(at, 4) << ":";
        // Drops the leading "0x", so the byte 0x52 is shown as 52.
        t.out << " " << fileio::hex_number(t.s.machine().read(at), 2).substr(2);
    }
    t.out << "\n";
    return true;
}

bool cmd_key(Terminal& t, std::string_view args) {
    const auto key = key_named(trim(args));
    if (!key) {
        t.out << "key takes a character or a key code: key A, key 0x52\n";
        return true;
    }
    t.s.press_key(*key);
    t.out << "Key " << fileio::hex_number(*key, 2) << " pressed at T-state "
          << t.s.machine().tstates() << "\n";
    return true;
}

bool cmd_list(Terminal& t, std::string_view) {
    const SourceLine* here = t.s.current_line();
    const int centre = here ? here->number : 1;
    for (const auto& line : t.s.map().lines()) {
        if (line.number < centre - list_context || line.number > centre + list_context) continue;
        t.out << (here && line.number == here->number ? "=> " : "   ") << line.number << "\t"
              << t.src.text(line) << "\n";
    }
    return true;
}

bool cmd_quit(Terminal&, std::string_view) {
    return false;
}

bool cmd_help(Terminal& t, std::string_view) {
    t.out << terminal_help();
    return true;
}

// Both find_command and terminal_help walk this table, so a new command needs only its handler and
// a row here. The first match wins, so names and short forms must not clash.
constexpr Command commands[] = {
    {"run", "r", "", "run the program from its start to a breakpoint or its end", cmd_run},
    {"start", "", "", "start the program and stop at its first line", cmd_start},
    {"continue", "c", "", "run on to a breakpoint, a watch or the end", cmd_continue},
    {"step", "s", "", "run one line, into a GOSUB", cmd_step},
    {"next", "n", "", "run one line, over a GOSUB", cmd_next},
    {"finish", "fin", "", "run until the current subroutine returns", cmd_finish},
    {"stepi", "si", "", "run one Z80 instruction", cmd_stepi},
    {"back", "bk", "", "step back to the line before", cmd_back},
    {"reverse-continue", "rc", "", "run back to the last breakpoint or watch change", cmd_reverse},
    {"break", "b", "LINE|#L [if COND]", "stop at a line of the file or a label", cmd_break},
    {"delete", "d", "[N]", "delete breakpoint or watch N, or all breakpoints", cmd_delete},
    {"info", "i", "", "list the breakpoints and watches", cmd_info},
    {"watch", "w", "VALUE", "stop when the value changes (A, {5, mem 0x0150 ...)", cmd_watch},
    {"print", "p", "VALUE", "show a value: A @ {5 array 0 15 mem 0x0150 cursor text 1 VAL A PEEK 5",
     cmd_print},
    {"set", "", "NAME=N", "set a variable, array element, cursor or RAM cell", cmd_set},
    {"bt", "where", "", "the GOSUB stack as lines, innermost first", cmd_bt},
    {"display", "disp", "", "the display as a picture, and the text cursor", cmd_display},
    {"regs", "", "", "the Z80 registers and the clock", cmd_regs},
    {"x", "", "ADDR [N]", "N bytes of memory from ADDR (default 16)", cmd_examine},
    {"key", "", "CHAR|CODE", "press a key now (held 0.1 s); kept for stepping back", cmd_key},
    {"list", "l", "", "the lines around the current one", cmd_list},
    {"help", "h", "", "this list", cmd_help},
    {"quit", "q", "", "leave the debugger", cmd_quit},
};

// Words match exactly, with no abbreviation: c and continue work, cont does not. The aliases after
// the loop are not in the help text. The pointer is into the constant table, or null for an
// unknown word.
const Command* find_command(std::string_view word) {
    for (const auto& c : commands)
        if (word == c.name || (!c.brief.empty() && word == c.brief)) return &c;
    if (word == "backtrace") return find_command("bt");
    if (word == "reverse-step" || word == "rs") return find_command("back");
    return nullptr;
}

// The run's key script as the options gave it, then the keys pressed while debugging.
bool write_key_record(const Options& o, const Session& s, std::ostream& err) {
    std::string text = "# the key script of a debugging session of " + o.image + "\n";
    for (const auto& file : o.key_files) {
        std::string script;
        // A script without a final newline gets one, or its last entry would run into the line
        // added next.
        if (fileio::read_whole_file(file, script))
            text += script + (script.empty() || script.back() == '\n' ? "" : "\n");
    }
    for (const auto& line : o.key_lines) text += line + "\n";
    if (o.break_at) text += "break " + std::to_string(*o.break_at) + "\n";
    for (const auto& line : s.pressed_keys()) text += line + "  # pressed while debugging\n";
    std::ofstream file(o.live.record_keys, std::ios::binary);
    file << text;
    // Closing flushes the buffer, so a write error such as a full disk shows in the stream's state
    // only after this; the test must follow it.
    file.close();
    if (file) return true;
    err << "tobz-sim: " << o.live.record_keys << ": cannot write the key script\n";
    return false;
}

}  // namespace

std::string terminal_help() {
    std::string text = "Commands (short forms in brackets); an empty line repeats the last:\n";
    for (const auto& c : commands) {
        std::string left = "  " + std::string(c.name);
        if (!c.brief.empty()) left += " (" + std::string(c.brief) + ")";
        if (!c.args.empty()) left += " " + std::string(c.args);
        // Pads the left part to 34 columns: "  print (p) VALUE" has 17 characters and gets 17
        // spaces. A left part of 34 or more still gets one space before the help.
        left.resize(std::max<std::size_t>(left.size() + 1, 34), ' ');
        text += left + std::string(c.help) + "\n";
    }
    return text;
}

int run_terminal(const Options& o, std::istream& in, std::ostream& out, std::ostream& err) {
    RunInputs inputs;
    // exit_ended means success here; any other status is passed on as the debugger's own.
    if (const int status = read_inputs(o, inputs, err); status != exit_ended) return status;
    if (!inputs.have_map) {
        err << "tobz-sim: " << o.image
            << ": the debugger needs the listing beside the image (or --listing FILE)\n";
        return exit_bad_input;
    }
    SourceText src;
    // A source named by option must be readable. The default, the image's name with .bas, may be
    // missing, as the listing's echo can stand in for it.
    const std::string source = o.source.empty() ? fileio::beside(o.image, ".bas") : o.source;
    if (!src.read(source)) {
        if (!o.source.empty()) {
            err << "tobz-sim: " << source << ": cannot open the source\n";
            return exit_bad_input;
        }
        out << "(" << source << " cannot be read: the lines are shown as the listing has them)\n";
    }
    // As in live mode, a person runs the program: no T-state limit unless one is given (Ctrl-C
    // pauses a run that does not stop).
    Session session(machine_config(o), inputs.image, std::move(inputs.map), std::move(inputs.keys),
                    o.live.limit_given ? o.limit : no_limit);
    // Declared after the session and the source it refers to, so it is destroyed before them.
    Terminal t{session, src, o.image, out};
    out << "Debugging " << o.image << " with the lines of " << source
        << "; type help for the commands\n";
    LineReader reader(in, out);
    std::string line, last;
    while (reader.next(line)) {
        std::string_view text = trim(line);
        if (text.empty()) text = last;
        // Before the first command last is empty as well, so an empty line just brings the prompt
        // back.
        if (text.empty()) continue;
        last = std::string(text);
        // Only a space ends the command word: "b 12 if A=3" gives the word "b" and the arguments
        // "12 if A=3". With no space the whole text is the word.
        const std::string_view word = text.substr(0, text.find(' '));
        const Command* c = find_command(word);
        if (!c) {
            out << "Unknown command '" << word << "'; type help for the commands\n";
            continue;
        }
        const std::string_view args =
            word.size() < text.size() ? trim(text.substr(word.size())) : std::string_view{};
        // Leaves the loop without returning, so that quitting still writes the key script below.
        if (!c->handle(t, args)) break;
        out.flush();
    }
    if (!o.live.record_keys.empty() && !write_key_record(o, session, err)) return exit_bad_input;
    // The status does not depend on how the debugged program stopped; even after a fault the
    // session itself ended normally.
    return exit_ended;
}

}  // namespace tobz::sim::debug
