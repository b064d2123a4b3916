// SPDX-License-Identifier: GPL-2.0-or-later
// Random expressions of the dialect as small trees, rendered to source text. The tree exists
// only so that a failing expression can be shrunk; its meaning always comes from reading the
// rendered text (dialect_eval.h), never from the tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/differential/support/entropy.h"

namespace tobz::harness {

struct GenExpr;

struct GenTerm {
    enum class Kind { number, quoted, variable, function, group, pi, zero };
    Kind kind = Kind::number;
    std::string text;           // digits, quoted text, the letter, or the keyword
    std::vector<GenExpr> args;  // function and group: 1, pi: 2
    int style = 0;              // how a function is written: NAME(x), NAME x, (NAME x)
    bool blank = false;         // blanks around this term
};

struct GenExpr {
    GenTerm head;
    struct Step {
        std::string op;
        GenTerm operand;
    };
    std::vector<Step> steps;
};

struct ExprOptions {
    std::string variables = "@ABCDEFGHIJKLMNOPQSTUVWXYZabcdefghijklmnopqstuvwxyz";
    bool use_read = false;     // READ (the caller keeps it within its DATA)
    bool use_aread = false;    // AREAD
    bool use_pi = false;       // PI (defined only off the display)
    bool use_unknown = false;  // INKEY$, INPUT, INT, PEEK, RND: fine to compile, not to compare
    int max_depth = 4;
    int max_steps = 4;
};

GenExpr generate_expression(Entropy& rng, const ExprOptions& options, int depth = 0);
std::string render(const GenExpr& e);
// Every expression one simplification away from e: a step dropped, a term replaced by one of
// its operands or by a plain constant. Shrinking keeps the first that still fails.
std::vector<GenExpr> simplifications(const GenExpr& e);

}  // namespace tobz::harness
