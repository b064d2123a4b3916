// SPDX-License-Identifier: GPL-2.0-or-later
// A host-side reading of the dialect's expressions: the same grammar as the compiler (strictly
// left to right, byte wrap, a function's operand running on past the ")" of a group), evaluated
// directly instead of compiled. The differential tests hold the simulator's results against it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tobz::harness {

// What an expression can read at run time, and what READ and AREAD change as they go.
struct EvalState {
    std::array<std::uint8_t, 27> vars{};  // "@" then A..Z
    std::array<std::uint8_t, 256> array{};
    std::array<std::uint8_t, 128> vstack{};  // the ring at 0x0249-0x02C8
    int vstack_top = 127;                    // index of the top element; start leaves it at 0x02C8
    std::vector<std::uint8_t> data;          // the DATA bytes RESTORE pointed at
    std::size_t data_pos = 0;
    // Set when the value depends on something the host cannot know (keys, display, READ past
    // the DATA list, PEEK, RND): such an expression proves nothing and is not compared.
    bool undefined = false;

    std::uint8_t& var(char c);
    void push(std::uint8_t v);
    std::uint8_t pop();
};

std::uint8_t apply_operator(std::string_view op, std::uint8_t left, std::uint8_t right);
std::uint8_t apply_function(std::string_view name, std::uint8_t operand, EvalState& state);

// Evaluates the expression at text[pos]; on success pos stands where the compiler's cursor would
// (after a closing ")" or on the first character that is no operator, blanks skipped). nullopt is
// a syntax error, with pos on the character where an operand was missing.
std::optional<std::uint8_t> eval_expression(std::string_view text, std::size_t& pos,
                                            EvalState& state);

}  // namespace tobz::harness
