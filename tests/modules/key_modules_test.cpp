// SPDX-License-Identifier: GPL-2.0-or-later
// Key modules: inkey, input, int, stop, pause. The simulator's key script stands for the person
// at the keyboard; results are read from the variables the programs store them in.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "target/memory_map.h"
#include "tests/support/program_run.h"

namespace tobz::test {
namespace {

using sim::forever;

// The lambda copies the code because it is called after this function has returned. The key goes
// down at T-state 0 and stays down for the whole run.
RunOptions holding(std::uint8_t code) {
    RunOptions options;
    options.before_run = [code](sim::Machine& m) { m.keys().hold_key(code, 0, forever); };
    return options;
}

// 'a' (0x61) becomes 0x41, while '_' (0x5F) is just below the limit and stays. The subtraction is
// done once, so 0xE0 gives 0xC0 and not a lower value.
std::uint8_t upper_shifted(std::uint8_t c) {
    return c >= 0x60 ? static_cast<std::uint8_t>(c - 0x20) : c;
}

struct KeyCase {
    std::uint8_t code;
    std::optional<std::uint8_t> value;  // nullopt: the ROM's character code, shifted as translated
};

// Codes from 0x80 up are rotated left by one bit, with the top bit coming back in at the bottom:
// 0xD0 (11010000) gives 0xA1 (10100001). Among the lower codes some have a value of their own,
// such as 0x52 giving 1, and the rest become their shifted character.
TEST(KeyModules, InkeyGivesTheTableValueRotatedCodeOrCharacter) {
    const KeyCase cases[] = {
        {0x52, 1},    {0x50, 2},    {0x1F, 4},    {0x20, 5},    {0x28, 13},
        {0x22, 14},   {0x21, 15},   {0x1D, 16},   {0x1C, 18},   {0x80, 0x01},
        {0xD0, 0xA1}, {0xA8, 0x51}, {0xB3, 0x67}, {0xBC, 0x79}, {0xFF, 0xFF},
        {0x01, {}},   {0x19, {}},   {0x33, {}},   {0x41, {}},   {0x4A, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        const ProgramRun r = run_basic("A=INKEY$", holding(c.code));
        ASSERT_TRUE(r.returned()) << r.describe();
        const std::uint8_t want = c.value ? *c.value : upper_shifted(sim::key_character(c.code));
        EXPECT_EQ(variable(r.machine(), 'A'), want);
    }
}

// The two tables differ and must not be merged: 0x21 gives 14 here but 15 from INKEY$, and 0x1C is
// a character here but 18 there. Codes from 0x80 up are not rotated, so 0xA8 gives 6.
TEST(KeyModules, InputGivesItsOwnTableValuesOrCharacter) {
    const KeyCase cases[] = {
        {0x01, 9},  {0x19, 8},  {0x1F, 4},  {0x20, 5},  {0x21, 14}, {0x22, 13},
        {0x28, 12}, {0x33, 10}, {0x50, 2},  {0xA8, 6},  {0xB3, 11}, {0xBC, 20},
        {0xD0, 3},  {0x1C, {}}, {0x1D, {}}, {0x51, {}}, {0x41, {}}, {0x4A, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        RunOptions options;
        // A press of 1,000 T-states is enough for INPUT. The code is copied into the lambda, so
        // the hook does not depend on the loop variable.
        options.before_run = [code = c.code](sim::Machine& m) { m.keys().hold_key(code, 0, 1000); };
        const ProgramRun r = run_basic("A=INPUT", options);
        ASSERT_TRUE(r.returned()) << r.describe();
        const std::uint8_t want = c.value ? *c.value : upper_shifted(sim::key_character(c.code));
        EXPECT_EQ(variable(r.machine(), 'A'), want);
    }
}

// The limits are tested from both sides: 0x5F stays, and 0x7F and 0x80 both move down by 0x20.
TEST(KeyModules, CharactersFromSixtyHexUpMoveDownByTwenty) {
    // Key codes outside the simulator's character rows give themselves as character.
    struct {
        std::uint8_t code;
        std::uint8_t want;
        bool inkey_too;  // codes from 0x80 are rotated by INKEY$ before any look-up
    } const cases[] = {
        {*sim::key_for_character('a'), 0x41, true},
        {*sim::key_for_character('z'), 0x5A, true},
        {*sim::key_for_character('_'), 0x5F, true},
        {*sim::key_for_character('0'), 0x30, true},
        {*sim::key_for_character('A'), 0x41, true},
        {0x7F, 0x5F, true},
        {0x80, 0x60, false},
        {0xE0, 0xC0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        RunOptions press;
        press.before_run = [code = c.code](sim::Machine& m) { m.keys().hold_key(code, 0, 1000); };
        const ProgramRun input = run_basic("A=INPUT", press);
        ASSERT_TRUE(input.returned()) << input.describe();
        EXPECT_EQ(variable(input.machine(), 'A'), c.want);
        // INKEY$ would turn 0x80 into 0x01, so the character expected here does not apply to it.
        if (!c.inkey_too) continue;
        // INKEY$ does not wait for a key, so the key is held for the whole run instead of the
        // short press used for INPUT.
        const ProgramRun inkey = run_basic("A=INKEY$", holding(c.code));
        ASSERT_TRUE(inkey.returned()) << inkey.describe();
        EXPECT_EQ(variable(inkey.machine(), 'A'), c.want);
    }
}

// Each script line names a key, its start and its length in T-states. The presses do not overlap,
// and INPUT must deliver each once and in order: 'h' and 'i' shifted to capitals, then 4 from the
// table for 0x1F.
TEST(KeyModules, InputTakesPressesOfATextKeyScriptInOrder) {
    RunOptions options;
    options.key_script = "char 'h' 0 +1000\nchar 'i' 5000 +1000\nkey 0x1F 9000 +1000\n";
    const ProgramRun r = run_basic("A=INPUT: B=INPUT: C=INPUT", options);
    ASSERT_TRUE(r.returned()) << r.describe();
    EXPECT_EQ(variable(r.machine(), 'A'), 'H');
    EXPECT_EQ(variable(r.machine(), 'B'), 'I');
    EXPECT_EQ(variable(r.machine(), 'C'), 4);

    // A script that cannot be understood must be reported as a setup error and not pass for a run
    // without keys.
    options.key_script = "hold everything\n";
    const ProgramRun bad = run_basic("A=INPUT", options);
    EXPECT_FALSE(bad.returned());
    EXPECT_FALSE(bad.setup_error.empty());
}

// A marks how far the program came: 7 means that the key module ended it, 9 that execution went on
// to the last statement.
TEST(KeyModules, EachModuleEndsTheProgramOnItsOwnCode) {
    // 0x51 ends INKEY$, 0x52 ends INPUT; the other code is an ordinary key.
    const ProgramRun inkey_end = run_basic("A=7: B=INKEY$: A=9", holding(0x51));
    ASSERT_TRUE(inkey_end.returned()) << inkey_end.describe();
    EXPECT_EQ(variable(inkey_end.machine(), 'A'), 7);

    const ProgramRun inkey_on = run_basic("A=7: B=INKEY$: A=9", holding(0x52));
    ASSERT_TRUE(inkey_on.returned()) << inkey_on.describe();
    EXPECT_EQ(variable(inkey_on.machine(), 'A'), 9);

    const ProgramRun input_end = run_basic("A=7: B=INPUT: A=9", holding(0x52));
    ASSERT_TRUE(input_end.returned()) << input_end.describe();
    EXPECT_EQ(variable(input_end.machine(), 'A'), 7);

    // An END from inside a subroutine, several return addresses deep, still returns cleanly.
    const ProgramRun deep =
        run_basic("GOSUB #S\nEND\n#S GOSUB #T\n#T A=INKEY$: A=9", holding(0x51));
    ASSERT_TRUE(deep.returned()) << deep.describe();
    // A is still 0, so the end came before the result was stored and before A=9.
    EXPECT_EQ(variable(deep.machine(), 'A'), 0);
}

// With no key code to report, INKEY$ still makes one matrix check: it writes 0x08 to port 0x11,
// then looks at port 0x13. Bit 0 there gives 16; otherwise the result is 0.
TEST(KeyModules, InkeyWithNoKeyLooksAtPort13UnderLine08) {
    const ProgramRun none = run_basic("A=INKEY$");
    ASSERT_TRUE(none.returned()) << none.describe();
    EXPECT_EQ(variable(none.machine(), 'A'), 0);
    EXPECT_EQ(port_writes(none.machine(), 0x11), (std::vector<std::uint8_t>{0x08}));

    RunOptions options;
    options.before_run = [](sim::Machine& m) {
        m.keys().hold_matrix(0x13, 0x08, 0x01, 0, forever);
    };
    const ProgramRun pressed = run_basic("A=INKEY$", options);
    ASSERT_TRUE(pressed.returned()) << pressed.describe();
    EXPECT_EQ(variable(pressed.machine(), 'A'), 16);
}

// Bits held down on one port while one line is selected, and the byte INT must build from them.
struct MatrixCase {
    std::uint8_t port, line, bits;
    std::uint8_t result;
};

TEST(KeyModules, IntTakesEightMatrixBitsFirstOneHighest) {
    const MatrixCase cases[] = {
        {0x10, 0x40, 0x00, 0x00}, {0x13, 0x08, 0x01, 0x01}, {0x10, 0x40, 0x20, 0x80},
        {0x10, 0x10, 0x08, 0x40}, {0x10, 0x10, 0x80, 0x20}, {0x10, 0x08, 0x10, 0x10},
        {0x10, 0x40, 0x08, 0x08}, {0x10, 0x20, 0x10, 0x04}, {0x10, 0x80, 0x10, 0x02},
        {0x10, 0x40, 0xD7, 0x00}, {0x10, 0x10, 0x77, 0x00}, {0x10, 0x08, 0xEF, 0x00},
        {0x10, 0x20, 0xEF, 0x00}, {0x10, 0x80, 0xEF, 0x00}, {0x13, 0x08, 0xFE, 0x00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "port " << int{c.port} << " line " << int{c.line}
                                          << " bits " << int{c.bits});
        RunOptions options;
        options.before_run = [c](sim::Machine& m) {
            m.keys().hold_matrix(c.port, c.line, c.bits, 0, forever);
        };
        const ProgramRun r = run_basic("A=INT", options);
        ASSERT_TRUE(r.returned()) << r.describe();
        EXPECT_EQ(variable(r.machine(), 'A'), c.result);
        EXPECT_EQ(port_writes(r.machine(), 0x11),
                  (std::vector<std::uint8_t>{0x40, 0x10, 0x08, 0x20, 0x80}));
    }
}

TEST(KeyModules, IntGivesEachLineShortDelayToSettleBeforeReadingIt) {
    const ProgramRun r = run_basic("A=INT");
    ASSERT_TRUE(r.returned()) << r.describe();
    // Holds the time of the latest select. The trace is taken in order, so each read is measured
    // against the select before it.
    std::uint64_t selected_at = 0;
    int rows_read = 0;
    for (const auto& event : r.machine().port_trace()) {
        if (event.write && event.port == 0x11) selected_at = event.tstate;
        if (!event.write && event.port == 0x10) {
            ++rows_read;
            // call short_delay: 17 + 142 T-states between the select and the read
            EXPECT_GE(event.tstate - selected_at, 159u);
        }
    }
    // Without this count the test would also pass if the trace held no read of port 0x10 at all.
    EXPECT_EQ(rows_read, 5);
}

// The single-bit cases cannot show whether one row's result overwrites another's; here all eight
// bits have to survive together.
TEST(KeyModules, IntWithEveryBitSetGivesFF) {
    RunOptions options;
    options.before_run = [](sim::Machine& m) {
        for (const std::uint8_t line : std::array<std::uint8_t, 5>{0x40, 0x10, 0x08, 0x20, 0x80})
            m.keys().hold_matrix(0x10, line, 0xFF, 0, forever);
        m.keys().hold_matrix(0x13, 0x08, 0xFF, 0, forever);
    };
    const ProgramRun r = run_basic("A=INT", options);
    ASSERT_TRUE(r.returned()) << r.describe();
    EXPECT_EQ(variable(r.machine(), 'A'), 0xFF);
}

// Break is set from the start. A stays 7, and the empty port lists show that the check comes
// before the first select, not between two rows.
TEST(KeyModules, IntOnBreakEndsBeforeReadingAnyLine) {
    RunOptions options;
    options.before_run = [](sim::Machine& m) { m.keys().set_break(0); };
    const ProgramRun r = run_basic("A=7: B=INT: A=9", options);
    ASSERT_TRUE(r.returned()) << r.describe();
    EXPECT_EQ(variable(r.machine(), 'A'), 7);
    EXPECT_TRUE(port_writes(r.machine(), 0x11).empty());
    EXPECT_TRUE(port_reads(r.machine(), 0x10).empty());
}

// The key held on entry has the code that normally ends the program, so it proves that STOP
// ignores presses older than itself. The second key is down until T-state 700,000, but the run
// must finish before 650,000: STOP continues on the press and does not wait for its release.
TEST(KeyModules, StopWaitsForReleaseThenAFreshPress) {
    constexpr std::uint64_t released = 300'000, pressed = 600'000;
    RunOptions options;
    options.before_run = [](sim::Machine& m) {
        m.keys().hold_key(0x52, 0, released);  // held on entry: neither counts nor ends
        m.keys().hold_key(0x41, pressed, pressed + 100'000);
    };
    const ProgramRun r = run_basic("STOP: A=1", options);
    ASSERT_TRUE(r.returned()) << r.describe();
    EXPECT_EQ(variable(r.machine(), 'A'), 1);
    EXPECT_GE(r.machine().tstates(), pressed);
    EXPECT_LT(r.machine().tstates(), pressed + 50'000);

    // Here nothing is held on entry, so 0x52 at 200,000 is a fresh press. It ends the program and
    // A keeps its starting 0.
    RunOptions end_options;
    end_options.before_run = [](sim::Machine& m) { m.keys().hold_key(0x52, 200'000, 300'000); };
    const ProgramRun ended = run_basic("STOP: A=1", end_options);
    ASSERT_TRUE(ended.returned()) << ended.describe();
    EXPECT_EQ(variable(ended.machine(), 'A'), 0);
}

// Without a key PAUSE returns at once, and even a break that is already set does not end the
// program.
TEST(KeyModules, PauseWaitsOnlyWhileAKeyIsHeld) {
    RunOptions broken;
    broken.before_run = [](sim::Machine& m) { m.keys().set_break(0); };
    const ProgramRun idle = run_basic("PAUSE 10: A=1", broken);  // no key: break not even read
    ASSERT_TRUE(idle.returned()) << idle.describe();
    EXPECT_EQ(variable(idle.machine(), 'A'), 1);

    const ProgramRun none = run_basic("PAUSE 3: A=1");
    const ProgramRun held = run_basic("PAUSE 3: A=1", holding(0x41));
    ASSERT_TRUE(none.returned()) << none.describe();
    ASSERT_TRUE(held.returned()) << held.describe();
    EXPECT_EQ(variable(held.machine(), 'A'), 1);
    // Three units of wait_units, each 34,390 T-states less 5 for the last.
    const auto extra = held.machine().tstates() - none.machine().tstates();
    EXPECT_GE(extra, 3u * 34'390u - 5u);
    EXPECT_LT(extra, 3u * 34'390u + 200u);

    // A count of 0 still looks at break while a key is held, so the program ends before A=1.
    RunOptions held_broken;
    held_broken.before_run = [](sim::Machine& m) {
        m.keys().hold_key(0x41, 0, forever);
        m.keys().set_break(0);
    };
    const ProgramRun ended = run_basic("PAUSE 0: A=1", held_broken);
    ASSERT_TRUE(ended.returned()) << ended.describe();
    EXPECT_EQ(variable(ended.machine(), 'A'), 0);
}

}  // namespace
}  // namespace tobz::test
