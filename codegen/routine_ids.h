// SPDX-License-Identifier: GPL-2.0-or-later
// RoutineIds that the compiler names directly. The keyword tables carry the others.
#pragma once

#include "scanner/source_cursor.h"

namespace tobz::routine {

inline constexpr RoutineId none = 0;
inline constexpr RoutineId array_get = 4;
inline constexpr RoutineId array_set = 5;
inline constexpr RoutineId dms = 15;
inline constexpr RoutineId div = 14;
inline constexpr RoutineId mod = 23;
inline constexpr RoutineId mul = 24;
inline constexpr RoutineId print = 30;
inline constexpr RoutineId printstr = 31;

// Bit 7 set: compiled inline, not called.
inline constexpr RoutineId inline_flag = 0x80;
inline constexpr RoutineId op_add = 128;
inline constexpr RoutineId op_sub = 129;
inline constexpr RoutineId op_and = 130;
inline constexpr RoutineId op_or = 131;
inline constexpr RoutineId jp_c = 132;
inline constexpr RoutineId jp_nc = 133;
inline constexpr RoutineId jp_nz = 134;
inline constexpr RoutineId jp_z = 135;

constexpr bool is_inline(RoutineId id) {
    return (id & inline_flag) != 0;
}

}  // namespace tobz::routine
