// SPDX-License-Identifier: GPL-2.0-or-later
// The flag bits and the per-byte flag tables that every core step looks up.
#pragma once

#include <array>
#include <cstdint>

namespace tobz::sim::z80 {

inline constexpr std::uint8_t flag_c = 0x01, flag_n = 0x02, flag_p = 0x04, flag_x = 0x08,
                              flag_h = 0x10, flag_y = 0x20, flag_z = 0x40, flag_s = 0x80;

// S, Z and the copies of bits 5 and 3 of a result byte; with_parity adds P/V as even parity.
constexpr std::array<std::uint8_t, 256> make_flag_table(bool with_parity) {
    std::array<std::uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        int f = (v & (flag_s | flag_y | flag_x)) | (v == 0 ? flag_z : 0);
        int ones = 0;
        for (int b = 0; b < 8; ++b) ones += (v >> b) & 1;
        if (with_parity && ones % 2 == 0) f |= flag_p;
        table[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(f);
    }
    return table;
}

inline constexpr std::array<std::uint8_t, 256> sz53 = make_flag_table(false);
inline constexpr std::array<std::uint8_t, 256> sz53p = make_flag_table(true);

}  // namespace tobz::sim::z80
