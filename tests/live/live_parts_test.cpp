// SPDX-License-Identifier: GPL-2.0-or-later
// The pieces of live mode that need no terminal or window: what terminal bytes mean, the compact
// picture, the GIF's frame timing and the key script a session leaves.
#include <gtest/gtest.h>

#include "sim/display.h"
#include "sim/keys.h"
#include "sim/live/recording.h"
#include "sim/live/term_face.h"

namespace tobz::sim::live {
namespace {

// Feeds bytes, pixels and timed events to the pieces directly and compares the results with values
// worked out by hand. A Bytes row pairs terminal input with the inputs expected from it, and
// TerminalBytes runs once per row. The picture and GIF tests build small screens whose few set
// pixels can be followed to the output. The recorded keys go through KeyLog and come back through
// KeyScript, so the writer and the reader are held to the same format.
struct Bytes {
    const char* name;
    const char* bytes;
    std::vector<Input> want;
};

// A key with no matrix position given is expected to have the default one.
Input key(int code, MatrixKey m = {}) {
    return {Input::Kind::press, code, m, Control::none, false};
}
// A control carries no key, so its code is -1.
Input ctl(Control c) {
    return {Input::Kind::control, -1, {}, c, false};
}

class TerminalBytes : public testing::TestWithParam<Bytes> {};

TEST_P(TerminalBytes, BecomeKeysAndControls) {
    std::string pending = GetParam().bytes;
    std::vector<Input> got;
    decode_terminal_input(pending, got);
    // Nothing may be left over, not even for an escape that stands alone and could have begun a
    // longer sequence.
    EXPECT_TRUE(pending.empty());
    // The loop indexes both lists by the same i, so a difference in length has to stop the test
    // here.
    ASSERT_EQ(got.size(), GetParam().want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].kind, GetParam().want[i].kind) << i;
        EXPECT_EQ(got[i].code, GetParam().want[i].code) << i;
        EXPECT_EQ(got[i].control, GetParam().want[i].control) << i;
        EXPECT_EQ(got[i].matrix.port, GetParam().want[i].matrix.port) << i;
        EXPECT_EQ(got[i].matrix.line, GetParam().want[i].matrix.line) << i;
        EXPECT_EQ(got[i].matrix.bits, GetParam().want[i].matrix.bits) << i;
    }
}

// An unknown sequence is dropped up to and including its final letter: after ESC [1;5A just the q
// counts. The bytes are a C string, so a row can't contain a zero byte. The row's name becomes
// part of the test's name, where gtest allows letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, TerminalBytes,
    testing::Values(
        Bytes{"small_and_capital", "aA", {key(0x53), key(0x34)}},
        Bytes{"digits_and_signs", "5+", {key(0x07), key(0x11)}},
        Bytes{"enter_either_way", "\r\n", {key(0x22), key(0x22)}},
        Bytes{"arrow_holds_an_int_bit", "\x1b[A", {key(0x1F, {0x10, 0x40, 0x08})}},
        Bytes{"space_holds_int_bit_0", " ", {key(0x0C, {0x13, 0x08, 0x01})}},
        Bytes{"escape_alone", "\x1b", {key(0x52)}},
        Bytes{"unknown_sequence_skipped", "\x1b[1;5Aq", {key(0x63)}},
        Bytes{"function_keys_steer",
              "\x1b[21~\x1b[20~\x1b[19~\x1b[18~",
              {ctl(Control::quit), ctl(Control::brk), ctl(Control::pause), ctl(Control::reset)}},
        Bytes{"ctrl_letters_steer",
              "\x03\x02\x10\x12",
              {ctl(Control::quit), ctl(Control::brk), ctl(Control::pause), ctl(Control::reset)}},
        Bytes{"other_ctrl_and_no_key_ignored", "\x01{", {}}),
    [](const testing::TestParamInfo<Bytes>& p) { return p.param.name; });

TEST(CompactPicture, ShowsEveryPixelInBrailleCells) {
    Screen s{};
    s[0] = 0x01;  // line 0, column 0, row 0: dot 1 of the first cell
    s[1] = 0x40;  // column 1, row 6: second band, right column, third row
    // Index 239 is the last column of the second line, with its seven pixels set.
    s[120 + 119] = 0x7F;
    const std::string art = render_braille(s);
    std::vector<std::string> rows;
    for (std::size_t at = 0; at < art.size();) {
        const std::size_t nl = art.find('\n', at);
        rows.push_back(art.substr(at, nl - at));
        at = nl + 1;
    }
    ASSERT_EQ(rows.size(), 7u);  // frame, 2 bands, rule, 2 bands, frame
    // Offsets count bytes, and these characters take three each in UTF-8, so byte 3 is the first
    // cell after the frame.
    EXPECT_EQ(rows[1].substr(3, 3), "\u2801");
    // Seven pixel rows make a band of four and a band of three. Row 6 is the third row of the
    // second band, and in the right column that is dot 6, 0x20.
    EXPECT_EQ(rows[2].substr(3, 3), "\u2820");
    // Column 119 is the right half of cell 59. Four rows set dots 4, 5, 6 and 8: 0x08 + 0x10 +
    // 0x20 + 0x80 = 0xB8; the three rows below make 0x38.
    EXPECT_EQ(rows[4].substr(3 + 59 * 3, 3), "\u28B8");  // right column, rows 0-3
    EXPECT_EQ(rows[5].substr(3 + 59 * 3, 3), "\u2838");  // right column, rows 4-6
    // 60 cells and two frame characters, three bytes each.
    for (const auto& row : rows) EXPECT_EQ(row.size(), 62u * 3) << row;
}

Screen screen_of(std::uint8_t v) {
    Screen s{};
    s[0] = v;
    return s;
}

// 4 MHz: 20 ms = 80000 T-states, 1 cs = 40000.
TEST(GifFrames, MergedBelow20msWithDelaysThatAddUp) {
    // The log starts at 1000 and not at 0, so the delays must count from the start time.
    FrameLog log(4'000'000, 1000);
    log.see(screen_of(0), 1000);
    log.see(screen_of(1), 1000 + 100'000);  // 25 ms: a frame of its own
    // Picture 2 takes over the start of picture 1 as well, so its frame runs from 100'000 to
    // 262'000.
    log.see(screen_of(2), 1000 + 150'000);  // 12.5 ms after: takes the place of 1
    log.see(screen_of(3), 1000 + 262'000);
    log.see(screen_of(3), 1000 + 300'000);  // no change
    const auto frames = log.finish(1000 + 1'000'000);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].screen, screen_of(0));
    EXPECT_EQ(frames[1].screen, screen_of(2));
    EXPECT_EQ(frames[2].screen, screen_of(3));
    // 0-100000: 2.5 cs -> 3 (rounded half up), to 262000: 6.55 -> 7 - 3 = 4, to 1000000: 25 - 7.
    EXPECT_EQ(frames[0].delay_cs, 3);
    // Frame ends are rounded, not lengths, so errors don't pile up: the ends 3, 7 and 25 give 3 +
    // 4 + 18 = 25 cs, the full 1'000'000 T-states.
    EXPECT_EQ(frames[1].delay_cs, 4);
    EXPECT_EQ(frames[2].delay_cs, 18);
}

TEST(GifFrames, ABriefLastPictureIsTheOneToEndOn) {
    FrameLog log(4'000'000);
    log.see(screen_of(0), 0);
    log.see(screen_of(5), 400'000);
    // This picture would last 10'000 T-states, a quarter of a centisecond. It replaces picture 5
    // instead of getting a frame or being lost.
    log.see(screen_of(6), 790'000);
    const auto frames = log.finish(800'000);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].screen, screen_of(6));
    // 800'000 / 40'000 = 20 cs, so the merge loses no time.
    EXPECT_EQ(frames[0].delay_cs + frames[1].delay_cs, 20);
}

TEST(RecordedKeys, ReadBackAsTheSameScript) {
    KeyLog log;
    // The end is open until the release at 2000 sets it.
    log.press(0x34, 1000, forever);
    log.press(0x22, 1500, 1500 + 600'000);
    log.release(0x34, 2000);
    log.press_matrix({0x10, 0x40, 0x08}, 3000);
    log.release_matrix({0x10, 0x40, 0x08}, 4000);
    log.press(0x35, 5000, forever);
    log.press_break(9000);
    const std::string text = log.text(4'000'000);
    KeyScript k;
    fileio::InputError error;
    ASSERT_TRUE(k.parse(text, error)) << error.message << "\n" << text;
    // Both keys are down at 1999 and the one pressed first is reported. A release time is the
    // first moment the key is up, so at 2000 the second key takes over; the matrix key ends at
    // 4000 in the same way.
    EXPECT_EQ(k.key_down(1999), 0x34);
    EXPECT_EQ(k.key_down(2000), 0x22);
    EXPECT_EQ(k.matrix(0x10, 0x40, 3999), 0x08);
    EXPECT_EQ(k.matrix(0x10, 0x40, 4000), 0x00);
    // A key without a release stays down in the script, however late it is asked for.
    EXPECT_EQ(k.key_down(1'000'000'000), 0x35);
    EXPECT_TRUE(k.break_set(9000));
    EXPECT_FALSE(k.break_set(8999));
}

TEST(RecordedKeys, AResetStartsTheScriptOver) {
    KeyLog log;
    log.press(0x34, 1000, 2000);
    // Earlier keys are dropped and times count from the reset: the press at 60'000 is read back at
    // 10'000.
    log.reset(50'000);
    log.press(0x35, 60'000, 70'000);
    KeyScript k;
    fileio::InputError error;
    ASSERT_TRUE(k.parse(log.text(4'000'000), error)) << error.message;
    EXPECT_FALSE(k.key_down(1500));
    EXPECT_EQ(k.key_down(10'000), 0x35);
}

}  // namespace
}  // namespace tobz::sim::live
