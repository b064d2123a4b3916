// SPDX-License-Identifier: GPL-2.0-or-later
// Start, restart and end, as the system and compiled programs use them: init_runtime's RAM
// set-up, the font search in either bank, and small hand-assembled user programs at 0x0691.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "target/memory_map.h"
#include "tests/runtime/common_rig.h"

namespace tobz::common_test {
namespace {

using sim::FontPlacement;
using sim::Reg;
using sim::StopReason;
using Bytes = std::vector<std::uint8_t>;

// Exercises the life of a program in the runtime: set-up by init_runtime, a run from user code, a
// restart, and the return to the system. RAM is prefilled or cells are preset so that the checks
// can tell cleared, initialised and untouched bytes apart. Short machine-code programs are placed
// by load_user_code and started with run_program, which uses the system's stack rather than the
// one Rig::call sets. The font tests vary the bank holding the font and watch the bank port.
constexpr std::uint16_t ram_first = 0x0103;
constexpr std::uint16_t ram_last = 0x02C8;
constexpr std::uint16_t cleared_first = 0x0112;
// Both ends are inclusive, so 283 bytes are cleared. The next byte, 0x022D, is array element 228,
// which has to survive a start.
constexpr std::uint16_t cleared_last = 0x022C;
// Non-zero, so an untouched byte cannot be mistaken for a cleared one.
constexpr std::uint8_t fill = 0xA5;
constexpr std::uint16_t system_stack = sim::default_stack_top;

void load_user_code(Rig& rig, const Bytes& code) {
    rig.m().load(target::user_code_start, std::span<const std::uint8_t>(code));
}

// lo and hi split a routine's address into the operand bytes of a call or jump, low byte first.
std::uint8_t lo(std::string_view name) {
    return static_cast<std::uint8_t>(address_of(name) & 0xFF);
}
std::uint8_t hi(std::string_view name) {
    return static_cast<std::uint8_t>(address_of(name) >> 8);
}

class Start : public ::testing::TestWithParam<std::uint8_t> {};

TEST_P(Start, InitRuntimeSetsExactlyItsCellsAndKeepsTheRest) {
    const std::uint8_t model = GetParam();
    Rig rig(model);
    // The fill also covers the cells init_runtime is expected to set, so their later values must
    // come from the call itself.
    for (std::uint16_t a = ram_first; a <= ram_last; ++a) rig.m().write(a, fill);
    rig.start();
    for (std::uint16_t a = cleared_first; a <= cleared_last; ++a)
        ASSERT_EQ(rig.m().read(a), 0) << std::hex << a;
    // The bytes just outside the cleared range and the last RAM byte must still hold the fill,
    // which catches a clear that runs too far at either end.
    EXPECT_EQ(rig.m().read(cleared_last + 1), fill);
    EXPECT_EQ(rig.m().read(ram_last), fill);  // the value stack survives
    EXPECT_EQ(rig.m().read(cleared_first - 1), fill);
    // A word made of two fill bytes: 0xA5 * 0x101 = 0xA5A5.
    EXPECT_EQ(rig.word("saved_sp"), fill * 0x101);
    EXPECT_EQ(rig.word("datap"), fill * 0x101);
    EXPECT_EQ(rig.word("rnd_seed"), fill * 0x101);
    EXPECT_EQ(rig.byte("note_len"), fill);
    EXPECT_EQ(rig.byte("graph_x"), fill);
    EXPECT_EQ(rig.byte("graph_y"), 120);
    // The pointer is reset to the last RAM byte while the contents there stay as they were.
    EXPECT_EQ(rig.word("vstack_ptr"), 0x02C8);
    EXPECT_EQ(rig.byte("model"), model);
    // With the default font placement the first search succeeds: bank 1 for model 0, bank 4 for
    // the others.
    EXPECT_EQ(rig.byte("font_bank"), model == 0 ? 1 : 4);
    EXPECT_EQ(rig.word("font_base"), sim::font_glyphs);
    // Only model 2 may touch port 0x67; the other models must leave it without a single write.
    EXPECT_EQ(rig.writes_to(0x67), model == 2 ? Bytes{1} : Bytes{});
    EXPECT_TRUE(rig.m().interrupts_enabled());
    EXPECT_EQ(rig.m().stray_port_accesses(), 0u);
}

TEST_P(Start, ProgramRunsFromUserCodeAndEndsBackToTheSystem) {
    const std::uint8_t model = GetParam();
    Rig rig(model);
    // ld a,123; call print_number; ld a,'A'; call put_char; jp end_prog
    load_user_code(rig, {0x3E, 123, 0xCD, lo("print_number"), hi("print_number"), 0x3E, 'A', 0xCD,
                         lo("put_char"), hi("put_char"), 0xC3, lo("end_prog"), hi("end_prog")});
    const auto r = rig.m().run_program();
    ASSERT_EQ(r.reason, StopReason::returned) << sim::describe(r.reason);
    EXPECT_EQ(rig.m().get(Reg::SP), system_stack);
    // The saved value is SP at entry, two below the stack top because the system's return address
    // is already pushed.
    EXPECT_EQ(rig.word("saved_sp"), system_stack - 2);
    std::vector<std::uint8_t> expected;
    // Four characters of five columns each give the 20 columns compared below and the final cursor
    // position.
    for (const std::uint8_t ch : {'1', '2', '3', 'A'})
        for (const auto b : rom_glyph(ch)) expected.push_back(b & 0x7F);
    EXPECT_EQ(rig.columns(0, 20), expected) << rig.m().screen_art();
    EXPECT_EQ(rig.byte("text_col"), 20);
    // On model 2 the start writes 1 to the port and the end writes 0 again.
    EXPECT_EQ(rig.writes_to(0x67), model == 2 ? (Bytes{1, 0}) : Bytes{});
    EXPECT_EQ(rig.m().port67(), 0);
}

// Each run counts itself in array element 228 (kept by start), ORs what variable A held at
// its start into element 229, sets A, and RUNs from inside a subroutine until the third run.
TEST_P(Start, RestartFromASubroutineStartsAfreshOnTheEntryStack) {
    const std::uint8_t model = GetParam();
    Rig rig(model);
    // These two cells are set before the run to show that none of the three starts changes them.
    rig.set_byte("graph_x", 9);
    rig.set_word("datap", 0x4321);
    const std::uint16_t base = target::user_code_start;
    // The subroutine begins 27 bytes into the program, at the push hl. Adding or removing bytes
    // before it means changing this offset.
    const auto sub = static_cast<std::uint16_t>(base + 27);
    load_user_code(rig, {0x21,
                         0x2D,
                         0x02,  // ld hl,element 228
                         0x34,  // inc (hl)
                         0x7E,  // ld a,(hl)
                         0xFE,
                         0x03,  // cp 3
                         0xCA,
                         lo("end_prog"),
                         hi("end_prog"),  // jp z,end_prog
                         0x3A,
                         lo("var_a"),
                         hi("var_a"),  // ld a,(var_a)
                         0x21,
                         0x2E,
                         0x02,  // ld hl,element 229
                         0xB6,  // or (hl)
                         0x77,  // ld (hl),a
                         0x3E,
                         0x55,  // ld a,0x55
                         0x32,
                         lo("var_a"),
                         hi("var_a"),  // ld (var_a),a
                         0xCD,
                         static_cast<std::uint8_t>(sub & 0xFF),
                         static_cast<std::uint8_t>(sub >> 8),
                         0x76,  // halt
                         0xE5,  // sub: push hl
                         0xC3,
                         lo("restart_prog"),
                         hi("restart_prog")});  // jp restart_prog
    const auto r = rig.m().run_program();
    ASSERT_EQ(r.reason, StopReason::returned) << sim::describe(r.reason);
    // The counter reaches 3 only if element 228 survives each restart.
    EXPECT_EQ(rig.m().read(0x022D), 3);
    // The second and third runs OR in variable A after the previous run stored 0x55 there; zero
    // here proves it was cleared before each one.
    EXPECT_EQ(rig.m().read(0x022E), 0);
    EXPECT_EQ(rig.byte("var_a"), 0);
    EXPECT_EQ(rig.m().get(Reg::SP), system_stack);
    // Each restart abandons a return address and a pushed HL, four bytes in all. The unchanged
    // value shows that they do not pile up from run to run.
    EXPECT_EQ(rig.word("saved_sp"), system_stack - 2);
    EXPECT_EQ(rig.byte("graph_x"), 9);
    EXPECT_EQ(rig.word("datap"), 0x4321);
    EXPECT_EQ(rig.byte("graph_y"), 120);
    // Three starts write 1 each and the single end writes 0.
    EXPECT_EQ(rig.writes_to(0x67), model == 2 ? (Bytes{1, 1, 1, 0}) : Bytes{});
}

INSTANTIATE_TEST_SUITE_P(Models, Start, ::testing::Values(0, 1, 2, 3),
                         [](const auto& model) { return "model" + std::to_string(model.param); });

// Model 0 searches bank 1 first, so a font placed elsewhere is found only by the second search,
// and font_bank must record that.
TEST(FontSearch, ModelZeroFindsTheFontInBank4OnTheSecondSearch) {
    Rig rig(0, FontPlacement::other_bank);
    rig.start();
    EXPECT_EQ(rig.byte("font_bank"), 4);
    EXPECT_EQ(rig.word("font_base"), sim::font_glyphs);
}

TEST(FontSearch, NotFoundInEitherBankKeepsFontBaseAndRestoresTheBank) {
    // Model 1 searches bank 4 both times and so misses a font in the other bank; model 0 searches
    // 1 and then 4, so for it the font has to be absent altogether.
    for (const auto& [model, placement] : {std::pair{std::uint8_t{1}, FontPlacement::other_bank},
                                           std::pair{std::uint8_t{0}, FontPlacement::none}}) {
        Rig rig(model, placement);
        rig.set_word("font_base", 0x1234);
        // ld a,3; out (0x19),a; call init_runtime; ret
        ASSERT_EQ(rig.run_code({0x3E, 0x03, 0xD3, 0x19, 0xCD, lo("init_runtime"),
                                hi("init_runtime"), 0xC9},
                               200'000'000)
                      .reason,
                  StopReason::returned);
        EXPECT_EQ(rig.byte("font_bank"), 4);
        EXPECT_EQ(rig.word("font_base"), 0x1234);
        // HL = 0 reports that no font was found.
        EXPECT_EQ(rig.m().get(Reg::HL), 0);
        EXPECT_EQ(rig.m().rom_bank(), 3);
        EXPECT_TRUE(rig.m().interrupts_enabled());
        // two full searches, each with its own bank switch and restore
        EXPECT_EQ(rig.writes_to(0x19),
                  (Bytes{3, static_cast<std::uint8_t>(model == 0 ? 1 : 4), 3, 4, 3}));
    }
}

TEST(FontSearch, FindFontReturnsTheBaseInHlAndRestoresTheBank) {
    Rig rig(1);
    // init_runtime is not called here, so the bank to search has to be stored by hand.
    rig.set_byte("font_bank", 4);
    // Starting from 0xFFFF rules out a leftover HL passing as the result.
    rig.m().set(Reg::HL, 0xFFFF);
    ASSERT_EQ(rig.call("find_font").reason, StopReason::returned);
    EXPECT_EQ(rig.m().get(Reg::HL), sim::font_glyphs);
    EXPECT_EQ(rig.word("font_base"), sim::font_glyphs);
    EXPECT_EQ(rig.m().rom_bank(), 0);
    EXPECT_TRUE(rig.m().interrupts_enabled());
}

TEST(FontSearch, MatchFontProbeComparesAllFiveBytes) {
    Rig rig;
    const std::uint16_t probe = address_of("font_probe");
    // A copy of the five bytes at font_probe; the loop at the end checks that the two agree.
    const Bytes zero{0x3E, 0x51, 0x49, 0x45, 0x3E};
    struct Case {
        Bytes bytes;
        bool match;
    };
    // The non-matching rows differ in the last, first and middle byte, so a comparison that stops
    // early or skips an end is caught.
    for (const auto& c : {Case{zero, true}, Case{{0x3E, 0x51, 0x49, 0x45, 0x3F}, false},
                          Case{{0x3F, 0x51, 0x49, 0x45, 0x3E}, false},
                          Case{{0x3E, 0x51, 0x00, 0x45, 0x3E}, false}}) {
        rig.m().load(0x9000, std::span<const std::uint8_t>(c.bytes));
        rig.m().set(Reg::HL, 0x9000);
        ASSERT_EQ(rig.call("match_font_probe").reason, StopReason::returned);
        // Carry clear means a match, the opposite sense to pixel_address, where carry set reports
        // success.
        EXPECT_EQ((rig.m().get(Reg::F) & 0x01) == 0, c.match);
    }
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(rig.m().read(static_cast<std::uint16_t>(probe + k)), zero[k]);
}

TEST(ProgramLevel, EndFromNestedCallsDropsThePendingReturns) {
    Rig rig(2);
    const std::uint16_t base = target::user_code_start;
    // The offsets follow from the byte list: sub1 starts after a three-byte call and two halts,
    // and sub2 six bytes later.
    const auto sub1 = static_cast<std::uint16_t>(base + 5);
    const auto sub2 = static_cast<std::uint16_t>(base + 11);
    // Two return addresses plus AF and HL, eight bytes, are still on the stack when end_prog is
    // reached. Were control to come back to either caller, it would run into a halt.
    load_user_code(rig, {0xCD, static_cast<std::uint8_t>(sub1 & 0xFF),
                         static_cast<std::uint8_t>(sub1 >> 8),  // call sub1
                         0x76, 0x76,                            // halt
                         0xF5, 0xE5,                            // sub1: push af; push hl
                         0xCD, static_cast<std::uint8_t>(sub2 & 0xFF),
                         static_cast<std::uint8_t>(sub2 >> 8),    // call sub2
                         0x76,                                    // halt
                         0xC3, lo("end_prog"), hi("end_prog")});  // sub2: jp end_prog
    const auto r = rig.m().run_program();
    ASSERT_EQ(r.reason, StopReason::returned) << sim::describe(r.reason);
    EXPECT_EQ(rig.m().get(Reg::SP), system_stack);
    EXPECT_EQ(rig.m().port67(), 0);
}

// start() is deliberately not called, as the subject is the image as loaded. Both seed bytes are
// 0xFF, which makes the initial word 0xFFFF.
TEST(Image, RamAreaHoldsZeroesExceptTheRandomSeed) {
    Rig rig;
    for (std::uint16_t a = ram_first; a <= ram_last; ++a) {
        const bool seed = a == address_of("rnd_seed") || a == address_of("rnd_seed") + 1;
        ASSERT_EQ(rig.m().read(a), seed ? 0xFF : 0x00) << std::hex << a;
    }
    // 0xC3 is the jump opcode, and the word after it must be the address of start_prog.
    EXPECT_EQ(rig.m().read(0x0100), 0xC3);
    EXPECT_EQ(rig.word_at(0x0101), target::start_prog);
}

}  // namespace
}  // namespace tobz::common_test
