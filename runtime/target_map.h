// SPDX-License-Identifier: GPL-2.0-or-later
// The target's memory map as compiled code, the CommonModule and the RuntimeModules share it.
// These are the only hand-written addresses; the runtime build checks every one of them against
// the linker's symbol output of runtime/common.s and fails when one is off.
#pragma once

#include <cstdint>
#include <string_view>

namespace tobz::target {

inline constexpr std::uint16_t load_address = 0x0100;
inline constexpr std::uint16_t common_module_size = 1425;  // 0x0100-0x0690
inline constexpr std::uint16_t user_code_start = 0x0691;
inline constexpr std::uint16_t image_capacity = 32768;  // buffer for target 0x0100-0x80FF

// RAM cells of the CommonModule.
inline constexpr std::uint16_t saved_sp = 0x0103;
inline constexpr std::uint16_t model = 0x0105;
inline constexpr std::uint16_t font_bank = 0x0106;
inline constexpr std::uint16_t font_base = 0x0107;
inline constexpr std::uint16_t graph_x = 0x0109;
inline constexpr std::uint16_t graph_y = 0x010A;
inline constexpr std::uint16_t note_len = 0x010B;
inline constexpr std::uint16_t datap = 0x010C;
inline constexpr std::uint16_t vstack_ptr = 0x010E;
inline constexpr std::uint16_t rnd_seed = 0x0110;
inline constexpr std::uint16_t text_col = 0x0112;
inline constexpr std::uint16_t var_at = 0x0113;
inline constexpr std::uint16_t alt_vars = 0x012E;
inline constexpr std::uint16_t array_area = 0x0149;
inline constexpr std::uint16_t vstack = 0x0249;
inline constexpr std::uint16_t vstack_end = 0x02C8;

// Entries that generated code and RuntimeModules reach by number.
inline constexpr std::uint16_t end_prog = 0x0679;
inline constexpr std::uint16_t restart_prog = 0x068A;
inline constexpr std::uint16_t start_prog = 0x0686;

// System ROM entries and the system byte.
inline constexpr std::uint16_t rom_model_query = 0xBFD0;
inline constexpr std::uint16_t rom_fill_cells = 0xBFEE;
inline constexpr std::uint16_t rom_key_down = 0xBE53;
inline constexpr std::uint16_t rom_key_char = 0xBE56;
inline constexpr std::uint16_t rom_key_wait = 0xBCFD;
inline constexpr std::uint16_t system_byte = 0x790D;
// clear_display writes the system byte at every start and restart, so an image byte there would
// be overwritten before it runs: the image has to end just below it (0x0100-0x790C).
inline constexpr std::uint16_t image_end = system_byte;
inline constexpr std::uint16_t rom_window = 0xC000;

struct BindingAddress {
    std::string_view name;  // the label in runtime/common.s
    std::uint16_t address;
};

// Every label of the CommonModule whose address is binding: the fixed entry table, the start of
// each routine and table of the block layout, and the RAM cells.
inline constexpr BindingAddress binding_addresses[] = {
    {"saved_sp", 0x0103},
    {"model", 0x0105},
    {"font_bank", 0x0106},
    {"font_base", 0x0107},
    {"graph_x", 0x0109},
    {"graph_y", 0x010A},
    {"note_len", 0x010B},
    {"datap", 0x010C},
    {"vstack_ptr", 0x010E},
    {"rnd_seed", 0x0110},
    {"text_col", 0x0112},
    {"var_at", 0x0113},
    {"var_a", 0x0114},
    {"alt_vars", 0x012E},
    {"array_area", 0x0149},
    {"vstack", 0x0249},
    {"init_runtime", 0x02C9},
    {"find_font", 0x030F},
    {"match_font_probe", 0x0335},
    {"clear_display", 0x0346},
    {"model_codes", 0x0378},
    {"font_probe", 0x037B},
    {"put_spaces", 0x0380},
    {"print_number", 0x038C},
    {"put_char", 0x03B0},
    {"draw_glyph", 0x040D},
    {"put_column", 0x042D},
    {"lcd_address", 0x0447},
    {"column_map", 0x04DC},
    {"char_substitutes", 0x0554},
    {"extra_glyphs", 0x0562},
    {"read_column", 0x0571},
    {"shift_pattern", 0x057B},
    {"pixel_address", 0x0591},
    {"bit_masks", 0x05AF},
    {"play_notes", 0x05B6},
    {"note_table", 0x05D9},
    {"add_a_to_hl", 0x0604},
    {"tone", 0x0609},
    {"tone_half", 0x062E},
    {"shl_hl_6", 0x0639},
    {"shl_hl_2", 0x063F},
    {"shl_hl_1", 0x0642},
    {"wait_units", 0x0647},
    {"short_delay", 0x0661},
    {"divide", 0x0666},
    {"end_prog", 0x0679},
    {"start_prog", 0x0686},
    {"restart_prog", 0x068A},
};

}  // namespace tobz::target
