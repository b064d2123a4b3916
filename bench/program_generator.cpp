// SPDX-License-Identifier: GPL-2.0-or-later
#include "bench/program_generator.h"

#include <array>
#include <string_view>

namespace tobz::bench {

namespace {

// Upper case and signs only: the listing names #a and #A alike, and the benchmark assembles the
// listing.
constexpr std::string_view label_seconds = "ABCDEFGHIJKLMNOPQRSTUVWXYZ;<=>?@";
constexpr std::string_view block_sigils = "#%&";
constexpr int subroutines = 16;

std::string block_label(int index) {
    const auto sigil = block_sigils[static_cast<std::size_t>(index) / label_seconds.size()];
    const auto second = label_seconds[static_cast<std::size_t>(index) % label_seconds.size()];
    return {sigil, second};
}

std::string subroutine_label(int index) {
    return {'$', label_seconds[static_cast<std::size_t>(index % subroutines)]};
}

const std::string data_label = "$@";

char variable(int index) {
    return static_cast<char>('A' + index % 26);
}

// RESTORE is left out: its listing line names datap, which the listing leaves undefined, and
// the benchmark assembles that listing to compare images. READ without it is still a valid call.
//
// One line of module calls per block, rotating so that the first blocks already reach all the
// modules; each line is a few calls with inline data where the keyword takes some.
constexpr std::array<std::string_view, 8> module_lines = {
    "X=RND 6+1: PRINT X: LPRINT Y: \"BLOCK TEXT\"",
    "{10=1,2,3: {20;0102030405: R=SQR 5: Q={7",
    "GRAD 1C2251: DEG 7F417F: ON 10,2: COS 0,9",
    "TRON X,3: TROFF X,4: Y=PI(X,3): CLS 15: CURSOR 0",
    "Z=A*B/C%D: W=ABS Z+SGN W+EXP 3+LOG 8",
    "DIM A: B=AREAD: VAL: VAL: K=PEEK 5: POKE 127: CHR$ 65",
    "DMS \"5??FF\": SIN 0,0: WAIT 0: PAUSE 0: BEEP 1: CLEAR 0",
    "Q=READ: K=INKEY$: IF K=1 K=INPUT: IF K=2 K=INT: IF K=3 STOP",
};

struct BlockNames {
    std::string label, next, previous, subroutine;
};

// Half a block: a dozen lines of expressions, conditions, jumps and calls; the first half of a
// block carries its label.
void append_half(std::string& out, int index, int& line_number, const BlockNames& names,
                 bool first_half) {
    const auto n = std::to_string(index % 200);
    const char a = variable(index);
    const char b = variable(index + 7);
    const char c = variable(index + 13);
    auto line = [&](std::string_view text) {
        out += std::to_string(line_number) + " ";
        out += text;
        out += '\n';
        line_number += 10;
    };
    const auto head = first_half ? names.label + " " : std::string{};
    line(head + a + "=" + b + "+" + c + "-" + n + " OR 1: " + b + "=" + a + "+1");
    line(std::string{"REM BLOCK "} + n + ": A CHAIN OF FORWARD JUMPS");
    line("REM EACH BLOCK JUMPS TO THE NEXT, BACK TO THE ONE BEFORE AND TO A SUBROUTINE");
    line(std::string{"IF "} + a + "<" + b + " GOTO " + names.next);
    line(std::string{"IF "} + a + "=" + n + " " + b + "=" + b + "+1: " + c + "=" + c + "-1");
    line(std::string{"IF "} + a + "\\" + c + " GOSUB " + names.subroutine);
    const auto module_line = static_cast<std::size_t>(index * 2 + (first_half ? 0 : 1));
    line(std::string{module_lines[module_line % module_lines.size()]});
    line(std::string{c} + "=(" + a + "+" + b + ")-(" + c + " AND 15)");
    line(std::string{"IF "} + c + ">=" + a + "+1 " + a + "=" + a + " OR " + b);
    line("REM INLINE MACHINE CODE: TWO INCREMENTS OF A");
    line("!3A14013C3C321401");
    if (!names.previous.empty()) {
        line(std::string{"IF "} + b + "=200 GOTO " + names.previous);
    } else {
        line("IF A>=200 GOTO ^");
    }
}

void append_block(std::string& out, int index, int line_number) {
    const BlockNames names{block_label(index), block_label(index + 1),
                           index > 0 ? block_label(index - 1) : std::string{},
                           subroutine_label(index)};
    append_half(out, index, line_number, names, true);
    append_half(out, index, line_number, {names.label, names.next, names.label, names.subroutine},
                false);
}

}  // namespace

std::string generate_program(int blocks) {
    std::string out = "REM GENERATED FOR TIMING THE COMPILER\n";
    int line_number = 10;
    for (int i = 0; i < blocks; ++i) {
        append_block(out, i, line_number);
        line_number += 300;
    }
    out += block_label(blocks) + " END\n";
    for (int i = 0; i < subroutines && i < blocks; ++i) {
        out += subroutine_label(i) + " A=A+1: RETURN\n";
    }
    out += data_label + " DATA 1,2,3,\"A\",5,6,7,8\n";
    return out;
}

}  // namespace tobz::bench
