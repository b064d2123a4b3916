// SPDX-License-Identifier: GPL-2.0-or-later
// The debugger's core on small programs: where each breakpoint, step and watch stops and what the
// variables hold there, the GOSUB stack, stepping back to where stepping forward was, and the
// stack fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/debug/values.h"
#include "tests/debug/debug_support.h"

namespace tobz::test {
namespace {

using sim::debug::Session;
using sim::debug::Stop;
using sim::debug::StopKind;

// Lines are the file's lines; the BASIC line numbers differ on purpose.
constexpr const char* calls =
    "10 A=1\n"
    "20 GOSUB #S\n"
    "30 A=A+10\n"
    "40 END\n"
    "50 #S A=A+1\n"
    "60 B=A*2: RETURN\n";

constexpr const char* loop =
    "10 #A I=I+1\n"
    "20 IF I<10 GOTO #A\n"
    "30 END\n";

constexpr const char* nested =
    "10 GOSUB #A: A=7\n"
    "20 END\n"
    "30 #A GOSUB #B\n"
    "40 RETURN\n"
    "50 #B A=1\n"
    "60 RETURN\n";

// The commands a row can give, so that a whole session can be written as data; perform() turns
// each into its Session call.
enum class Op { cont, step, next, finish, back, reverse, stepi };

struct Expect {
    Op op;
    StopKind kind;
    int line;               // the file line of the stop; 0: none
    // Left out where only the kind and line matter; the empty default skips the check.
    std::string reading{};  // a form that holds there, such as "A=2"
};

struct Case {
    const char* name;
    const char* source;
    std::vector<std::string> breaks;   // "5", "2 if I=5", "#S"
    std::vector<std::string> watches;  // "B"
    // Carried out one after another in a single session, so each entry starts where the one before
    // it stopped.
    std::vector<Expect> stops;         // after the stop on the first line
};

Stop perform(Session& s, Op op) {
    switch (op) {
        case Op::cont:
            return s.cont();
        case Op::step:
            return s.step();
        case Op::next:
            return s.next();
        case Op::finish:
            return s.finish();
        case Op::back:
            return s.back();
        case Op::reverse:
            return s.reverse_continue();
        case Op::stepi:
            return s.stepi();
    }
    // Not reached for the seven values above; it gives the function a result on every path.
    return s.cont();
}

// Splits "2 if I=5" at " if " into the place "2" and the condition "I=5". Without " if " the whole
// text is the place and the condition is empty. A place that starts with # is a label and keeps
// its #; anything else must be a number, or std::stoi throws.
void add_break(Session& s, const std::string& text) {
    sim::debug::Breakpoint b;
    std::string error;
    const auto blank = text.find(" if ");
    const std::string where = text.substr(0, blank);
    const std::string condition = blank == std::string::npos ? "" : text.substr(blank + 4);
    const bool ok = where[0] == '#' ? s.break_at_label(where, condition, b, error)
                                    : s.break_at_line(std::stoi(where), condition, b, error);
    // ASSERT_TRUE leaves only this function, not the test that called it, which then goes on
    // without the breakpoint.
    ASSERT_TRUE(ok) << error;
}

const Case cases[] = {
    {"StepGoesIntoTheSubroutine",
     calls,
     {},
     {},
     {{Op::step, StopKind::step, 2},
      {Op::step, StopKind::step, 5, "A=1"},
      {Op::step, StopKind::step, 6, "A=2"},
      {Op::step, StopKind::step, 3, "B=4"},
      {Op::step, StopKind::step, 4, "A=12"},
      {Op::step, StopKind::ended, 0}}},
    {"NextGoesOverIt",
     calls,
     {},
     {},
     {{Op::next, StopKind::step, 2},
      {Op::next, StopKind::step, 3, "B=4"},
      {Op::next, StopKind::step, 4}}},
    {"FinishRunsToTheReturn",
     calls,
     {"5"},
     {},
     {{Op::cont, StopKind::breakpoint, 5, "A=1"}, {Op::finish, StopKind::step, 3, "B=4"}}},
    {"BreakOnALabel", calls, {"#S"}, {}, {{Op::cont, StopKind::breakpoint, 5}}},
    {"ConditionalBreakpoint",
     loop,
     {"2 if I=5"},
     {},
     {{Op::cont, StopKind::breakpoint, 2, "I=5"}, {Op::cont, StopKind::ended, 0, "I=10"}}},
    {"WatchStopsAfterTheChange",
     calls,
     {},
     {"B"},
     {{Op::cont, StopKind::watch, 3, "B=4"}, {Op::cont, StopKind::ended, 0}}},
    {"NextInsideANestedCall",
     nested,
     {"5"},
     {},
     {{Op::cont, StopKind::breakpoint, 5},
      {Op::next, StopKind::step, 6, "A=1"},
      {Op::next, StopKind::step, 4},
      {Op::finish, StopKind::step, 1, "A=1"},
      {Op::next, StopKind::step, 2, "A=7"}}},
    {"BackUndoesASubroutine",
     calls,
     {"3"},
     {},
     {{Op::cont, StopKind::breakpoint, 3, "B=4"},
      {Op::back, StopKind::step, 6, "B=0"},
      {Op::back, StopKind::step, 5, "A=1"},
      {Op::step, StopKind::step, 6, "A=2"}}},
    {"ReverseContinueFindsTheLastHit",
     loop,
     {"2"},
     {},
     {{Op::cont, StopKind::breakpoint, 2, "I=1"},
      {Op::cont, StopKind::breakpoint, 2, "I=2"},
      {Op::cont, StopKind::breakpoint, 2, "I=3"},
      {Op::reverse, StopKind::breakpoint, 2, "I=2"},
      {Op::reverse, StopKind::breakpoint, 2, "I=1"},
      {Op::reverse, StopKind::start, 0},
      {Op::cont, StopKind::breakpoint, 2, "I=1"}}},
    {"BackFromTheEnd",
     loop,
     {},
     {},
     {{Op::cont, StopKind::ended, 0, "I=10"}, {Op::back, StopKind::step, 3, "I=10"}}},
};

class Stops : public testing::TestWithParam<Case> {};

// Breakpoints and watches are set before the start, so they hold from the first instruction. Then
// each command is carried out and its stop compared by kind, line and variable value.
TEST_P(Stops, AtTheExpectedLinesWithTheExpectedValues) {
    const Case& c = GetParam();
    auto s = debug_session(c.source);
    // debug_session gives null when the source does not compile or its listing cannot be parsed.
    ASSERT_TRUE(s);
    for (const auto& b : c.breaks) add_break(*s, b);
    for (const auto& w : c.watches) {
        sim::debug::Watch added;
        std::string error;
        ASSERT_TRUE(s->add_watch(w, added, error)) << error;
    }
    Stop first = s->start(true);
    ASSERT_EQ(first.kind, StopKind::entry);
    ASSERT_EQ(s->current_line()->number, 1);
    int n = 0;
    for (const Expect& e : c.stops) {
        SCOPED_TRACE("stop " + std::to_string(++n));
        const Stop stop = perform(*s, e.op);
        EXPECT_EQ(stop.kind, e.kind) << stop.detail;
        if (e.line) {
            ASSERT_TRUE(s->current_line());
            EXPECT_EQ(s->current_line()->number, e.line);
        }
        if (e.reading.empty()) continue;
        sim::state::Assertion cond;
        std::string error;
        // The reading is parsed by the debugger's own condition parser, the form breakpoints use,
        // and then tested on the machine as it stands. On failure show() prints the value found.
        ASSERT_TRUE(sim::debug::parse_condition(e.reading, cond, error)) << error;
        EXPECT_TRUE(sim::debug::holds(cond, s->machine()))
            << e.reading << " but " << sim::debug::show(cond.reading, s->machine());
    }
}

// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits, which googletest requires.
INSTANTIATE_TEST_SUITE_P(Programs, Stops, testing::ValuesIn(cases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Breakpoints, MoveToTheNextLineWithCodeElseStayUnverified) {
    auto s = debug_session("10 REM nothing here\n20 A=1\n30 REM\n");
    ASSERT_TRUE(s);
    sim::debug::Breakpoint b;
    std::string error;
    ASSERT_TRUE(s->break_at_line(1, "", b, error));
    EXPECT_EQ(b.line, 2);
    ASSERT_TRUE(s->break_at_line(3, "", b, error));
    EXPECT_FALSE(b.verified());
    EXPECT_FALSE(s->break_at_line(2, "A=", b, error));
    EXPECT_FALSE(s->break_at_label("#Q", "", b, error));
    EXPECT_EQ(error, "the program has no label #Q");
}

TEST(GosubStack, NamesTheCallingLinesInnermostFirst) {
    auto s = debug_session(nested);
    ASSERT_TRUE(s);
    sim::debug::Breakpoint b;
    std::string error;
    ASSERT_TRUE(s->break_at_line(5, "", b, error));
    s->start(false);
    ASSERT_EQ(s->last_stop().kind, StopKind::breakpoint);
    const auto frames = s->frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(s->map().line_at(frames[0].call)->number, 3);
    EXPECT_EQ(s->map().line_at(frames[1].call)->number, 1);
    EXPECT_EQ(s->map().line_at(frames[0].target)->number, 5);
}

// A loop long enough to cross several snapshots; every step forward is retraced by back.
TEST(SteppingBack, LandsWhereSteppingForwardWas) {
    auto s = debug_session(
        "10 #A I=I+1: PRINT I: WAIT 10\n"
        "20 IF I<3 GOSUB #S\n"
        "30 IF I<25 GOTO #A\n"
        "40 END\n"
        "50 #S J=J+I: RETURN\n");
    ASSERT_TRUE(s);
    s->start(true);
    struct Moment {
        std::uint64_t t;
        std::uint16_t pc;
        std::string vars;
    };
    const auto now = [&] {
        const sim::state::Reading i{sim::state::Subject::variable, 'I'};
        const sim::state::Reading j{sim::state::Subject::variable, 'J'};
        return Moment{s->machine().tstates(), s->machine().get(sim::Reg::PC),
                      sim::debug::show(i, s->machine()) + " " + sim::debug::show(j, s->machine()) +
                          " " + s->machine().screen_art()};
    };
    // The first entry is the moment of the start. The step that ends the program is not recorded,
    // so the first back() from there must land on the last entry.
    std::vector<Moment> forward{now()};
    while (s->step().kind == StopKind::step) forward.push_back(now());
    // Without these two checks a shorter program could pass although back() never had to cross a
    // snapshot.
    ASSERT_GT(forward.back().t, 3 * sim::debug::first_snapshot_interval);
    ASSERT_GT(s->snapshot_count(), 3u);
    // Runs from the last moment down to index 1: with four moments k is 3, 2, 1. The moment of the
    // start is not compared. ASSERT stops at the first difference, since all later ones would
    // follow from it.
    for (std::size_t k = forward.size(); k-- > 1;) {
        ASSERT_EQ(s->back().kind, StopKind::step) << k;
        const Moment m = now();
        ASSERT_EQ(m.t, forward[k].t) << k;
        ASSERT_EQ(m.pc, forward[k].pc);
        ASSERT_EQ(m.vars, forward[k].vars);
    }
}

TEST(Changes, ASetValueIsKeptWhenSteppingBackOverIt) {
    auto s = debug_session(loop);
    ASSERT_TRUE(s);
    s->start(true);
    s->step();
    std::string error;
    ASSERT_TRUE(s->set("I=7", error)) << error;
    s->step();
    s->step();  // line 2 with I=8
    EXPECT_EQ(s->machine().read(target::var_a + ('I' - 'A')), 8);
    s->back();
    s->back();
    // Two steps back return to the moment of the change, and the value set by hand must be there,
    // not the one the program had computed.
    EXPECT_EQ(s->machine().read(target::var_a + ('I' - 'A')), 7);
    EXPECT_FALSE(s->set("mem 0xC000=1", error));
    const auto changes = s->take_changes();
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes[0], "I: 0 -> 7");
}

TEST(Keys, APressWhileTheProgramWaitsLetsItGoOn) {
    auto s = debug_session("10 B=INPUT\n20 A=1\n");
    ASSERT_TRUE(s);
    s->start(false);
    // INPUT finds no key, and the session stops to say so instead of running on.
    ASSERT_EQ(s->last_stop().kind, StopKind::key_wait);
    s->press_key(*sim::key_for_character('7'));
    EXPECT_EQ(s->cont().kind, StopKind::ended);
    // A=1 stands behind the INPUT, so this shows that the program went past it.
    EXPECT_EQ(s->machine().read(target::var_a), 1);
    s->back();
    s->back();  // before the press: replayed with it, the program goes on again
    // No key is pressed this time: the session must supply the earlier press itself, or it would
    // stop in key_wait again.
    EXPECT_EQ(s->cont().kind, StopKind::ended);
}

}  // namespace
}  // namespace tobz::test
