// SPDX-License-Identifier: GPL-2.0-or-later
// What a RoutineId names: nothing (0), a RuntimeModule (its id in target/modules.h), an ALU
// operation compiled inline, or the condition of a jump. The keyword tables and the compiler
// name them through these constants, never by number.
#pragma once

#include "scanner/source_cursor.h"
#include "target/modules.h"

namespace tobz::routine {

inline constexpr RoutineId none = 0;

// Every RuntimeModule by name: routine::print calls module print (routine::int_ is module int).
#define TOBZ_ROUTINE_OF_MODULE(id, length) \
    inline constexpr RoutineId id = target::module_id(target::Module::id);
TOBZ_RUNTIME_MODULES(TOBZ_ROUTINE_OF_MODULE)
#undef TOBZ_ROUTINE_OF_MODULE

constexpr bool is_module(RoutineId id) {
    return id >= 1 && id <= target::module_count;
}

// Bit 7 set: compiled inline, not called.
inline constexpr RoutineId inline_flag = 0x80;
enum InlineOperation : RoutineId { op_add = inline_flag, op_sub, op_and, op_or };

// The conditions of the jumps that IF compiles. They follow the inline operations in the same
// byte only so that routine_name gives their listing text; no keyword table holds them.
enum JumpCondition : RoutineId { jp_c = op_or + 1, jp_nc, jp_nz, jp_z };

constexpr bool is_inline(RoutineId id) {
    return (id & inline_flag) != 0;
}

}  // namespace tobz::routine
