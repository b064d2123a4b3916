// SPDX-License-Identifier: GPL-2.0-or-later
// The facts of the target machine that the compiler, the runtime, the simulator and the tests
// share: the system ROM's entries, the system byte, the I/O ports, RAM and the ROM window, the
// models and the display's geometry. This is their only home: the runtime build writes the
// assembler's equates from here (target/equates.h), and the simulator models what is named here.
#pragma once

#include <cstdint>

namespace tobz::target {

// System ROM entries that the runtime calls.
inline constexpr std::uint16_t rom_model_query = 0xBFD0;  // B=7, DE=0x0017, HL -> 7 bytes
inline constexpr std::uint16_t rom_fill_cells = 0xBFEE;   // A char, B count, D row, E column
inline constexpr std::uint16_t rom_key_down = 0xBE53;     // carry set while a key is down
inline constexpr std::uint16_t rom_key_char = 0xBE56;     // key code in A -> character in A
inline constexpr std::uint16_t rom_key_wait = 0xBCFD;     // waits, key code in A

// The system byte: 2 while the ROM blanks cells, 0 while it clears them. The runtime writes it at
// every start, so no image byte may lie there.
inline constexpr std::uint16_t system_byte = 0x790D;

// RAM is everything below the ROM window; the window shows one 16 KiB ROM bank.
inline constexpr std::uint16_t rom_window = 0xC000;
inline constexpr std::uint32_t ram_end = rom_window;  // one past the last RAM address
inline constexpr std::uint32_t rom_bank_size = 0x10000 - rom_window;

// I/O ports.
inline constexpr std::uint8_t port_key_lines = 0x10;          // in: the selected matrix lines
inline constexpr std::uint8_t port_key_select = 0x11;         // out: selects matrix lines
inline constexpr std::uint8_t port_key_extra = 0x13;          // in: bit 0, one more key
inline constexpr std::uint8_t port_speaker = 0x18;            // out: bit 7 drives the speaker
inline constexpr std::uint8_t port_rom_bank = 0x19;           // selects the bank in the ROM window
inline constexpr std::uint8_t port_break = 0x1F;              // in: bit 7 set while break is down
inline constexpr std::uint8_t port_lcd_command = 0x40;        // models 2 up: command, busy in bit 7
inline constexpr std::uint8_t port_lcd_data = 0x41;           // models 2 up: data, both ways
inline constexpr std::uint8_t port_lcd1_command = 0x50;       // model 1: both controllers' command
inline constexpr std::uint8_t port_lcd1_first_write = 0x56;   // model 1: first controller data
inline constexpr std::uint8_t port_lcd1_first_read = 0x57;    //   and its read port
inline constexpr std::uint8_t port_lcd1_second_write = 0x5A;  // model 1: second controller data
inline constexpr std::uint8_t port_lcd1_second_read = 0x5B;   //   and its read port
inline constexpr std::uint8_t port_lcd0_command = 0x58;       // model 0: command
inline constexpr std::uint8_t port_lcd0_write = 0x5A;         // model 0: data
inline constexpr std::uint8_t port_lcd0_read = 0x5B;          //   and its read port
inline constexpr std::uint8_t port_power = 0x67;              // model 2: 1 while a program runs

// Model codes as the ROM's model query gives them: 0 and 1 have display controllers of their
// own, 2 and up the nibble-addressed one; only model 2 has the power port.
inline constexpr std::uint8_t model_split = 0;
inline constexpr std::uint8_t model_two_chips = 1;
inline constexpr std::uint8_t model_with_power_port = 2;
inline constexpr std::uint8_t known_models = 3;  // the model_codes table holds 0, 1, 2

// The font: model 0 has it in ROM bank 1, every other model in bank 4.
inline constexpr std::uint8_t font_bank_model0 = 1;
inline constexpr std::uint8_t font_bank_others = 4;

// The display: two lines of 120 columns, 7 pixel rows each, addressed as 240 logical columns;
// a character cell is 5 columns, 24 cells to a line.
inline constexpr int line_columns = 120;
inline constexpr int display_lines = 2;
inline constexpr int logical_columns = line_columns * display_lines;  // 240
inline constexpr int line_rows = 7;
inline constexpr int view_rows = line_rows * display_lines;  // 14
inline constexpr int cell_columns = 5;
inline constexpr int cells_per_line = line_columns / cell_columns;  // 24
inline constexpr int display_cells = cells_per_line * display_lines;

// Models 0 and 1 split each line: the first split_columns columns (model 0 counts logical
// columns, model 1 physical ones) run forwards on the line's page, the rest backwards on the page
// 4 higher. Model 1 spreads them over two controllers: physical columns 0-59 forwards on the
// first, 60-71 forwards and 72-82 backwards on the second, 83 up backwards on the first.
inline constexpr int split_columns = 60;
inline constexpr int lcd1_second_forward_end = 72;
inline constexpr int lcd1_second_backward_end = 83;

// The glass leaves out every sixth physical column, so characters stand apart.
constexpr int physical_column(int column_in_line) {
    return column_in_line + column_in_line / cell_columns;
}
inline constexpr int glass_columns = physical_column(line_columns - 1) + 1;  // 143

}  // namespace tobz::target
