// SPDX-License-Identifier: GPL-2.0-or-later
// Memory: RAM below 0xC000, the banked ROM window above, the font bank per model, the system
// byte's write trace, and call() with its sentinel.
#include <gtest/gtest.h>

#include <algorithm>

#include "sim/machine.h"
#include "tests/sim/snippet.h"

namespace tobz::sim {
namespace {

using test::code_at;
using test::results_at;
using test::Snippet;

// The five column bytes of the digit zero. Other tests in this file rely on them: 0x3E is expected
// at 0xC0F0 and 0x51 at 0xC0F1.
constexpr std::uint8_t probe[] = {0x3E, 0x51, 0x49, 0x45, 0x3E};

// Every address in the ROM window where the digit-zero probe matches, bank by bank.
std::vector<std::pair<int, std::uint16_t>> probe_matches(const Machine& m) {
    std::vector<std::pair<int, std::uint16_t>> found;
    for (int bank = 0; bank < rom_banks; ++bank) {
        const auto rom = m.rom(bank);
        // The bound is written as i + 5 <= size, not i <= size - 5, because the size is unsigned:
        // for a bank of fewer than five bytes the subtraction would wrap and the loop would read
        // past the end.
        for (std::size_t i = 0; i + 5 <= rom.size(); ++i)
            if (std::equal(std::begin(probe), std::end(probe),
                           rom.begin() + static_cast<std::ptrdiff_t>(i)))
                found.push_back({bank, static_cast<std::uint16_t>(0xC000 + i)});
    }
    return found;
}

struct FontCase {
    std::uint8_t model;
    FontPlacement font;
    int bank;  // -1: nowhere
};

class FontPlacementTest : public ::testing::TestWithParam<FontCase> {};

// All banks are searched, not just the expected one, so a font that shows up in two banks fails as
// surely as one in the wrong bank. A negative bank means that no bank may match, and the test ends
// there because found[0] would not exist.
TEST_P(FontPlacementTest, ProbeLiesOnceAtDigitZeroOfTheExpectedBank) {
    const FontCase c = GetParam();
    Machine m({.model = c.model, .font = c.font});
    const auto found = probe_matches(m);
    if (c.bank < 0) {
        EXPECT_TRUE(found.empty());
        return;
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].first, c.bank);
    // Each glyph takes five bytes and the digit zero has code 0x30, so it starts 5 * 48 = 240 =
    // 0xF0 bytes into the font.
    EXPECT_EQ(found[0].second, font_glyphs + 5 * 0x30);
}

// By default model 0 has its font in bank 1 and the other models listed have it in bank 4,
// including 9, a number with no special place of its own. other_bank swaps the two, and none
// removes the font whatever the model.
INSTANTIATE_TEST_SUITE_P(Models, FontPlacementTest,
                         ::testing::Values(FontCase{0, FontPlacement::model_default, 1},
                                           FontCase{1, FontPlacement::model_default, 4},
                                           FontCase{2, FontPlacement::model_default, 4},
                                           FontCase{9, FontPlacement::model_default, 4},
                                           FontCase{0, FontPlacement::other_bank, 4},
                                           FontCase{2, FontPlacement::other_bank, 1},
                                           FontCase{0, FontPlacement::none, -1},
                                           FontCase{1, FontPlacement::none, -1}));

// The glyph of a code starts at offset 5 * code of the bank, so code 0x41 occupies bytes 325 to
// 329. A glyph counts as present when at least one of its five columns has a dot; the blank at
// 0x20 must have none.
TEST(Font, HasAGlyphForEveryCodePutCharCanAskFor) {
    Machine m;
    const auto rom = m.rom(1);
    auto glyph_lit = [&](int code) {
        return std::any_of(rom.begin() + 5 * code, rom.begin() + 5 * code + 5,
                           [](std::uint8_t b) { return b != 0; });
    };
    EXPECT_FALSE(glyph_lit(0x20));  // the blank
    for (int code : {0x10, 0x21, 0x41, 0x5F, 0x61, 0x7A, 0x7E, 0xA0, 0xDF, 0xE8, 0xEB, 0xF1, 0xF4})
        EXPECT_TRUE(glyph_lit(code)) << std::hex << code;
    // Bit 7 is checked over all 1280 bytes of the 256 glyphs, not only over the codes sampled
    // above.
    for (int code = 0; code < 256 * 5; ++code)
        EXPECT_EQ(rom[code] & 0x80, 0) << "bit 7 is not on the glass";
}

// The same address is read twice with a bank switch between, so the two results can differ only
// through port 0x19. The snippet itself runs from 0x4000, below the window, and so stays in place
// while the banks change.
TEST(Memory, WindowFollowsPort19AndPortReadsBackTheBank) {
    Machine m;
    // out (0x19),1; ld a,(0xC0F0); ld (results),a; out (0x19),2; ld a,(0xC0F0); ld (results+1),a;
    // in a,(0x19); ld (results+2),a; ret
    Snippet s;
    s.out(0x19, 1).raw({0x3A, 0xF0, 0xC0}).store_a(results_at);
    s.out(0x19, 2).raw({0x3A, 0xF0, 0xC0}).store_a(results_at + 1);
    s.in_to(0x19, results_at + 2).ret();
    m.load(code_at, s.bytes);
    ASSERT_EQ(m.call(code_at).reason, StopReason::returned);
    EXPECT_EQ(m.read(results_at), 0x3E);      // the font's digit zero in bank 1
    EXPECT_EQ(m.read(results_at + 1), 0xFF);  // bank 2 holds no font
    EXPECT_EQ(m.read(results_at + 2), 2);
    EXPECT_EQ(m.rom_bank(), 2);
}

// Bank number 0x80 has no ROM behind it. The address is that of the digit zero in bank 1, so a
// machine that fell back to the font bank would give 0x3E instead of 0xFF.
TEST(Memory, BanksThatDoNotExistReadAsFF) {
    Machine m;
    m.load(code_at,
           Snippet{}.out(0x19, 0x80).raw({0x3A, 0xF0, 0xC0}).store_a(results_at).ret().bytes);
    ASSERT_EQ(m.call(code_at).reason, StopReason::returned);
    EXPECT_EQ(m.read(results_at), 0xFF);
}

// Both ways of writing are tried: a store by Z80 code and write() from the host. The snippet
// leaves bank 1 selected, and the reads afterwards depend on that, since read() looks through the
// window at the current bank.
TEST(Memory, WritesToTheRomWindowChangeNothing) {
    Machine m;
    // out (0x19),1; ld a,#0; ld (0xC0F0),a; ret
    m.load(code_at, Snippet{}.out(0x19, 1).ld_a(0).store_a(0xC0F0).ret().bytes);
    ASSERT_EQ(m.call(code_at).reason, StopReason::returned);
    EXPECT_EQ(m.read(0xC0F0), 0x3E);
    m.write(0xC0F1, 0);
    EXPECT_EQ(m.read(0xC0F1), 0x51);
}

// The cell must act in two ways at once: each write is appended to the trace with its time, and
// the last value is what a read returns. xor a is used for the zero because it is shorter than
// another ld a,n.
TEST(Memory, SystemByteIsPlainRamWithItsWritesTraced) {
    Machine m;
    // ld a,#2; ld (0x790D),a; xor a; ld (0x790D),a; ret
    m.load(code_at, Snippet{}.ld_a(2).store_a(0x790D).raw({0xAF}).store_a(0x790D).ret().bytes);
    ASSERT_EQ(m.call(code_at).reason, StopReason::returned);
    ASSERT_EQ(m.system_byte_writes().size(), 2u);
    EXPECT_EQ(m.system_byte_writes()[0].value, 2);
    EXPECT_EQ(m.system_byte_writes()[1].value, 0);
    // ld a,n is 7 T-states, ld (nn),a 13 and xor a 4: the writes lie 4 + 13 apart.
    EXPECT_EQ(m.system_byte_writes()[1].tstate - m.system_byte_writes()[0].tstate, 17u);
    EXPECT_EQ(m.read(0x790D), 0);
}

// call() puts the sentinel on the stack as the return address, and the final ret pops it, so SP
// ends where it began. DE, set before the call and untouched by the snippet, shows that registers
// go in and come out unchanged. Only the instructions cost time: 10 + 7 + 10 = 27, which is also
// the machine's clock since it started at 0.
TEST(Call, ReturnsToTheSentinelWithRegistersAsTheCodeLeftThem) {
    Machine m;
    // ld hl,#0x1234; ld b,#7; ret
    m.load(code_at, Snippet{}.ld_hl(0x1234).ld_b(7).ret().bytes);
    m.set(Reg::DE, 0xBEEF);
    const std::uint16_t sp = m.get(Reg::SP);
    const RunResult r = m.call(code_at);
    EXPECT_EQ(r.reason, StopReason::returned);
    EXPECT_EQ(r.pc, sentinel_address);
    EXPECT_EQ(r.tstates, 10u + 7u + 10u);
    EXPECT_EQ(m.get(Reg::HL), 0x1234);
    EXPECT_EQ(m.get(Reg::B), 7);
    EXPECT_EQ(m.get(Reg::DE), 0xBEEF);
    EXPECT_EQ(m.get(Reg::SP), sp);
    EXPECT_EQ(m.tstates(), 27u);
}

// A half replaces its own byte of the pair and leaves the other: AF 0x1234 with A set to 0xAB
// gives 0xAB34. L is set before H to show that the second write keeps the first.
TEST(Call, RegistersSetAndReadByHalves) {
    Machine m;
    m.set(Reg::AF, 0x1234);
    m.set(Reg::A, 0xAB);
    EXPECT_EQ(m.get(Reg::AF), 0xAB34);
    m.set(Reg::L, 0xCD);
    m.set(Reg::H, 0xEF);
    EXPECT_EQ(m.get(Reg::HL), 0xEFCD);
    m.set(Reg::BC_, 0x5566);
    EXPECT_EQ(m.get(Reg::BC_), 0x5566);
}

// SP is set to 0x1234 beforehand to prove that run_program() discards it. The snippet stores the
// SP it sees at entry: two below the top, because the sentinel has already been pushed. The word
// is read low byte first, as the Z80 stores it.
TEST(Call, RunProgramEntersAt0100WithAFreshStack) {
    Machine m;
    // at 0x0100: ld (0x6000),sp; ret
    m.load(0x0100, Snippet{}.raw({0xED, 0x73, 0x00, 0x60}).ret().bytes);
    m.set(Reg::SP, 0x1234);
    ASSERT_EQ(m.run_program().reason, StopReason::returned);
    const std::uint16_t sp =
        static_cast<std::uint16_t>(m.read(results_at) | m.read(results_at + 1) << 8);
    EXPECT_EQ(sp, default_stack_top - 2);
    EXPECT_EQ(m.read(sp) | m.read(sp + 1) << 8, sentinel_address);
}

// RAM and the selected bank are both compared, since each is state that a shared or static
// variable would leak from one machine to the other.
TEST(Call, TwoMachinesDoNotShareState) {
    Machine a, b;
    a.write(0x5000, 1);
    EXPECT_EQ(b.read(0x5000), 0);
    a.load(code_at, Snippet{}.out(0x19, 4).ret().bytes);
    a.call(code_at);
    EXPECT_EQ(a.rom_bank(), 4);
    EXPECT_EQ(b.rom_bank(), 0);
}

}  // namespace
}  // namespace tobz::sim
