// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/live/live_loop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>

#include "sim/hex.h"
#include "sim/source_map.h"

namespace tobz::sim::live {

namespace {

constexpr std::int64_t ms = 1'000'000;  // in nanoseconds
constexpr std::int64_t redraw_every = 33 * ms;
constexpr std::int64_t run_ahead = 10 * ms;     // each slice runs this far beyond real time
constexpr std::int64_t fall_behind = 100 * ms;  // further behind than this: give up catching up
constexpr int idle_poll_ms = 30;
constexpr std::int64_t status_every = 250 * ms;

std::int64_t wall_now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Loop {
    explicit Loop(LoopSetup& setup) : s(setup) {}
    LoopSetup& s;
    bool paused = false;
    Screen shown{};
    std::string shown_status;
    std::int64_t last_draw = 0;
    bool drawn = false;

    std::uint64_t tstates_of(std::int64_t ns) const {
        return static_cast<std::uint64_t>(static_cast<double>(ns) * 1e-9 *
                                          static_cast<double>(s.pacer.clock()) *
                                          std::max(s.pacer.speed(), 1.0));
    }

    // Keys come at the machine's moment; a program waiting for a key sits at the moment it began
    // to wait while real time goes on, so there the moment is real time's.
    std::uint64_t moment(std::int64_t now) const {
        if (s.core.state() == LiveState::waiting_for_key && s.pacer.paced() && !paused)
            return std::max(s.core.now(), s.pacer.target_at(now));
        return s.core.now();
    }

    void press(const Input& in, std::uint64_t at) {
        const std::uint64_t hold = in.held ? forever : s.hold_tstates;
        if (in.code >= 0) {
            const auto code = static_cast<std::uint8_t>(in.code);
            // A press of a key still held from a terminal ends that hold and starts a new one, so
            // that typing the same key twice gives two presses.
            s.core.release(code, at);
            if (s.keys) s.keys->release(code, std::max(at, s.core.now()));
            s.core.press(code, at, hold);
            const std::uint64_t t = std::max(at, s.core.now());
            if (s.keys) s.keys->press(code, t, hold == forever ? forever : t + hold);
        }
        if (in.matrix.port) {
            const auto& m = in.matrix;
            s.core.press_matrix(m.port, m.line, m.bits, at);
            if (!in.held) s.core.release_matrix(m.port, m.line, m.bits, at + hold);
            if (s.keys) {
                s.keys->press_matrix(m, std::max(at, s.core.now()));
                if (!in.held) s.keys->release_matrix(m, std::max(at, s.core.now()) + hold);
            }
        }
    }

    void release(const Input& in, std::uint64_t at) {
        const std::uint64_t t = std::max(at, s.core.now());
        if (in.code >= 0) {
            s.core.release(static_cast<std::uint8_t>(in.code), at);
            if (s.keys) s.keys->release(static_cast<std::uint8_t>(in.code), t);
        }
        if (in.matrix.port) {
            s.core.release_matrix(in.matrix.port, in.matrix.line, in.matrix.bits, at);
            if (s.keys) s.keys->release_matrix(in.matrix, t);
        }
    }

    // Returns true when the session is to end.
    bool control(Control c, std::int64_t now) {
        switch (c) {
            case Control::quit:
                return true;
            case Control::brk:
                s.core.press_break(moment(now));
                if (s.keys) s.keys->press_break(std::max(moment(now), s.core.now()));
                return false;
            case Control::pause:
                paused = !paused;
                if (!paused) s.pacer.rebase(now, s.core.now());
                return false;
            case Control::reset:
                s.core.restart(s.image);
                if (s.keys) s.keys->reset(s.core.now());
                if (s.frames) s.frames->see(s.core.machine().screen(), s.core.now());
                s.pacer.rebase(now, s.core.now());
                return false;
            case Control::screenshot:
                if (!s.screenshot.empty() &&
                    !s.face.screenshot(s.screenshot, s.core.machine().screen()) && s.err)
                    *s.err << "tobz-sim: warning: " << s.screenshot
                           << ": cannot write the screenshot\n";
                return false;
            case Control::none:
                return false;
        }
        return false;
    }

    bool take_inputs(const std::vector<Input>& inputs) {
        const std::int64_t now = wall_now();
        for (const Input& in : inputs) {
            if (in.kind == Input::Kind::control) {
                if (control(in.control, now)) return true;
                continue;
            }
            if (in.kind == Input::Kind::press)
                press(in, moment(now));
            else
                release(in, moment(now));
        }
        return false;
    }

    void run_slice(std::int64_t now) {
        std::uint64_t until;
        if (s.pacer.paced()) {
            // A stall of the host: go on from here rather than race to catch up. A program that
            // waits for a key is not behind: its clock jumps to the press.
            if (s.core.state() == LiveState::running &&
                s.pacer.target_at(now) > s.core.now() + tstates_of(fall_behind))
                s.pacer.rebase(now, s.core.now());
            until = s.pacer.target_at(now + run_ahead);
        } else {
            until = s.core.now() + tstates_of(redraw_every);
        }
        s.core.run_until(until);
        if (s.sound) s.sound->play(s.core.take_speaker_edges(), s.core.now());
        if (s.frames) s.frames->see(s.core.machine().screen(), s.core.now());
    }

    void redraw(std::int64_t now, bool force) {
        const Screen screen = s.core.machine().screen();
        const std::string status = status_text(s, paused);
        if (!force && drawn && (now - last_draw < redraw_every)) return;
        if (!force && drawn && screen == shown && status == shown_status) return;
        // The status alone (its T-state count) is drawn a few times a second, not 30.
        if (!force && drawn && screen == shown && now - last_draw < status_every) return;
        s.face.show(screen, status);
        shown = screen;
        shown_status = status;
        last_draw = now;
        drawn = true;
    }

    int poll_timeout(std::int64_t now) const {
        if (paused || s.core.state() == LiveState::waiting_for_key) return idle_poll_ms;
        if (!s.pacer.paced()) return 0;
        // Asleep until real time reaches the machine's, which the slice put run_ahead beyond.
        const std::int64_t due = s.pacer.wall_for(s.core.now());
        return static_cast<int>(
            std::clamp<std::int64_t>((due - now + ms - 1) / ms, 0, idle_poll_ms));
    }
};

}  // namespace

// The state first, so that a narrow terminal cuts the source line rather than it.
std::string status_text(const LoopSetup& s, bool paused) {
    std::string text;
    if (paused)
        text = "[paused]  ";
    else if (s.core.state() == LiveState::waiting_for_key)
        text = "[waiting for a key]  ";
    char head[96];
    const double speed = s.pacer.speed();
    if (speed > 0)
        std::snprintf(head, sizeof head, "speed %.2f  T %llu  model %d", speed,
                      static_cast<unsigned long long>(s.core.elapsed()), s.model);
    else
        std::snprintf(head, sizeof head, "speed max  T %llu  model %d",
                      static_cast<unsigned long long>(s.core.elapsed()), s.model);
    text += head;
    if (s.map) {
        const auto pc = s.core.machine().last_watched_fetch();
        const SourceLine* line = pc ? s.map->line_at(*pc) : nullptr;
        if (line) text += "  line " + line->text;
    }
    return text;
}

LoopEnd run_loop(LoopSetup& s) {
    Loop loop{s};
    s.pacer.rebase(wall_now(), s.core.now());
    if (s.frames) s.frames->see(s.core.machine().screen(), s.core.now());
    std::vector<Input> inputs;
    for (;;) {
        std::int64_t now = wall_now();
        inputs.clear();
        s.face.poll(loop.poll_timeout(now), inputs);
        if (loop.take_inputs(inputs)) return LoopEnd::quit;
        now = wall_now();
        if (!loop.paused) loop.run_slice(now);
        if (s.core.state() == LiveState::ended) break;
        loop.redraw(now, false);
    }
    if (s.sound) s.sound->drain();
    loop.redraw(wall_now(), true);
    return LoopEnd::ended;
}

}  // namespace tobz::sim::live
