// SPDX-License-Identifier: GPL-2.0-or-later
// The ROM entry stand-ins: what each returns, which registers it changes and which survive, what
// it costs, and how the run stops when execution goes where no healthy run goes.
#include <gtest/gtest.h>

#include "sim/machine.h"
#include "tests/sim/snippet.h"

namespace tobz::sim {
namespace {

using test::code_at;
using test::results_at;
using test::Snippet;

struct Survivors {
    std::uint16_t ix, iy, sp, af_, bc_, de_, hl_;
};

void plant_survivors(Machine& m) {
    m.set(Reg::IX, 0x1111);
    m.set(Reg::IY, 0x2222);
    m.set(Reg::AF_, 0x3333);
    m.set(Reg::BC_, 0x4444);
    m.set(Reg::DE_, 0x5555);
    m.set(Reg::HL_, 0x6666);
}

void expect_survivors(const Machine& m, std::uint16_t sp) {
    EXPECT_EQ(m.get(Reg::IX), 0x1111);
    EXPECT_EQ(m.get(Reg::IY), 0x2222);
    EXPECT_EQ(m.get(Reg::AF_), 0x3333);
    EXPECT_EQ(m.get(Reg::BC_), 0x4444);
    EXPECT_EQ(m.get(Reg::DE_), 0x5555);
    EXPECT_EQ(m.get(Reg::HL_), 0x6666);
    EXPECT_EQ(m.get(Reg::SP), sp);
}

// The seven CommonModule bytes that HL points into when the model is asked for.
constexpr std::uint8_t model_stretch[] = {0xF8, 0xD3, 0x50, 0xC9, 0x00, 0x01, 0x02};

struct ModelCase {
    std::uint8_t model;
    std::uint16_t hl;
};

class ModelQuery : public ::testing::TestWithParam<ModelCase> {};

// The stretch is loaded at 0x0374, so its last three bytes, 0, 1 and 2, lie at 0x0378, 0x0379 and
// 0x037A. For models 0 to 2, HL must move to the byte equal to the model. Models 3 and 200 have no
// such byte, and HL goes to model_cell instead. Either way the byte under HL is the model, which
// is the rule that callers depend on.
TEST_P(ModelQuery, HlPointsAtTheModelCodeAndNothingElseChanges) {
    const ModelCase c = GetParam();
    Machine m({.model = c.model});
    m.load(0x0374, model_stretch);
    plant_survivors(m);
    m.set(Reg::AF, 0xA5C3);
    m.set(Reg::B, 7);
    m.set(Reg::C, 0x99);
    m.set(Reg::DE, 0x0017);
    m.set(Reg::HL, 0x0374);
    const std::uint16_t sp = m.get(Reg::SP);
    const RunResult r = m.call(0xBFD0);
    ASSERT_EQ(r.reason, StopReason::returned);
    EXPECT_EQ(m.get(Reg::HL), c.hl);
    EXPECT_EQ(m.read(m.get(Reg::HL)), c.model);
    EXPECT_EQ(m.get(Reg::AF), 0xA5C3);
    EXPECT_EQ(m.get(Reg::BC), 0x0799);
    EXPECT_EQ(m.get(Reg::DE), 0x0017);
    EXPECT_EQ(r.tstates, cost_model_query);
    expect_survivors(m, sp);
}

INSTANTIATE_TEST_SUITE_P(Models, ModelQuery,
                         ::testing::Values(ModelCase{0, 0x0378}, ModelCase{1, 0x0379},
                                           ModelCase{2, 0x037A}, ModelCase{3, model_cell},
                                           ModelCase{200, model_cell}));

// Nothing is loaded and HL is not prepared, so no byte of the stretch can be found. The result
// must still point at a byte holding 2.
TEST(ModelQuery, WithoutTheCommonModuleStillPointsAtTheModel) {
    Machine m({.model = 2});
    ASSERT_EQ(m.call(0xBFD0).reason, StopReason::returned);
    EXPECT_EQ(m.read(m.get(Reg::HL)), 2);
}

// Fills from row D, column E; count B; character A.
RunResult fill(Machine& m, std::uint8_t ch, std::uint8_t count, std::uint8_t row,
               std::uint8_t col) {
    m.set(Reg::A, ch);
    m.set(Reg::B, count);
    m.set(Reg::D, row);
    m.set(Reg::E, col);
    return m.call(0xBFEE);
}

// Cells are numbered 24 * row + column, and each is five display columns wide: cell 24, the start
// of the second row, begins at display column 120.
std::array<std::uint8_t, 5> glyph(const Machine& m, int cell) {
    std::array<std::uint8_t, 5> g{};
    for (int j = 0; j < 5; ++j) g[j] = m.display_column(5 * cell + j);
    return g;
}

std::array<std::uint8_t, 5> font_glyph(const Machine& m, std::uint8_t code) {
    std::array<std::uint8_t, 5> g{};
    // This follows the default font placement, bank 1 for model 0 and bank 4 for the others. A
    // machine configured with another placement would be compared with the wrong bytes.
    const int bank = m.config().model == 0 ? 1 : 4;
    for (int j = 0; j < 5; ++j) g[j] = m.rom(bank)[5 * code + j];
    return g;
}

// Starting at column 22, three cells take the last two of row 0 and the first of row 1. Cells 21
// and 25 must stay blank, which catches a fill that is one cell too long or starts one too early.
TEST(FillCells, DrawsGlyphsIntoConsecutiveCellsAcrossTheRowEnd) {
    for (const std::uint8_t model : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}}) {
        Machine m({.model = model});
        ASSERT_EQ(fill(m, 'A', 3, 0, 22).reason, StopReason::returned);
        EXPECT_EQ(glyph(m, 22), font_glyph(m, 'A')) << int(model);
        EXPECT_EQ(glyph(m, 23), font_glyph(m, 'A'));
        EXPECT_EQ(glyph(m, 24), font_glyph(m, 'A'));  // row 1, column 0
        EXPECT_EQ(glyph(m, 21), (std::array<std::uint8_t, 5>{}));
        EXPECT_EQ(glyph(m, 25), (std::array<std::uint8_t, 5>{}));
    }
}

// The display has 2 * 24 = 48 cells, but a count of 144 must still return normally. The second
// half checks a start beyond the display: row 0 is blanked first, so if row 2 were folded back
// onto it, the glyph of C would appear in cell 0.
TEST(FillCells, RowsBeyondTheSecondAreAcceptedAndIgnored) {
    Machine m;
    ASSERT_EQ(fill(m, 'B', 144, 0, 0).reason,
              StopReason::returned);  // six rows, as clear_display asks
    for (int cell = 0; cell < 48; ++cell) ASSERT_EQ(glyph(m, cell), font_glyph(m, 'B'));
    ASSERT_EQ(fill(m, ' ', 24, 0, 0).reason, StopReason::returned);
    ASSERT_EQ(fill(m, 'C', 10, 2, 0).reason, StopReason::returned);
    EXPECT_EQ(glyph(m, 0), font_glyph(m, ' '));
    EXPECT_EQ(glyph(m, 24), font_glyph(m, 'B'));
}

// Row 1, column 20 is cell 44, and five cells on is 49, which is 2 * 24 + 1: hence DE = 0x0201. DE
// advances by the full count although the last cell lies off the display.
TEST(FillCells, ChangesAfBcDeHlAsDocumentedAndCostsItsFixedTStates) {
    Machine m;
    plant_survivors(m);
    m.set(Reg::HL, 0x1234);
    const std::uint16_t sp = m.get(Reg::SP);
    const RunResult r = fill(m, 'X', 5, 1, 20);  // cells 44..48: four drawn, one beyond
    ASSERT_EQ(r.reason, StopReason::returned);
    EXPECT_EQ(r.tstates, cost_fill_cells);
    EXPECT_EQ(m.get(Reg::AF), 0x0000);
    EXPECT_EQ(m.get(Reg::BC), 0x0000);
    EXPECT_EQ(m.get(Reg::DE), 0x0201);  // the cell after the last: row 2, column 1
    EXPECT_EQ(m.get(Reg::HL), 0x0000);
    expect_survivors(m, sp);
}

TEST(KeyDown, CarryAndCodeWhileAKeyIsHeldAndCSurvives) {
    Machine m;
    m.keys().hold_key(0x41, 1000, 2000);
    plant_survivors(m);
    m.set(Reg::C, 0x5A);
    m.set(Reg::AF, 0xFFFF);
    const std::uint16_t sp = m.get(Reg::SP);
    RunResult r = m.call(0xBE53);  // at T-state 0: no key
    ASSERT_EQ(r.reason, StopReason::returned);
    EXPECT_EQ(r.tstates, cost_key_down);
    EXPECT_EQ(m.get(Reg::F) & 0x01, 0);
    EXPECT_EQ(m.get(Reg::C), 0x5A);
    expect_survivors(m, sp);
    // 250 NOPs and a RET (4 T-states each, 10 for the RET) bring the clock past 1000.
    Snippet wait;
    for (int k = 0; k < 250; ++k) wait.nop();
    m.load(code_at, wait.ret().bytes);
    m.call(code_at);
    r = m.call(0xBE53);
    ASSERT_EQ(r.reason, StopReason::returned);
    EXPECT_EQ(m.get(Reg::F) & 0x01, 1);
    EXPECT_EQ(m.get(Reg::A), 0x41);
    EXPECT_EQ(m.get(Reg::C), 0x5A);
    EXPECT_EQ(m.get(Reg::B), 0);
    EXPECT_EQ(m.get(Reg::DE), 0);
    EXPECT_EQ(m.get(Reg::HL), 0);
}

// Because the end is exclusive, a hold of 1000 to 2000 lasts exactly 1000 T-states, and a second
// one beginning at 2000 would follow it without overlap.
TEST(KeyScriptTimes, HoldIsFromInclusiveToExclusive) {
    KeyScript k;
    k.hold_key(0x41, 1000, 2000);
    EXPECT_FALSE(k.key_down(999));
    EXPECT_EQ(k.key_down(1000), 0x41);
    EXPECT_EQ(k.key_down(1999), 0x41);
    EXPECT_FALSE(k.key_down(2000));
}

// Both holds cover the same interval, so their times cannot decide; the one added first is
// reported.
TEST(KeyDown, FirstScriptedKeyWinsWhereHoldsOverlap) {
    Machine m;
    m.keys().hold_key(0x22, 0, 10'000);
    m.keys().hold_key(0x33, 0, 10'000);
    ASSERT_EQ(m.call(0xBE53).reason, StopReason::returned);
    EXPECT_EQ(m.get(Reg::A), 0x22);
}

// The digit and letter codes run in sequence: 0x02 is '0' and 0x0B, nine further, is '9'; 0x34 is
// 'A' and 0x4D, twenty-five further, is 'Z'. The last two rows are keys without a character, which
// come back unchanged. Each row is checked through the ROM entry and through key_character(), so
// the two cannot drift apart.
TEST(KeyCharacter, TranslatesByTheDocumentedTable) {
    struct Row {
        std::uint8_t key, character;
    };
    const Row rows[] = {{0x02, '0'}, {0x0B, '9'}, {0x0C, ' '},  {0x18, '?'},
                        {0x34, 'A'}, {0x4D, 'Z'}, {0x53, 'a'},  {0x6C, 'z'},
                        {0x6D, '!'}, {0x7B, '_'}, {0x51, 0x51}, {0x7E, 0x7E}};
    for (const Row r : rows) {
        Machine m;
        m.set(Reg::A, r.key);
        m.set(Reg::DE, 0x1234);
        ASSERT_EQ(m.call(0xBE56).reason, StopReason::returned);
        EXPECT_EQ(m.get(Reg::A), r.character) << std::hex << int(r.key);
        EXPECT_EQ(m.get(Reg::DE), 0x0000) << "DE is the caller's to save";
        EXPECT_EQ(key_character(r.key), r.character);
    }
    // The reverse lookup follows the same sequence: '5' is 0x02 + 5 = 0x07.
    EXPECT_EQ(key_for_character('5'), 0x07);
    EXPECT_EQ(key_for_character('T'), 0x34 + ('T' - 'A'));
}

// The wait does not step through idle time but moves the clock to the press and then adds its own
// cost. The press at 20'000 comes first although it was added second. When no press is left, the
// run stops with PC still at the entry, so the same wait can be tried again later.
TEST(KeyWait, AdvancesTimeToEachPressInTurn) {
    Machine m;
    m.keys().hold_key(0x35, 50'000, 60'000);
    m.keys().hold_key(0x36, 20'000, 30'000);
    RunResult r = m.call(0xBCFD);
    ASSERT_EQ(r.reason, StopReason::returned);
    EXPECT_EQ(m.get(Reg::A), 0x36);
    EXPECT_EQ(m.tstates(), 20'000 + cost_key_wait);
    r = m.call(0xBCFD);
    ASSERT_EQ(r.reason, StopReason::returned);
    EXPECT_EQ(m.get(Reg::A), 0x35);
    EXPECT_EQ(m.tstates(), 50'000 + cost_key_wait);
    r = m.call(0xBCFD);
    EXPECT_EQ(r.reason, StopReason::key_wait);
    EXPECT_EQ(r.pc, 0xBCFD);
}

// The NOPs and the ret take 410 T-states, so the hold from 10 to 20 is long over. The press is
// still waiting to be taken, and the clock goes forward by the cost alone, never back to the time
// of the press.
TEST(KeyWait, APressAlreadyPastIsTakenAtOnce) {
    Machine m;
    m.keys().hold_key(0x40, 10, 20);
    Snippet wait;
    for (int k = 0; k < 100; ++k) wait.nop();
    m.load(code_at, wait.ret().bytes);
    m.call(code_at);
    const std::uint64_t before = m.tstates();
    ASSERT_EQ(m.call(0xBCFD).reason, StopReason::returned);
    EXPECT_EQ(m.get(Reg::A), 0x40);
    EXPECT_EQ(m.tstates(), before + cost_key_wait);
}

// The contract live mode stands on: a run cut into resumed slices is the run in one call, and a
// stop at the key wait goes on, once a press is there, as if it had never stopped.
TEST(Resume, SlicesAndAKeyWaitAnsweredLaterAreOneRun) {
    // call 0xBCFD; ld (0x6000),a; ld b,0; djnz .; ret
    const auto code = Snippet{}.call(0xBCFD).store_a(results_at).ld_b(0).raw({0x10, 0xFE}).ret();
    // The reference run has the key in its script from the start, so it passes the wait without
    // stopping. The sliced machine gets the same key only after it has stopped there, and its
    // final clock must be the same.
    Machine whole;
    whole.load(code_at, code.bytes);
    whole.keys().hold_key(0x41, 70'000, 80'000);
    const RunResult one = whole.call(code_at);
    ASSERT_EQ(one.reason, StopReason::returned);

    Machine sliced;
    sliced.load(code_at, code.bytes);
    // A budget of 0 lets call() prepare PC and the stack without running an instruction;
    // everything after that goes through resume(), which does not push the sentinel again.
    ASSERT_EQ(sliced.call(code_at, 0).reason, StopReason::tstate_limit);  // set up, nothing spent
    EXPECT_EQ(sliced.tstates(), 0u);
    RunResult r = sliced.resume(1000);
    ASSERT_EQ(r.reason, StopReason::key_wait);
    EXPECT_EQ(sliced.get(Reg::PC), 0xBCFD);
    const std::uint64_t waited_at = sliced.tstates();
    EXPECT_EQ(sliced.resume(1000).reason, StopReason::key_wait);  // no press: no time passes
    EXPECT_EQ(sliced.tstates(), waited_at);
    sliced.keys().hold_key(0x41, 70'000, 80'000);
    // djnz with B = 0 loops 256 times: 255 * 13 + 8 = 3323 T-states. That is more than four slices
    // of 777, so the loop below is sure to be cut in the middle. spent adds up only the slices
    // that hit the limit, and its check at the end proves that such cuts took place.
    std::uint64_t spent = 0;
    while ((r = sliced.resume(777)).reason == StopReason::tstate_limit) spent += r.tstates;
    ASSERT_EQ(r.reason, StopReason::returned);
    EXPECT_EQ(sliced.tstates(), whole.tstates());
    EXPECT_EQ(sliced.read(results_at), 0x41);
    EXPECT_EQ(sliced.get(Reg::SP), whole.get(Reg::SP));
    EXPECT_GT(spent, 0u);
}

TEST(StandIn, IsReachedByCallFromCodeAndReturnsBehindIt) {
    Machine m({.model = 1});
    m.load(0x0374, model_stretch);
    // ld hl,#0x0374; call 0xBFD0; ld a,(hl); ld (results),a; ret
    m.load(code_at,
           Snippet{}.ld_hl(0x0374).call(0xBFD0).raw({0x7E}).store_a(results_at).ret().bytes);
    const RunResult r = m.call(code_at);
    ASSERT_EQ(r.reason, StopReason::returned);
    EXPECT_EQ(m.read(results_at), 1);
    EXPECT_EQ(r.tstates, 10 + 17 + cost_model_query + 7 + 13 + 10);
}

struct FaultCase {
    const char* name;
    Snippet code;
    StopReason reason;
    std::uint16_t pc;
};

class Faults : public ::testing::TestWithParam<int> {};

// PC must name the offending address itself. For HALT that is the instruction at code_at + 1, just
// after the di, and not the one behind it. The last case jumps to 0xAFF0 and runs through 16 zero
// bytes, which are NOPs, so the stop comes at 0xB000, the first address of the entry area.
std::vector<FaultCase> fault_cases() {
    return {
        {"call to a ROM address without stand-in", Snippet{}.call(0xB123),
         StopReason::unknown_rom_entry, 0xB123},
        {"jump into the ROM window", Snippet{}.jp(0xC000), StopReason::rom_window_exec, 0xC000},
        {"jump to the top of memory", Snippet{}.jp(0xFFF0), StopReason::rom_window_exec, 0xFFF0},
        {"HALT with interrupts disabled", Snippet{}.di().halt(), StopReason::halt, code_at + 1},
        {"running off into the ROM entry area", Snippet{}.jp(0xAFF0), StopReason::unknown_rom_entry,
         0xB000},
    };
}

TEST_P(Faults, StopWithTheReasonAndTheAddress) {
    const FaultCase c = fault_cases()[static_cast<std::size_t>(GetParam())];
    Machine m;
    m.set(Reg::SP, 0x8000);  // keep the stack out of the NOPs below 0xB000
    m.load(code_at, c.code.bytes);
    const RunResult r = m.call(code_at, 1'000'000);
    EXPECT_EQ(r.reason, c.reason) << c.name;
    EXPECT_EQ(r.pc, c.pc) << c.name;
    EXPECT_EQ(m.get(Reg::PC), c.pc) << c.name;
}

// The parameter is an index into fault_cases(), so the upper bound must equal the number of
// entries there. A case added without raising it would not run; a bound too high would index past
// the end.
INSTANTIATE_TEST_SUITE_P(Cases, Faults, ::testing::Range(0, 5));

// The first run ends without a ret, so its sentinel is still on the stack and SP is put back by
// hand. The second call must also take the CPU out of its halted state, or the snippet at 0x4100
// would never execute.
TEST(Halt, AMachineThatHaltedCanBeCalledAgain) {
    Machine m;
    m.load(code_at, Snippet{}.di().halt().bytes);
    m.load(code_at + 0x100, Snippet{}.ld_a(0x5A).store_a(results_at).ret().bytes);
    ASSERT_EQ(m.call(code_at).reason, StopReason::halt);
    m.set(Reg::SP, default_stack_top);
    EXPECT_EQ(m.call(code_at + 0x100).reason, StopReason::returned);
    EXPECT_EQ(m.read(results_at), 0x5A);
}

// The displacement 0xFE is -2, which sends jr back to itself, so PC is code_at after every jump.
// 1200 is a multiple of 12, so the budget is met exactly and nothing runs over.
TEST(Limit, StopsWithinOneInstructionOfTheBudget) {
    Machine m;
    m.load(code_at, Snippet{}.raw({0x18, 0xFE}).bytes);  // jr .
    const RunResult r = m.call(code_at, 1200);
    EXPECT_EQ(r.reason, StopReason::tstate_limit);
    EXPECT_EQ(r.tstates, 1200u);  // 100 jumps of 12 T-states
    EXPECT_EQ(r.pc, code_at);
}

}  // namespace
}  // namespace tobz::sim
