// SPDX-License-Identifier: GPL-2.0-or-later
// tobz_live_bench: live mode against the clock on the wall, through the same loop as the faces
// (a face that draws nothing but builds the text art, so the terminal's own cost is left out):
//   - real-time accuracy: target seconds against wall seconds over a 10-second run at 4 MHz;
//   - CPU use at speed 1 over the same run, as a share of one core;
//   - key-to-display latency: from a key handed to the loop to the first picture that shows it;
//   - speaker-to-sound latency: sound queued ahead of the sound card plus its buffer, through SDL
//     (SDL_AUDIODRIVER=dummy unless set), when this build has it.
// Prints a Markdown report.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/compile_driver.h"
#include "sim/display.h"
#include "sim/hex.h"
#include "sim/live/faces/faces.h"
#include "sim/live/live_loop.h"
#include "target/memory_map.h"

namespace live = tobz::sim::live;

namespace {

double wall_s() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double cpu_s() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

tobz::sim::HexImage image_of(const std::string& source) {
    const tobz::CompileOutcome c = tobz::compile_text(source);
    tobz::sim::HexImage image;
    if (c.status != 0) {
        std::cerr << c.err;
        std::exit(1);
    }
    image.segments.push_back({tobz::target::load_address, c.image});
    return image;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A face that types a key now and then and notes when the picture first shows it.
class BenchFace : public live::Face {
  public:
    explicit BenchFace(double press_every) : press_every_(press_every) {}
    void poll(int timeout_ms, std::vector<live::Input>& inputs) override {
        if (timeout_ms > 0) {
            timespec t{0, static_cast<long>(timeout_ms) * 1'000'000};
            nanosleep(&t, nullptr);
        }
        if (press_every_ <= 0) return;
        const double now = wall_s();
        if (pressed_at_ > 0 || now < next_press_) return;
        const char c = (presses_++ % 2) ? 'B' : 'A';
        inputs.push_back({live::Input::Kind::press,
                          *live::code_for_character(c),
                          {},
                          live::Control::none,
                          false});
        pressed_at_ = now;
        next_press_ = now + press_every_;
    }
    void show(const live::Screen& screen, const std::string&) override {
        art_ = tobz::sim::render_art(screen);  // the text that the terminal would get
        ++draws_;
        if (pressed_at_ > 0 && screen != last_) {
            latencies_ms_.push_back((wall_s() - pressed_at_) * 1000);
            pressed_at_ = 0;
        }
        last_ = screen;
    }
    void wait_after_end(const live::Screen&, const std::string&) override {}
    bool screenshot(const std::string&, const live::Screen&) override { return false; }
    std::vector<double> latencies_ms_;
    int draws_ = 0;

  private:
    double press_every_;
    double next_press_ = 0;
    double pressed_at_ = 0;
    int presses_ = 0;
    live::Screen last_{};
    std::string art_;
};

// Forwards to the real sound and notes its latency after each slice that made sound.
class WatchedSound : public live::Sound {
  public:
    explicit WatchedSound(std::unique_ptr<live::Sound> s) : sound_(std::move(s)) {}
    void play(const std::vector<tobz::sim::SpeakerEdge>& edges, std::uint64_t until) override {
        sound_->play(edges, until);
        if (!edges.empty()) latencies_ms_.push_back(sound_->latency_ms());
    }
    void drain() override {}
    std::vector<double> latencies_ms_;

  private:
    std::unique_ptr<live::Sound> sound_;
};

struct Outcome {
    double wall = 0, cpu = 0, target = 0;
    int draws = 0;
    std::vector<double> key_ms, sound_ms;
};

Outcome run(const tobz::sim::HexImage& image, double seconds, double press_every, bool with_sound) {
    constexpr std::uint64_t clock = 4'000'000;
    tobz::sim::Machine machine({.port_trace = tobz::sim::PortTrace::off});
    machine.load(image);
    live::LiveCore core(machine, static_cast<std::uint64_t>(seconds * clock));
    BenchFace face(press_every);
    std::unique_ptr<WatchedSound> sound;
    if (with_sound) {
        const auto faces = live::this_build_faces();
        if (faces.open_sound) {
            auto s = faces.open_sound({clock, 44100, 40}, std::cerr);
            if (s) sound = std::make_unique<WatchedSound>(std::move(s));
        }
    }
    live::LoopSetup setup(core, face, image, live::Pacer(clock, 1.0));
    setup.sound = sound.get();
    setup.hold_tstates = clock / 10;
    const double w0 = wall_s(), c0 = cpu_s();
    live::run_loop(setup);
    Outcome o;
    o.wall = wall_s() - w0;
    o.cpu = cpu_s() - c0;
    o.target = static_cast<double>(core.elapsed()) / clock;
    o.draws = face.draws_;
    o.key_ms = face.latencies_ms_;
    if (sound) o.sound_ms = sound->latencies_ms_;
    return o;
}

std::string stats(std::vector<double> v) {
    if (v.empty()) return "none";
    std::sort(v.begin(), v.end());
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.1f ms median, %.1f-%.1f (%zu)", v[v.size() / 2], v.front(),
                  v.back(), v.size());
    return buf;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string programs = argc > 1 ? argv[1] : "bench/programs";
    setenv("SDL_AUDIODRIVER", getenv("SDL_AUDIODRIVER") ? getenv("SDL_AUDIODRIVER") : "dummy", 1);
    std::printf("## Live mode (10 s of target time at 4 MHz, speed 1)\n\n");
    std::printf(
        "| program | target s | wall s | wall/target | CPU s | CPU of one core | redraws |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const char* name : {"loop", "draw"}) {
        const auto image = image_of(read_file(programs + "/" + name + ".bas"));
        const Outcome o = run(image, 10.0, 0, false);
        std::printf("| %s | %.3f | %.3f | %.4f | %.3f | %.1f%% | %d |\n", name, o.target, o.wall,
                    o.wall / o.target, o.cpu, 100 * o.cpu / o.wall, o.draws);
    }
    const auto keys = image_of("10 #L K=INKEY$: IF K=0 GOTO #L\n20 CURSOR 0: CHR$ K: GOTO #L\n");
    const Outcome k = run(keys, 8.0, 0.3, false);
    const auto tune = image_of(read_file(programs + "/../../examples/tune.bas"));
    const Outcome t = run(tune, 6.0, 0, true);
    std::printf("\n| latency | measured |\n|---|---|\n");
    std::printf("| key to display (INKEY$ loop, a key every 300 ms) | %s |\n",
                stats(k.key_ms).c_str());
    std::printf("| speaker to sound (queued + device buffer, tune.bas, %s) | %s |\n",
                getenv("SDL_AUDIODRIVER"), stats(t.sound_ms).c_str());
    return 0;
}
