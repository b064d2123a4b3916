// SPDX-License-Identifier: GPL-2.0-or-later
// The live core played by a table: example programs run in slices, keys pressed and released
// between them, the waits for a key answered. Each play must end exactly as a batch run of the
// same program with the equivalent key script does: the same display, T-states and stop.
#include "sim/live/live_core.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/compile_driver.h"
#include "sim/keys.h"
#include "target/memory_map.h"

namespace tobz::sim::live {
namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::uint8_t> example_image(const std::string& name) {
    const auto source = read_file(std::string(TOBZ_SOURCE_DIR) + "/examples/" + name + ".bas");
    CompileOutcome c = compile_text(source);
    EXPECT_EQ(c.status, 0) << c.err;
    return c.image;
}

// One thing the player does: at the first slice boundary at or after `at` (or, when the program
// waits for a key, at `at` itself), press or release a key, or press break.
enum class Act { press, release, tap, brk };
struct Event {
    std::uint64_t at;
    Act act;
    char key;       // a character of the key table
    int code = -1;  // or else this key code
};

struct Play {
    const char* name;
    const char* example;
    std::uint64_t slice;
    std::uint64_t limit;
    std::vector<Event> events;
    StopReason reason;
    std::uint64_t tstates;  // of the whole run
    const char* screen;     // tests/examples/<screen>.screen, or "" for: as the batch run
    int waits;              // how often the program was found waiting for a key
};

constexpr std::uint64_t tap_hold = 400'000;

// Plays the events through a LiveCore, writing down the key script they amount to.
struct Player {
    Machine machine;
    LiveCore core;
    std::string script;
    int waits = 0;
    Player(const std::vector<std::uint8_t>& image, std::uint64_t limit)
        : machine(MachineConfig{.port_trace = PortTrace::off}), core(load(machine, image), limit) {}
    static Machine& load(Machine& m, const std::vector<std::uint8_t>& image) {
        m.load(target::load_address, image);
        return m;
    }
    void apply(const Event& e, std::uint64_t at) {
        const std::uint8_t code = e.code >= 0
                                      ? static_cast<std::uint8_t>(e.code)
                                      : *key_for_character(static_cast<std::uint8_t>(e.key));
        const std::uint64_t t = std::max(at, core.now());
        switch (e.act) {
            case Act::press:
                core.press(code, at);
                script += "key " + std::to_string(code) + " " + std::to_string(t) + " on\n";
                break;
            case Act::release:
                core.release(code, at);
                script = close_hold(script, code, t);
                break;
            case Act::tap:
                core.press(code, at, tap_hold);
                script += "key " + std::to_string(code) + " " + std::to_string(t) + " +" +
                          std::to_string(tap_hold) + "\n";
                break;
            case Act::brk:
                core.press_break(at);
                script += "break " + std::to_string(t) + "\n";
                break;
        }
    }
    // The last open hold of code ends at t: "on" becomes the end.
    static std::string close_hold(std::string s, std::uint8_t code, std::uint64_t t) {
        const std::string head = "key " + std::to_string(code) + " ";
        const std::size_t at = s.rfind(head);
        const std::size_t on = s.find(" on\n", at);
        return s.replace(on, 3, " " + std::to_string(t));
    }
    void play(const Play& p) {
        std::size_t next = 0;
        while (core.state() != LiveState::ended) {
            if (core.state() == LiveState::waiting_for_key) {
                ++waits;
                ASSERT_LT(next, p.events.size()) << "waits for a key the table never presses";
                apply(p.events[next], p.events[next].at);
                ++next;
            }
            while (next < p.events.size() && p.events[next].at <= core.now())
                apply(p.events[next++], core.now());
            core.run_until(core.now() + p.slice);
        }
    }
};

class LivePlay : public testing::TestWithParam<Play> {};

TEST_P(LivePlay, EndsAsTheBatchRunWithTheEquivalentKeyScript) {
    const Play& p = GetParam();
    const auto image = example_image(p.example);
    Player live(image, p.limit);
    live.play(p);
    EXPECT_EQ(live.core.result().reason, p.reason) << live.machine.screen_art();
    EXPECT_EQ(live.core.result().tstates, p.tstates);
    EXPECT_EQ(live.waits, p.waits);
    if (*p.screen) {
        EXPECT_EQ(live.machine.screen_art(), read_file(std::string(TOBZ_SOURCE_DIR) +
                                                       "/tests/examples/" + p.screen + ".screen"));
    }

    Machine batch(MachineConfig{.port_trace = PortTrace::off});
    batch.load(target::load_address, image);
    fileio::InputError error;
    ASSERT_TRUE(batch.keys().parse(live.script, error)) << error.message << "\n" << live.script;
    const RunResult r = batch.run_program(p.limit);
    EXPECT_EQ(r.reason, live.core.result().reason);
    EXPECT_EQ(r.tstates, live.core.result().tstates);
    EXPECT_EQ(r.pc, live.core.result().pc);
    EXPECT_EQ(batch.screen_art(), live.machine.screen_art()) << live.script;
}

// catch.keys as a player does it: held from one slice boundary to another.
std::vector<Event> catch_holds() {
    const std::uint64_t rows[][2] = {{1862112, 2402260}, {2762349, 3362494}, {3682567, 4242716},
                                     {4582813, 4702826}, {5303015, 5323015}, {6023231, 6623367},
                                     {6943477, 7543625}, {7863680, 8003716}, {8623876, 9224080},
                                     {9544171, 9784224}};
    const char keys[] = "DAADDDAADA";
    std::vector<Event> events;
    for (int i = 0; i < 10; ++i) {
        events.push_back({rows[i][0], Act::press, keys[i]});
        events.push_back({rows[i][1], Act::release, keys[i]});
    }
    return events;
}

std::vector<Event> taps(const char* keys, std::uint64_t first, std::uint64_t step) {
    std::vector<Event> events;
    for (int i = 0; keys[i]; ++i) events.push_back({first + i * step, Act::tap, keys[i]});
    return events;
}

const Play plays[] = {
    // Slices of 5 ms at 4 MHz: every hold lands within 20000 T-states of its script time.
    {"catch_by_holds", "catch", 20'000, forever, catch_holds(), StopReason::returned, 13'953'557,
     "catch", 0},
    // An odd slice that divides nothing, and a limit inside a slice.
    {"catch_to_a_limit", "catch", 33'333, 5'000'000, catch_holds(), StopReason::tstate_limit,
     5'000'004, "", 0},
    // INPUT: each digit answers a wait; the moments are the script's.
    {"guess_answers_each_wait", "guess", 80'000, forever, taps("5075889497", 1'000'000, 1'000'000),
     StopReason::returned, 13'623'529, "guess", 10},
    {"name_types_and_enters",
     "name",
     80'000,
     forever,
     {{1'000'000, Act::tap, 'T'},
      {2'000'000, Act::tap, 'O'},
      {3'000'000, Act::tap, 'B'},
      {4'000'000, Act::tap, 'Z'},
      {5'000'000, Act::press, ' ', 0x22},  // the key INPUT reads as 13
      {5'400'000, Act::release, ' ', 0x22}},
     StopReason::returned,
     5'041'100,
     "name",
     5},
    // A key typed before the wait still counts, as in a script.
    {"guess_typed_ahead", "guess", 1'000'000, forever, taps("5075889497", 0, 1),
     StopReason::returned, 4'006'143, "", 1},
    // Break during catch's WAIT ends the run.
    {"catch_break",
     "catch",
     50'000,
     forever,
     {{3'000'000, Act::brk, ' '}},
     StopReason::returned,
     3'222'158,
     "",
     0},
};

std::string play_name(const testing::TestParamInfo<Play>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Table, LivePlay, testing::ValuesIn(plays), play_name);

// The speaker's edges, drained slice by slice, are the batch run's edges.
TEST(LiveSound, DrainedEdgesAreTheBatchEdges) {
    const auto image = example_image("tune");
    Player live(image, forever);
    std::vector<SpeakerEdge> drained;
    while (live.core.run_until(live.core.now() + 40'000) == LiveState::running) {
        auto edges = live.core.take_speaker_edges();
        drained.insert(drained.end(), edges.begin(), edges.end());
    }
    auto rest = live.core.take_speaker_edges();
    drained.insert(drained.end(), rest.begin(), rest.end());
    Machine batch;
    batch.load(target::load_address, image);
    batch.run_program();
    ASSERT_EQ(drained.size(), batch.speaker_edges().size());
    ASSERT_GT(drained.size(), 1000u);
    for (std::size_t i = 0; i < drained.size(); ++i) {
        EXPECT_EQ(drained[i].tstate, batch.speaker_edges()[i].tstate) << i;
        EXPECT_EQ(drained[i].high, batch.speaker_edges()[i].high) << i;
    }
    EXPECT_TRUE(live.machine.speaker_edges().empty());
}

// A long session of taps keeps only the holds that may still matter.
TEST(LiveKeys, EndedHoldsAreForgotten) {
    const auto image = example_image("catch");
    Player live(image, 40'000'000);
    for (int i = 0; live.core.run_until(live.core.now() + 80'000) == LiveState::running; ++i)
        if (i % 5 == 0) live.core.press(*key_for_character('D'), live.core.now(), 100'000);
    EXPECT_LT(live.machine.keys().held_count(), 10u);
}

// Waiting costs nothing: asking again without a press leaves the clock where it was.
TEST(LiveKeys, AWaitIsAStateNotASpin) {
    const auto image = example_image("name");
    Player live(image, forever);
    while (live.core.run_until(live.core.now() + 80'000) == LiveState::running) {
    }
    ASSERT_EQ(live.core.state(), LiveState::waiting_for_key);
    const std::uint64_t at = live.core.now();
    EXPECT_EQ(live.core.run_until(at + 1'000'000), LiveState::waiting_for_key);
    EXPECT_EQ(live.core.now(), at);
    live.core.press(*key_for_character('T'), at + 4'000'000, tap_hold);
    EXPECT_EQ(live.core.run_until(at + 4'000'000 + 10), LiveState::running);
    EXPECT_GE(live.core.now(), at + 4'000'000);
}

TEST(Pacer, MapsWallTimeToTargetTimeAndBack) {
    Pacer p(4'000'000, 1.0);
    p.rebase(1'000'000'000, 500);
    EXPECT_EQ(p.target_at(1'000'000'000), 500u);
    EXPECT_EQ(p.target_at(1'010'000'000), 500u + 40'000);  // 10 ms
    EXPECT_EQ(p.wall_for(500 + 40'000), 1'010'000'000);
    Pacer fast(4'000'000, 2.5);
    fast.rebase(0, 0);
    EXPECT_EQ(fast.target_at(1'000'000'000), 10'000'000u);
    Pacer max(4'000'000, 0);
    EXPECT_FALSE(max.paced());
}

}  // namespace
}  // namespace tobz::sim::live
