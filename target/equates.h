// SPDX-License-Identifier: GPL-2.0-or-later
// The machine's facts under the names that runtime/common.s and runtime/modules/*.s use. The
// runtime build writes them as the assembler's include file target.inc (`NAME = value`), so the
// Z80 sources name every ROM entry, port, cell of the system and display measure instead of
// writing its number. The CommonModule's own labels are not here: they stay labels in common.s
// and are checked against target/memory_map.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "target/machine.h"
#include "target/memory_map.h"

namespace tobz::target {

// How a value is to be written, never what it is. In the table below addresses and ports are hex,
// while counts, model codes and bank numbers are decimal.
enum class EquateBase : std::uint8_t { hex, decimal };

// One assembler name with its number. Both texts are views, which the table fills from string
// literals; a row built from a temporary string would be left pointing at freed memory.
struct Equate {
    std::string_view name;
    // Wide enough for an address; 8-bit ports and banks widen into it. The display measures are
    // int constants, and brace initialization accepts them only because each fits: a negative one
    // or 65536 would not compile. GLASS_COLUMNS, for example, arrives as 119 + 119 / 5 + 1 = 143.
    std::uint16_t value;
    EquateBase base;
    // A note for the reader of the Z80 sources. Some notes name other rows, such as LINE_COLUMNS
    // or P_POWER, so a renamed row has to be followed here by hand.
    std::string_view what;
};

// Each value is taken from a constant in target/machine.h or, for VSTACK_SIZE,
// target/memory_map.h, so a number is changed there and not here. Values are not unique: 0x5A is
// both P_LCD1B_WRITE and P_LCD0_WRITE, and 0x5B is both matching read ports, so the model must be
// known before either port is used. The two END rows are exclusive: 60 to 71 run forwards up to
// LCD1_FORWARD_END = 72, and 72 to 82 backwards up to LCD1_BACKWARD_END = 83.
inline constexpr Equate assembler_equates[] = {
    {"ROM_MODEL", rom_model_query, EquateBase::hex,
     "B=7, DE=0x0017, HL -> 7 bytes; returns HL -> model code"},
    {"ROM_FILL", rom_fill_cells, EquateBase::hex,
     "A = char, B = count, D = row, E = column of a character cell"},
    {"ROM_KEY_DOWN", rom_key_down, EquateBase::hex,
     "no wait: carry set while a key is down, code in A; C survives"},
    {"ROM_KEY_CHAR", rom_key_char, EquateBase::hex, "A = key code in, A = character code out"},
    {"ROM_KEY_WAIT", rom_key_wait, EquateBase::hex, "A = key code of the key the ROM reports"},
    {"SYS_BYTE", system_byte, EquateBase::hex, "2 while the ROM blanks cells, 0 while it clears"},
    {"ROM_WINDOW", rom_window, EquateBase::hex, "the banked ROM window runs to 0xFFFF"},
    {"P_KEY_LINES", port_key_lines, EquateBase::hex, "in: the selected keyboard matrix lines"},
    {"P_KEY_SELECT", port_key_select, EquateBase::hex, "out: selects keyboard matrix lines"},
    {"P_KEY_EXTRA", port_key_extra, EquateBase::hex, "in: bit 0, one more key"},
    {"P_SPEAKER", port_speaker, EquateBase::hex, "bit 7 drives the speaker"},
    {"P_ROMBANK", port_rom_bank, EquateBase::hex, "selects what the ROM window shows"},
    {"P_BREAK", port_break, EquateBase::hex, "bit 7 set while break is down"},
    {"P_LCD_CMD", port_lcd_command, EquateBase::hex,
     "models 2 up: command (out), busy in bit 7 (in)"},
    {"P_LCD_DATA", port_lcd_data, EquateBase::hex, "models 2 up: data, both ways"},
    {"P_LCD1_CMD", port_lcd1_command, EquateBase::hex, "model 1: both controllers' command"},
    {"P_LCD1A_WRITE", port_lcd1_first_write, EquateBase::hex, "model 1: first controller data"},
    {"P_LCD1A_READ", port_lcd1_first_read, EquateBase::hex, "model 1: first controller read"},
    {"P_LCD1B_WRITE", port_lcd1_second_write, EquateBase::hex, "model 1: second controller data"},
    {"P_LCD1B_READ", port_lcd1_second_read, EquateBase::hex, "model 1: second controller read"},
    {"P_LCD0_CMD", port_lcd0_command, EquateBase::hex, "model 0 command port"},
    {"P_LCD0_WRITE", port_lcd0_write, EquateBase::hex, "model 0: data"},
    {"P_LCD0_READ", port_lcd0_read, EquateBase::hex, "model 0: data read"},
    {"P_POWER", port_power, EquateBase::hex, "model 2: 1 while a program runs"},
    {"MODEL_POWER", model_with_power_port, EquateBase::decimal, "the model with P_POWER"},
    {"FONT_BANK0", font_bank_model0, EquateBase::decimal, "ROM bank of the font on model 0"},
    {"FONT_BANK", font_bank_others, EquateBase::decimal, "ROM bank of the font on the others"},
    {"LOGICAL_COLUMNS", logical_columns, EquateBase::decimal,
     "display columns 0-239; line 1 starts at LINE_COLUMNS"},
    {"LINE_COLUMNS", line_columns, EquateBase::decimal, "columns of one display line"},
    {"LINE_ROWS", line_rows, EquateBase::decimal, "pixel rows of one display line"},
    {"VIEW_ROWS", view_rows, EquateBase::decimal, "pixel rows of the whole display"},
    {"CELL_COLUMNS", cell_columns, EquateBase::decimal, "columns of one character cell"},
    {"VSTACK_SIZE", vstack_size, EquateBase::decimal, "bytes of the ring vstack"},
    {"GLASS_COLUMNS", glass_columns, EquateBase::decimal, "physical columns of one line"},
    {"SPLIT_COLUMNS", split_columns, EquateBase::decimal,
     "models 0, 1: columns that run forwards on a line's page"},
    {"LCD1_FORWARD_END", lcd1_second_forward_end, EquateBase::decimal,
     "model 1: end of the second controller's forward run"},
    {"LCD1_BACKWARD_END", lcd1_second_backward_end, EquateBase::decimal,
     "model 1: end of the second controller's backward run"},
};

}  // namespace tobz::target
