// SPDX-License-Identifier: GPL-2.0-or-later
// The image's memory map: where it loads, where the CommonModule ends and the user code starts,
// and every CommonModule label whose address is binding. The labels are one list
// (TOBZ_COMMON_LABELS): the named constants and binding_addresses[] both derive from it, and the
// runtime build checks each entry against the linker's symbol output of runtime/common.s, so
// these are the only hand-written CommonModule addresses and a wrong one stops the build.
#pragma once

#include <cstdint>
#include <string_view>

#include "target/machine.h"

namespace tobz::target {

// The system calls the image at its first byte.
inline constexpr std::uint16_t load_address = 0x0100;
inline constexpr std::uint16_t user_code_start = 0x0691;
inline constexpr std::uint16_t common_module_size = user_code_start - load_address;  // 1425
inline constexpr std::uint16_t image_capacity = 32768;  // buffer for target 0x0100-0x80FF
// clear_display writes the system byte at every start and restart, so an image byte there would
// be overwritten before it runs: the image has to end just below it (0x0100-0x790C).
inline constexpr std::uint16_t image_end = system_byte;

// Every label of the CommonModule whose address is binding, in address order: the RAM cells, the
// start of each routine and table of the block layout, and the program level.
#define TOBZ_COMMON_LABELS(X)   \
    X(saved_sp, 0x0103)         \
    X(model, 0x0105)            \
    X(font_bank, 0x0106)        \
    X(font_base, 0x0107)        \
    X(graph_x, 0x0109)          \
    X(graph_y, 0x010A)          \
    X(note_len, 0x010B)         \
    X(datap, 0x010C)            \
    X(vstack_ptr, 0x010E)       \
    X(rnd_seed, 0x0110)         \
    X(text_col, 0x0112)         \
    X(var_at, 0x0113)           \
    X(var_a, 0x0114)            \
    X(alt_vars, 0x012E)         \
    X(array_area, 0x0149)       \
    X(vstack, 0x0249)           \
    X(init_runtime, 0x02C9)     \
    X(find_font, 0x030F)        \
    X(match_font_probe, 0x0335) \
    X(clear_display, 0x0346)    \
    X(model_codes, 0x0378)      \
    X(font_probe, 0x037B)       \
    X(put_spaces, 0x0380)       \
    X(print_number, 0x038C)     \
    X(put_char, 0x03B0)         \
    X(draw_glyph, 0x040D)       \
    X(put_column, 0x042D)       \
    X(lcd_address, 0x0447)      \
    X(column_map, 0x04DC)       \
    X(char_substitutes, 0x0554) \
    X(extra_glyphs, 0x0562)     \
    X(read_column, 0x0571)      \
    X(shift_pattern, 0x057B)    \
    X(pixel_address, 0x0591)    \
    X(bit_masks, 0x05AF)        \
    X(play_notes, 0x05B6)       \
    X(note_table, 0x05D9)       \
    X(add_a_to_hl, 0x0604)      \
    X(tone, 0x0609)             \
    X(tone_half, 0x062E)        \
    X(shl_hl_6, 0x0639)         \
    X(shl_hl_2, 0x063F)         \
    X(shl_hl_1, 0x0642)         \
    X(wait_units, 0x0647)       \
    X(short_delay, 0x0661)      \
    X(divide, 0x0666)           \
    X(end_prog, 0x0679)         \
    X(start_prog, 0x0686)       \
    X(restart_prog, 0x068A)

#define TOBZ_LABEL_CONSTANT(name, address) inline constexpr std::uint16_t name = address;
TOBZ_COMMON_LABELS(TOBZ_LABEL_CONSTANT)
#undef TOBZ_LABEL_CONSTANT

struct BindingAddress {
    std::string_view name;  // the label in runtime/common.s
    std::uint16_t address;
};

#define TOBZ_LABEL_ROW(name, address) {#name, address},
inline constexpr BindingAddress binding_addresses[] = {TOBZ_COMMON_LABELS(TOBZ_LABEL_ROW)};
#undef TOBZ_LABEL_ROW

// The ring vstack of DIM and AREAD ends where the start-up code begins; its top, where an empty
// stack points, is its last byte.
inline constexpr std::uint16_t vstack_size = 128;
static_assert(vstack + vstack_size == init_runtime);
inline constexpr std::uint16_t vstack_end = vstack + vstack_size - 1;
// The model query's little program F8 D3 50 C9 (the end of clear_display) runs into model_codes:
// the ROM is pointed at these seven bytes.
inline constexpr std::uint16_t model_query_bytes = model_codes - 4;

}  // namespace tobz::target
