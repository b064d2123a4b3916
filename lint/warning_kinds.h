// SPDX-License-Identifier: GPL-2.0-or-later
// The kinds of warning: each has a name for --warn=no-NAME and for a "warn=no-NAME" marker in a
// REM, and a line that says what sets it off.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tobz::lint {

enum class WarningKind : std::uint8_t {
    then_word,
    else_word,
    let_word,
    loop_word,
    mod_word,
    input_statement,
    lower_case,
    print_text,
    dim_array,
    beep_sound,
    on_goto,
    not_a_function,
    sqr_call,
    function_operand,
    big_constant,
    precedence,
    remainder_label,
    hex_blank,
    unused_label,
    unreachable,
};

struct WarningKindRow {
    WarningKind kind;
    std::string_view name;
    std::string_view trigger;
};

std::span<const WarningKindRow> warning_kinds();
std::optional<WarningKind> warning_kind_named(std::string_view name);
std::string_view warning_kind_name(WarningKind kind);

constexpr std::uint32_t kind_bit(WarningKind kind) {
    return std::uint32_t{1} << static_cast<unsigned>(kind);
}

}  // namespace tobz::lint
