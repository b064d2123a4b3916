// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/live/key_map.h"

#include "sim/keys.h"
#include "target/machine.h"

namespace tobz::sim::live {

namespace {

// INT's eight keys: bit 7 to bit 0 as docs/language.md lists their lines and port bits.
constexpr MatrixKey int_bit[8] = {
    {target::port_key_extra, 0x08, 0x01},  // bit 0
    {target::port_key_lines, 0x80, 0x10},  // bit 1
    {target::port_key_lines, 0x20, 0x10},  // bit 2
    {target::port_key_lines, 0x40, 0x08},  // bit 3
    {target::port_key_lines, 0x08, 0x10},  // bit 4
    {target::port_key_lines, 0x10, 0x80},  // bit 5
    {target::port_key_lines, 0x10, 0x08},  // bit 6
    {target::port_key_lines, 0x40, 0x20},  // bit 7
};
constexpr MatrixKey none{};

// The codes the runtime gives meanings of its own (docs/language.md, the table of INKEY$ and
// INPUT values) sit on the keys whose meaning comes closest: Enter is the key INPUT reads as 13.
constexpr SpecialKeyRow rows[] = {
    {PcKey::enter, "Enter", "\r", 0x22, Control::none, none},
    {PcKey::backspace, "Backspace", "\x7f", 0x19, Control::none, none},
    {PcKey::tab, "Tab", "\t", 0x01, Control::none, none},
    {PcKey::escape, "Esc", "\x1b", 0x52, Control::none, none},
    {PcKey::up, "Up", "\x1b[A", 0x1F, Control::none, int_bit[3]},
    {PcKey::down, "Down", "\x1b[B", 0x20, Control::none, int_bit[1]},
    {PcKey::left, "Left", "\x1b[D", 0x1D, Control::none, int_bit[4]},
    {PcKey::right, "Right", "\x1b[C", 0x1C, Control::none, int_bit[2]},
    {PcKey::home, "Home", "\x1b[H", 0x50, Control::none, none},
    {PcKey::end, "End", "\x1b[F", 0x51, Control::none, none},
    {PcKey::insert, "Insert", "\x1b[2~", 0x21, Control::none, none},
    {PcKey::del, "Delete", "\x1b[3~", 0x28, Control::none, none},
    {PcKey::f1, "F1", "\x1bOP", 0xA8, Control::none, none},
    {PcKey::f2, "F2", "\x1bOQ", 0xB3, Control::none, none},
    {PcKey::f3, "F3", "\x1bOR", 0xBC, Control::none, none},
    {PcKey::f4, "F4", "\x1bOS", 0xD0, Control::none, none},
    {PcKey::f5, "F5", "\x1b[15~", 0x33, Control::none, none},
    {PcKey::f7, "F7", "\x1b[18~", -1, Control::reset, none},
    {PcKey::f8, "F8", "\x1b[19~", -1, Control::pause, none},
    {PcKey::f9, "F9", "\x1b[20~", -1, Control::brk, none},
    {PcKey::f10, "F10", "\x1b[21~", -1, Control::quit, none},
    {PcKey::f12, "F12", "\x1b[24~", -1, Control::screenshot, none},
};

// INT's other bits on letters at the left of the keyboard, beside the arrows' four.
struct CharMatrix {
    char c;
    MatrixKey matrix;
};
constexpr CharMatrix char_matrix[] = {
    {' ', int_bit[0]}, {'z', int_bit[5]}, {'x', int_bit[6]}, {'c', int_bit[7]},
    {'Z', int_bit[5]}, {'X', int_bit[6]}, {'C', int_bit[7]},
};

constexpr std::string_view unshifted_row = "1234567890-=[]\\;',./`";
constexpr std::string_view shifted_row = "!@#$%^&*()_+{}|:\"<>?~";

}  // namespace

std::span<const SpecialKeyRow> special_keys() {
    return rows;
}

const SpecialKeyRow* special_key(PcKey key) {
    for (const auto& row : rows)
        if (row.key == key) return &row;
    return nullptr;
}

std::optional<std::uint8_t> code_for_character(char c) {
    if (c < ' ' || c > '~') return std::nullopt;
    const auto code = key_for_character(static_cast<std::uint8_t>(c));
    // A character that no row of the key table has gives itself: only those that are not one of
    // the runtime's own codes are let through.
    if (!code || key_character(*code) != static_cast<std::uint8_t>(c)) return std::nullopt;
    return code;
}

MatrixKey matrix_for_character(char c) {
    for (const auto& row : char_matrix)
        if (row.c == c) return row.matrix;
    return none;
}

char shifted(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    const std::size_t at = unshifted_row.find(c);
    return at == std::string_view::npos ? c : shifted_row[at];
}

Control control_for_ctrl(char letter) {
    switch (letter) {
        case 'c':
            return Control::quit;
        case 'b':
            return Control::brk;
        case 'p':
            return Control::pause;
        case 'r':
            return Control::reset;
        case 's':
            return Control::screenshot;
        default:
            return Control::none;
    }
}

}  // namespace tobz::sim::live
