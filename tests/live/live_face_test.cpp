// SPDX-License-Identifier: GPL-2.0-or-later
// tobz-sim --live as a person uses it: in a terminal run by a tmux server of the test's own,
// played with send-keys and read with capture-pane; in a window on an Xvfb of the test's own,
// played with xdotool and read from the window's screenshot. Each test stops what it started by
// its process id. The sound test checks what SDL's disk driver wrote against the WAV writer.
#include <gtest/gtest.h>
#include <signal.h>
#include <stb_image.h>

#include "sim/display.h"
#include "sim/png.h"
#include "tests/live/face_rig.h"

namespace tobz::face_test {
namespace {

// Runs the built simulator as a child process and judges it by what it leaves behind: screen text,
// exit status, recorded keys, pictures and sound. folder_with compiles a program into a fresh
// folder, session or open_window starts the simulator there, and the test sends keys and polls
// until the expected text or file appears. The files in that folder are the state shared between
// the test and the child: simpid gives the process to signal, and status appears once the
// simulator has ended. Files completed at exit are therefore read after status_of has returned.
const fs::path source_dir = TOBZ_SOURCE_DIR;
const std::string tobz_bin = TOBZ_BIN;
const std::string sim_bin = TOBZ_SIM_BIN;

// A folder of the test's own with the example compiled in it.
fs::path folder_with(const std::string& test, const std::string& example,
                     const std::string& source = "") {
    const fs::path dir = fs::path(TOBZ_FACE_WORK) / test;
    // A status, key file or screenshot left by an earlier run would satisfy the waits at once, so
    // the folder starts empty.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path bas = dir / (example + ".bas");
    // Without source text the example of that name is copied from the source tree; otherwise the
    // text becomes the program. The temporary stream is closed at the end of its statement, so the
    // file is complete before the compiler reads it.
    if (source.empty())
        fs::copy_file(source_dir / "examples" / (example + ".bas"), bas);
    else
        std::ofstream(bas) << source;
    shell(tobz_bin + " " + bas.string() + " >/dev/null 2>&1");
    // The compiler's output is discarded, so the .ihx file is the sign of success. The check is an
    // EXPECT because gtest's ASSERT macros need a function that returns void.
    EXPECT_TRUE(fs::exists(dir / (example + ".ihx"))) << bas;
    return dir;
}

// The pane's command: tobz-sim between two readings of the terminal's settings, its status
// written down, and the pane kept open for capture-pane.
std::string session(const fs::path& dir, const std::string& sim_args, const std::string& env = "") {
    // The inner sh writes its own process id and then becomes the simulator through exec, so
    // simpid holds the simulator's id and $? is the simulator's status. Variables in env go before
    // sh and are inherited across exec. The arguments sit inside single quotes and must not
    // contain one; the folder is unquoted, so its path must have no spaces.
    return "cd " + dir.string() + " && stty -g > before && " + env +
           " sh -c 'echo $$ > simpid; exec " + sim_bin + " " + sim_args + "'; echo $? > status; " +
           "stty -g > after; sleep 120";
}

// The shell creates the file before echo fills it, so the wait is for content and not for
// existence. If the wait runs out, the result is empty and the caller's comparison fails.
std::string status_of(const fs::path& dir) {
    wait_for([&] { return !trimmed(read_file(dir / "status")).empty(); }, 20);
    return trimmed(read_file(dir / "status"));
}

// The second reading is written after the status, so a known status does not mean that it is there
// yet.
void expect_terminal_restored(const fs::path& dir) {
    wait_for([&] { return !trimmed(read_file(dir / "after")).empty(); }, 10);
    // Two empty readings would compare equal, so the first must hold something.
    EXPECT_FALSE(trimmed(read_file(dir / "before")).empty());
    EXPECT_EQ(read_file(dir / "before"), read_file(dir / "after"));
}

// Rows are looked up one by one anywhere in the pane, so a frame or messages around them do no
// harm; their order is not checked, and an empty row matches trivially.
void expect_shows_screen(const std::string& pane, const std::string& screen) {
    std::istringstream rows(screen);
    for (std::string row; std::getline(rows, row);)
        EXPECT_NE(pane.find(row), std::string::npos) << "missing row\n" << row << "\nin\n" << pane;
}

TEST(TerminalFace, TypedKeysAnswerInputAndTheEndPrintsTheDisplay) {
    const fs::path dir = folder_with("term_name", "name");
    Tmux tmux("tobz-live-name", 130, 40, session(dir, "--live=term --mute name.ihx"));
    ASSERT_TRUE(tmux.running());
    // No key goes out until the program asks for one, so the letter that shows up next is the
    // answer to INPUT.
    ASSERT_TRUE(tmux.shows("[waiting for a key]")) << tmux.capture();
    EXPECT_TRUE(tmux.shows("speed 1.00")) << tmux.capture();
    // send-keys takes the words as separate keys: four letters are typed and no spaces.
    tmux.send("t o b z");
    // One text row carries two pixel rows: upper half blocks are the T's bar, and the full block
    // in the middle is the bar with the stem under it.
    ASSERT_TRUE(tmux.shows("\u2580\u2580\u2588\u2580\u2580")) << tmux.capture();  // the T
    tmux.send("Enter");
    // Waiting for the status first makes the capture below show what was printed at the end, not
    // the live picture.
    EXPECT_EQ(status_of(dir), "0");
    expect_shows_screen(tmux.capture(), read_file(source_dir / "tests/examples/name.screen"));
    expect_terminal_restored(dir);
}

TEST(TerminalFace, CtrlCQuitsWithItsOwnStatusAndMessage) {
    const fs::path dir = folder_with("term_ctrl_c", "catch");
    Tmux tmux("tobz-live-ctrlc", 130, 40, session(dir, "--live=term --mute catch.ihx"));
    // The speed shows that the face is up and drawing before Ctrl-C is sent.
    ASSERT_TRUE(tmux.shows("speed 1.00")) << tmux.capture();
    tmux.send("C-c");
    EXPECT_EQ(status_of(dir), "8");
    EXPECT_TRUE(tmux.shows("tobz-sim: catch.ihx: quit at T-state")) << tmux.capture();
    expect_terminal_restored(dir);
}

// The debugger is no live face, but a person drives it in a terminal too: Ctrl-C pauses a run
// where it is, and the prompt goes on.
TEST(DebuggerInATerminal, CtrlCPausesARunAndThePromptGoesOn) {
    // The program loops without end, so it is the Ctrl-C that stops it, well inside the 1000 s
    // limit.
    const fs::path dir = folder_with("debug_ctrl_c", "loop", "10 #L A=A+1: GOTO #L\n");
    Tmux tmux("tobz-debug-ctrlc", 130, 40, session(dir, "--debug --limit 1000s loop.ihx"));
    ASSERT_TRUE(tmux.shows("(tobz)")) << tmux.capture();
    tmux.send("c Enter");
    // The typed command must be on the screen before Ctrl-C follows it, or the key could reach an
    // idle prompt.
    ASSERT_TRUE(tmux.shows("(tobz) c")) << tmux.capture();
    tmux.send("C-c");
    ASSERT_TRUE(tmux.shows("Paused, loop.bas:1: 10 #L A=A+1: GOTO #L")) << tmux.capture();
    // The quotes keep the command one send-keys argument, so its spaces are typed too; Enter
    // outside them is a key name.
    tmux.send("'p VAL A' Enter");
    EXPECT_TRUE(tmux.shows("VAL A=0")) << tmux.capture();
    // quit is no key name, so send-keys types its letters. Leaving the debugger this way gives
    // status 0, not the 8 of a live run that is quit.
    tmux.send("quit Enter");
    EXPECT_EQ(status_of(dir), "0");
}

TEST(TerminalFace, SigtermQuitsAndGivesTheTerminalBack) {
    const fs::path dir = folder_with("term_sigterm", "catch");
    Tmux tmux("tobz-live-term", 130, 40, session(dir, "--live=term --mute catch.ihx"));
    ASSERT_TRUE(tmux.shows("speed 1.00")) << tmux.capture();
    // The id was written before exec, so it is there by the time the face has drawn anything.
    const int pid = std::atoi(read_file(dir / "simpid").c_str());
    // atoi gives 0 for an empty file, and kill with 0 would signal the test's own process group.
    ASSERT_GT(pid, 0);
    kill(pid, SIGTERM);
    EXPECT_EQ(status_of(dir), "8");
    expect_terminal_restored(dir);
}

TEST(TerminalFace, AFaultReportsAsInBatchModeAndGivesTheTerminalBack) {
    // The compiled example merely sets up the folder; the program that runs is the ready-made
    // halts.ihx copied next to it.
    const fs::path dir = folder_with("term_fault", "hello");
    fs::copy_file(source_dir / "tests/sim/data/halts.ihx", dir / "halts.ihx");
    Tmux tmux("tobz-live-fault", 130, 40, session(dir, "--live=term --mute halts.ihx"));
    EXPECT_EQ(status_of(dir), "4");
    EXPECT_TRUE(tmux.shows("HALT")) << tmux.capture();
    expect_terminal_restored(dir);
}

TEST(TerminalFace, ANarrowPaneShowsTheCompactForm) {
    const fs::path dir = folder_with("term_narrow", "name");
    Tmux tmux("tobz-live-narrow", 70, 20, session(dir, "--live=term --mute name.ihx"));
    ASSERT_TRUE(tmux.shows("[waiting")) << tmux.capture();
    // The frame's top edge is 60 dashes between two corners, 62 columns in all: 120 pixel columns
    // at two to a braille cell, which fits the 70-column pane.
    std::string rule = "\u250C";
    for (int i = 0; i < 60; ++i) rule += "\u2500";
    rule += "\u2510";
    const std::string pane = tmux.capture();
    EXPECT_NE(pane.find(rule), std::string::npos) << pane;
    EXPECT_EQ(pane.find("\u2580"), std::string::npos) << pane;              // no half blocks
    // The third cell holds the last column of N and the first of A. Its pattern 0xF7 lacks just
    // 0x08, the top right dot, because the side of the A starts one pixel row lower than the N.
    EXPECT_NE(pane.find("\u2867\u2840\u28F7"), std::string::npos) << pane;  // "NA" of NAME?
    tmux.send("F10");
    EXPECT_EQ(status_of(dir), "8");
    expect_terminal_restored(dir);
}

TEST(TerminalFace, PauseHoldsTheClockAndResetStartsTheProgramAfresh) {
    const fs::path dir = folder_with("term_pause_reset", "name");
    Tmux tmux("tobz-live-reset", 130, 40, session(dir, "--live=term --mute name.ihx"));
    ASSERT_TRUE(tmux.shows("[waiting for a key]")) << tmux.capture();
    tmux.send("t");
    ASSERT_TRUE(tmux.shows("\u2580\u2580\u2588\u2580\u2580")) << tmux.capture();  // the T
    // F8 works as a toggle: the first press pauses, the second goes back to waiting for a key.
    tmux.send("F8");
    ASSERT_TRUE(tmux.shows("[paused]")) << tmux.capture();
    tmux.send("F8");
    ASSERT_TRUE(tmux.shows("[waiting for a key]")) << tmux.capture();
    tmux.send("C-r");  // reset: the program asks again, without the T
    // The picture before the reset already says that it waits for a key, so that text alone would
    // pass too early. The T must be gone as well, and both are judged on one capture so that two
    // different pictures can't be mixed.
    EXPECT_TRUE(wait_for(
        [&] {
            const std::string pane = tmux.capture();
            return pane.find("[waiting") != std::string::npos &&
                   pane.find("\u2580\u2580\u2588\u2580\u2580") == std::string::npos;
        },
        10))
        << tmux.capture();
    tmux.send("F10");
    EXPECT_EQ(status_of(dir), "8");
    expect_terminal_restored(dir);
}

// A session's keys, written by --record-keys, play the same run again in batch mode.
TEST(TerminalFace, RecordedKeysReplayTheSession) {
    const fs::path dir = folder_with("term_record", "guess");
    Tmux tmux("tobz-live-record", 130, 40,
              session(dir, "--live=term --mute --summary --record-keys played.keys guess.ihx"));
    // A guess is two digit keys with no Enter after them.
    for (const char* keys : {"5 0", "7 5", "8 8", "9 4", "9 7", "9 1", "9 9", "2 5", "1 2"}) {
        // Each guess when the program asks for it; none once it found the number.
        std::string pane;
        // The wait also ends on the status file, since a right guess ends the program and no
        // further question comes.
        wait_for(
            [&] {
                pane = tmux.capture();
                return pane.find("[waiting") != std::string::npos || fs::exists(dir / "status");
            },
            10);
        if (pane.find("[waiting") == std::string::npos) break;
        tmux.send(keys);
        // The old question may still be on the screen just after the keys are sent; without this
        // pause the next round could take it for a new one.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    if (!fs::exists(dir / "status")) tmux.send("F10");  // guesses ran out: quit
    const std::string status = status_of(dir);
    ASSERT_TRUE(status == "0" || status == "8") << status;
    const std::string live = tmux.capture();
    // The same program runs without a face, fed from the recorded file; stderr is joined in so
    // that the summary is caught whichever stream it uses.
    const std::string replay = shell("cd " + dir.string() + " && " + sim_bin +
                                     " --summary --keys played.keys guess.ihx 2>&1");
    const std::string kept = read_file(dir / "played.keys");
    ASSERT_NE(kept.find("key 0x07 "), std::string::npos) << kept;  // the 5
    // After a quit the live run was cut off by F10, so its end is compared with the replay's just
    // when the program finished by itself.
    if (status == "0") {
        // What stands before this label in the replay is the final display. The whole T-states
        // line must also be in the live pane, so the two runs have to agree in length to the exact
        // T-state.
        const std::size_t at = replay.find("T-states: ");
        ASSERT_NE(at, std::string::npos) << replay;
        const std::string line = replay.substr(at, replay.find('\n', at) - at);
        EXPECT_NE(live.find(line), std::string::npos) << line << "\n" << live;
        expect_shows_screen(live, replay.substr(0, at));
    }
}

// Reads little-endian 16-bit samples after skip bytes: 0x34 0x12 becomes 0x1234, and 0xFF 0xFF
// becomes -1. The casts to unsigned char stop a low byte such as 0x80 from being sign-extended
// over the high byte. A single byte left at the end is dropped.
std::vector<std::int16_t> samples_of(const std::string& bytes, std::size_t skip) {
    std::vector<std::int16_t> s;
    for (std::size_t i = skip; i + 1 < bytes.size(); i += 2)
        s.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                              (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return s;
}

// Silence before the first and after the last edge is the device's, not the program's.
std::vector<std::int16_t> sounding(std::vector<std::int16_t> s) {
    while (!s.empty() && s.back() == 0) s.pop_back();
    // Zeros between edges stay, since they are part of the timing: 0 0 5 0 -5 0 becomes 5 0 -5.
    // Input of zeros alone is already empty here.
    std::size_t first = 0;
    while (first < s.size() && s[first] == 0) ++first;
    s.erase(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(first));
    return s;
}

TEST(LiveSound, SdlGetsTheSamplesTheWavWriterMakes) {
    if (!TOBZ_HAVE_SDL) GTEST_SKIP() << "built without SDL2";
    const fs::path dir =
        folder_with("sound_disk", "beep", "10 SIN 20,30: SIN 0,10: SIN 40,20: SIN 10,10\n");
    // SDL's disk driver writes the samples it is given to a file instead of playing them, so this
    // run is not muted.
    Tmux tmux("tobz-live-sound", 130, 40,
              session(dir, "--live=term --audio-buffer 500 --wav live.wav beep.ihx",
                      "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + (dir / "live.raw").string()));
    EXPECT_EQ(status_of(dir), "0") << tmux.capture();
    shell("cd " + dir.string() + " && " + sim_bin + " --quiet --wav batch.wav beep.ihx");
    const auto live = sounding(samples_of(read_file(dir / "live.raw"), 0));
    // The WAV file has a 44-byte header before its samples; the disk driver's file is raw and
    // starts at 0.
    const auto batch = sounding(samples_of(read_file(dir / "batch.wav"), 44));
    // Two silent runs would compare equal, so the batch run must hold a fair amount of sound
    // first.
    ASSERT_GT(batch.size(), 10'000u);
    EXPECT_EQ(live.size(), batch.size());
    EXPECT_TRUE(live == batch);
    // --wav in live mode holds the whole run, as in a batch run.
    EXPECT_TRUE(read_file(dir / "live.wav") == read_file(dir / "batch.wav"));
}

// Pixels are three bytes each, row after row from the top without padding. rgb stays empty if the
// picture could not be read.
struct Png {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

Png load_png(const fs::path& path) {
    Png p;
    int channels = 0;
    // The last argument asks for three channels whatever the file has, so two pictures can be
    // compared byte by byte.
    unsigned char* data = stbi_load(path.string().c_str(), &p.width, &p.height, &channels, 3);
    // A file that can't be opened leaves width and height at 0, which the caller's height check
    // catches.
    if (!data) return p;
    p.rgb.assign(data, data + static_cast<std::size_t>(p.width) * p.height * 3);
    stbi_image_free(data);
    return p;
}

std::string xdotool(const std::string& display, const std::string& args) {
    return trimmed(shell("DISPLAY=" + display + " xdotool " + args + " 2>/dev/null"));
}

// Starts tobz-sim in a window on x; returns the window's id, focused, or "" if none came.
std::string open_window(const Xvfb& x, const fs::path& dir, const std::string& args) {
    // The whole group runs in the background with its output sent away, so the call need not wait
    // for the simulator to end. As in session, exec keeps the id in simpid valid and the outer
    // shell writes the status.
    shell("(cd " + dir.string() + " && DISPLAY=" + x.display() +
          " SDL_AUDIODRIVER=dummy sh -c 'echo $$ > simpid; exec " + sim_bin + " " + args +
          " > out.txt 2> err.txt'; echo $? > status) > /dev/null 2>&1 &");
    std::string window;
    wait_for(
        [&] {
            window = xdotool(x.display(), "search --name tobz-sim");
            return !window.empty();
        },
        10);
    // The search prints one id per line; the first is taken.
    window = window.substr(0, window.find('\n'));
    if (window.empty()) return window;
    // xdotool sends keys to whichever window has the focus, so the window must have it before a
    // test types.
    xdotool(x.display(), "windowfocus --sync " + window);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return window;
}

// An empty status means that the simulator has not ended, as after a wait that ran out. Once a
// status is there, the id may belong to another process and is left alone.
void stop_if_running(const fs::path& dir) {
    const int pid = std::atoi(read_file(dir / "simpid").c_str());
    if (pid > 0 && trimmed(read_file(dir / "status")).empty()) kill(pid, SIGTERM);
}

TEST(WindowFace, KeysPressedInTheWindowShowOnItsDisplay) {
    if (!TOBZ_HAVE_SDL) GTEST_SKIP() << "built without SDL2";
    if (!TOBZ_HAVE_X) GTEST_SKIP() << "no Xvfb or xdotool";
    const fs::path dir = folder_with("window_name", "name");
    Xvfb x(dir);
    ASSERT_TRUE(x.running());
    const std::string window =
        open_window(x, dir, "--live=window --mute --screenshot shot.png name.ihx");
    ASSERT_FALSE(window.empty()) << read_file(dir / "err.txt");
    // The batch run below is given four capitals, so a plain t and shift+b must both show as the
    // capital letter.
    for (const char* k : {"t", "o", "shift+b", "z"}) {
        xdotool(x.display(), std::string("key --delay 80 ") + k);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    xdotool(x.display(), "key F12");
    ASSERT_TRUE(wait_for([&] { return fs::exists(dir / "shot.png"); }, 10));
    // The file can exist before it is completely written, hence a short wait before it is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    // The same display from a batch run, drawn by --png, is the window's LCD.
    shell("cd " + dir.string() + " && " + sim_bin +
          " --quiet --png want.png --key \"char 'T' 1000000\" --key \"char 'O' 2000000\" --key "
          "\"char 'B' 3000000\" --key \"char 'Z' 4000000\" name.ihx 2>/dev/null");
    const Png shot = load_png(dir / "shot.png");
    const Png want = load_png(dir / "want.png");
    ASSERT_GT(want.height, 0);
    ASSERT_EQ(shot.width, want.width);
    ASSERT_GT(shot.height, want.height);  // and the status bar under it
    const std::size_t lcd_bytes = static_cast<std::size_t>(want.width) * want.height * 3;
    // With equal widths and rows stored from the top, the LCD is the first part of the
    // screenshot's bytes. The size checks above also keep this comparison from reading past the
    // end of the screenshot.
    EXPECT_TRUE(std::equal(want.rgb.begin(), want.rgb.end(), shot.rgb.begin()))
        << "the window's LCD differs from the batch run's picture";
    EXPECT_EQ(shot.rgb.size() > lcd_bytes, true);

    xdotool(x.display(), "key Return");  // INPUT reads 13: the program ends
    // The program needs time to end, so that the space closes the window and is not taken as one
    // more key for INPUT.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    xdotool(x.display(), "key space");  // the window keeps the last picture until a key
    EXPECT_EQ(status_of(dir), "0") << read_file(dir / "err.txt");
    EXPECT_EQ(read_file(dir / "out.txt"), read_file(source_dir / "tests/examples/name.screen"));
    stop_if_running(dir);
}

// The window sees releases: a key is held as long as it is down, which the recorded keys show.
TEST(WindowFace, AKeyIsHeldFromItsPressToItsRelease) {
    if (!TOBZ_HAVE_SDL) GTEST_SKIP() << "built without SDL2";
    if (!TOBZ_HAVE_X) GTEST_SKIP() << "no Xvfb or xdotool";
    const fs::path dir = folder_with("window_hold", "catch");
    Xvfb x(dir);
    ASSERT_TRUE(x.running());
    const std::string window =
        open_window(x, dir, "--live=window --mute --record-keys held.keys catch.ihx");
    ASSERT_FALSE(window.empty()) << read_file(dir / "err.txt");
    xdotool(x.display(), "keydown d");
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    xdotool(x.display(), "keyup d");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    xdotool(x.display(), "key F10");
    EXPECT_EQ(status_of(dir), "8") << read_file(dir / "err.txt");
    const std::string keys = read_file(dir / "held.keys");
    const std::size_t at = keys.find("key 0x56 ");  // the small d
    ASSERT_NE(at, std::string::npos) << keys;
    // The number after the plus sign is how long the key was held, in T-states.
    const std::size_t plus = keys.find('+', at);
    ASSERT_NE(plus, std::string::npos) << keys;
    // At 4'000'000 T-states a second, a hold of 600 ms is 2'400'000, which gives 0.6. The bounds
    // are wide because xdotool and the scheduler add time of their own.
    const double held_s = std::atof(keys.c_str() + plus + 1) / 4'000'000;
    EXPECT_GT(held_s, 0.4) << keys;
    EXPECT_LT(held_s, 1.5) << keys;
    stop_if_running(dir);
}

// A window that loses the keyboard hears no releases: every key is let go at the loss.
TEST(WindowFace, LosingTheKeyboardReleasesEveryKey) {
    if (!TOBZ_HAVE_SDL) GTEST_SKIP() << "built without SDL2";
    if (!TOBZ_HAVE_X || shell("command -v xlogo").empty())
        GTEST_SKIP() << "no Xvfb, xdotool or xlogo";
    const fs::path dir = folder_with("window_focus", "catch");
    Xvfb x(dir);
    ASSERT_TRUE(x.running());
    const std::string window =
        open_window(x, dir, "--live=window --mute --record-keys held.keys catch.ihx");
    ASSERT_FALSE(window.empty()) << read_file(dir / "err.txt");
    // A second window is needed to take the focus. Its shell also writes its id before exec, so it
    // can be stopped by that id later.
    shell("(DISPLAY=" + x.display() + " sh -c 'echo $$ > " + (dir / "other.pid").string() +
          "; exec xlogo -name other') > /dev/null 2>&1 &");
    std::string other;
    ASSERT_TRUE(wait_for(
        [&] {
            other = xdotool(x.display(), "search --name other");
            return !other.empty();
        },
        10));
    xdotool(x.display(), "keydown a");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The focus moves while a is still down, so the simulator's window has to end the key without
    // seeing it released.
    xdotool(x.display(), "windowfocus --sync " + other.substr(0, other.find('\n')));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    xdotool(x.display(), "keyup a");  // goes to the other window
    // The focus must come back, or F10 would go to the other window and the simulator would run
    // on.
    xdotool(x.display(), "windowfocus --sync " + window);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    xdotool(x.display(), "key F10");
    EXPECT_EQ(status_of(dir), "8") << read_file(dir / "err.txt");
    const int other_pid = std::atoi(read_file(dir / "other.pid").c_str());
    if (other_pid > 0) kill(other_pid, SIGTERM);
    const std::string keys = read_file(dir / "held.keys");
    const std::size_t at = keys.find("key 0x53 ");  // the small a
    ASSERT_NE(at, std::string::npos) << keys;
    // The search is cut down to this key's line, so that a mark or a plus sign of another key
    // can't be mistaken for its own.
    const std::string line = keys.substr(at, keys.find('\n', at) - at);
    EXPECT_EQ(line.find(" on"), std::string::npos) << line;  // let go, not held to the end
    const std::size_t plus = line.find('+');
    ASSERT_NE(plus, std::string::npos) << line;
    // The loss comes about 300 ms after the press: 1'200'000 T-states, or 0.3.
    const double held_s = std::atof(line.c_str() + plus + 1) / 4'000'000;
    EXPECT_GT(held_s, 0.2) << line;
    EXPECT_LT(held_s, 1.0) << line;
    stop_if_running(dir);
}

}  // namespace
}  // namespace tobz::face_test
