// SPDX-License-Identifier: GPL-2.0-or-later
// Random expressions, compiled and run in the simulator, against the host's reading of the same
// text (dialect_eval.h). A mismatch is shrunk to a smallest expression that still differs, which
// is printed so that it can join the kept cases below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "driver/compile_driver.h"
#include "tests/differential/support/dialect_eval.h"
#include "tests/differential/support/entropy.h"
#include "tests/differential/support/expr_gen.h"
#include "tests/differential/support/test_seed.h"
#include "tests/support/run_helpers.h"

using namespace tobz::harness;

namespace {

constexpr std::uint16_t results = 0x8800;
constexpr std::size_t per_program = 400;
constexpr std::size_t max_text = 180;

std::string hex_run(const std::uint8_t* bytes, std::size_t n) {
    std::string s;
    char buf[3];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
        s += buf;
    }
    return s;
}

// Source lines that bring a fresh machine into `state`: variables, array, value stack, and the
// DATA bytes still to be read, which follow the program's END under #D.
std::string prologue(const EvalState& state) {
    std::string s;
    for (std::size_t i = 0; i < 27; ++i) {
        char v = i == 0 ? '@' : static_cast<char>('A' + i - 1);
        if (v == 'R') continue;  // R takes the results
        s += std::string(1, v) + "=" + std::to_string(state.vars[i]) + (i % 9 == 8 ? "\n" : ":");
    }
    for (std::size_t at = 0; at < 256; at += 100) {
        std::size_t n = at + 100 <= 256 ? 100 : 256 - at;
        s += "{" + std::to_string(at) + ";" + hex_run(state.array.data() + at, n) + "\n";
    }
    // 128 pushes fill the whole ring; the extra ones leave the top where the state has it.
    std::size_t pushes = 128 + static_cast<std::size_t>((state.vstack_top + 1) % 128);
    for (std::size_t k = 0; k < pushes; k += 16) {
        for (std::size_t j = k; j < k + 16 && j < pushes; ++j)
            s += (j == k ? "DIM " : ":DIM ") + std::to_string(state.vstack[j % 128]);
        s += "\n";
    }
    s += "RESTORE #D\n";
    return s;
}

std::string epilogue(const EvalState& state) {
    std::string s = "END\n#D";
    std::size_t n = state.data.size() - state.data_pos;
    if (n == 0) return s + " DATA 0\n";
    for (std::size_t i = 0; i < n; ++i) {
        if (i % 40 == 0)
            s += i ? "\nDATA " : " DATA ";
        else
            s += ",";
        s += std::to_string(state.data[state.data_pos + i]);
    }
    return s + "\n";
}

std::string store_line(const std::string& expr, std::size_t index) {
    char raw[16];
    auto at = static_cast<unsigned>(results + index);
    std::snprintf(raw, sizeof raw, ":!32%02X%02X", at & 0xFF, at >> 8);  // ld (nn),a
    return "R=" + expr + raw + "\n";
}

EvalState random_state(Entropy& rng) {
    EvalState s;
    for (auto& v : s.vars)
        v = rng.chance(20) ? static_cast<std::uint8_t>(rng.below(3)) : rng.byte();
    for (auto& v : s.array) v = rng.byte();
    for (auto& v : s.vstack) v = rng.byte();
    s.vstack_top = static_cast<int>(rng.below(128));
    s.data.resize(300);
    for (auto& v : s.data) v = rng.byte();
    return s;
}

struct Outcome {
    bool ran = false;
    std::string why;
    std::vector<std::uint8_t> values;
    std::uint64_t tstates = 0;
};

struct BodyRun {
    bool ran = false;
    std::string why;
    std::uint64_t tstates = 0;
    std::unique_ptr<tobz::sim::Machine> machine;
};

// Compiles and runs prologue(state), then body, then the END and the DATA.
BodyRun run_body(const EvalState& state, const std::string& body) {
    std::string src = prologue(state) + body + epilogue(state);
    BodyRun o;
    auto c = tobz::compile_text(src);
    if (c.status != 0) {
        o.why = "does not compile: " + c.err;
        return o;
    }
    // A program of 400 expressions takes under a million T-states; the bound only has to stop
    // one that went wrong.
    SimRun run = run_image(c.image, 20'000'000);
    if (run.result.reason != tobz::sim::StopReason::returned) {
        o.why = std::string("run stopped: ") + tobz::sim::describe(run.result.reason);
        if (const char* dump = std::getenv("TOBZ_TEST_DUMP")) write_file(dump, src);
        return o;
    }
    o.ran = true;
    o.tstates = run.result.tstates;
    o.machine = std::move(run.machine);
    return o;
}

// Compiles and runs one program of expressions from `state`; the values in program order.
Outcome run_expressions(const EvalState& state, const std::vector<std::string>& exprs) {
    std::string body;
    for (std::size_t i = 0; i < exprs.size(); ++i) body += store_line(exprs[i], i);
    BodyRun run = run_body(state, body);
    Outcome o;
    o.ran = run.ran;
    o.why = run.why;
    o.tstates = run.tstates;
    if (!run.ran) return o;
    for (std::size_t i = 0; i < exprs.size(); ++i)
        o.values.push_back(run.machine->read(static_cast<std::uint16_t>(results + i)));
    return o;
}

struct HostValue {
    bool defined;
    std::uint8_t value;
};

HostValue host_value(const std::string& text, EvalState& state) {
    std::size_t pos = 0;
    state.undefined = false;
    auto v = eval_expression(text, pos, state);
    bool whole = pos == text.size();
    return {v.has_value() && whole && !state.undefined, v.value_or(0)};
}

// Does this expression, alone after `state`, still come out differently in the simulator?
bool still_differs(const std::string& text, const EvalState& state) {
    if (text.size() > max_text) return false;
    EvalState host = state;
    HostValue h = host_value(text, host);
    if (!h.defined) return false;
    Outcome o = run_expressions(state, {text});
    return !o.ran || o.values[0] != h.value;
}

GenExpr shrink(GenExpr e, const EvalState& state) {
    int budget = 400;  // runs; a shrink stops there with what it has
    for (bool progress = true; progress && budget > 0;) {
        progress = false;
        for (GenExpr& candidate : simplifications(e)) {
            if (--budget < 0) break;
            if (still_differs(render(candidate), state)) {
                e = std::move(candidate);
                progress = true;
                break;
            }
        }
    }
    return e;
}

std::string describe_state(const EvalState& s) {
    std::string d;
    for (std::size_t i = 0; i < 27; ++i)
        d += std::string(1, i ? static_cast<char>('A' + i - 1) : '@') + "=" +
             std::to_string(s.vars[i]) + " ";
    return d;
}

// The seed, printed so that a failing run can be repeated.
std::uint64_t announced_seed(const char* what, std::uint64_t salt) {
    const std::uint64_t seed = test_seed(0xE0E0'0000'0000ull) ^ salt;
    std::printf("%s seed %llu (repeat with TOBZ_TEST_SEED)\n", what,
                static_cast<unsigned long long>(seed));
    return seed;
}

// Every operand kind the generator knows.
ExprOptions every_operand() {
    ExprOptions options;
    options.variables = "@ABCDEFGHIJKLMNOPQSTUVWXYZabcdefghijklmnopqstuvwxyz";
    options.use_read = true;
    options.use_aread = true;
    options.use_pi = true;
    return options;
}

}  // namespace

TEST(Expressions, RandomExpressionsAgainstTheHost) {
    const std::uint64_t seed = announced_seed("expression", 0);
    SeededEntropy rng(seed);
    const ExprOptions options = every_operand();
    std::size_t compared = 0, programs = 0;
    std::uint64_t most_tstates = 0;
    int failures = 0;
    while (compared < 10'000 && failures < 3) {
        EvalState start = random_state(rng);
        EvalState host = start;
        std::vector<GenExpr> trees;
        std::vector<std::string> texts;
        std::vector<EvalState> before;  // the host state in front of each expression
        std::vector<HostValue> expected;
        while (texts.size() < per_program) {
            GenExpr e = generate_expression(rng, options);
            std::string t = render(e);
            if (t.size() > max_text) continue;
            before.push_back(host);
            expected.push_back(host_value(t, host));
            trees.push_back(std::move(e));
            texts.push_back(std::move(t));
        }
        Outcome o = run_expressions(start, texts);
        ++programs;
        ASSERT_TRUE(o.ran) << o.why;
        most_tstates = std::max(most_tstates, o.tstates);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (!expected[i].defined) continue;
            ++compared;
            if (o.values[i] == expected[i].value) continue;
            ++failures;
            GenExpr small =
                still_differs(texts[i], before[i]) ? shrink(trees[i], before[i]) : trees[i];
            EvalState h = before[i];
            std::string st = render(small);
            HostValue hv = host_value(st, h);
            Outcome alone = run_expressions(before[i], {st});
            ADD_FAILURE() << "expression " << texts[i] << "\n  simulator " << int(o.values[i])
                          << ", host " << int(expected[i].value) << "\n  smallest: " << st
                          << "  simulator "
                          << (alone.ran ? std::to_string(alone.values[0]) : alone.why) << ", host "
                          << int(hv.value) << "\n  with " << describe_state(before[i]);
        }
    }
    std::printf("compared %zu expressions in %zu programs, at most %llu T-states each\n", compared,
                programs, static_cast<unsigned long long>(most_tstates));
    EXPECT_GE(compared, 10'000u);
}

namespace {

struct Kept {
    const char* text;
    unsigned value;  // with A=3 B=5 D=7 X=200, element i of the array = 255 - i
};

// Cases the dialect's reading rules decide, and every shrunk mismatch found so far.
const Kept kept[] = {
    {"A+B*D", 56},                        // strictly left to right
    {"A+(B*D)", 38},    {"ABS(A)-B", 2},  // ABS of A-B: the operand runs on past ")"
    {"(ABS A)-B", 254}, {"1+ABS(A)", 4},      {"SGN(A)-B", 255},  // SGN of 3-5 = 254
    {"EXP(A)+1", 16},                                             // EXP of 4
    {"LOG X", 3},       {"LOG 0", 0},         {"ABS 128", 128},  {"SGN 128", 255},
    {"EXP 255", 128},   {"SQR 5", 250},       {"{A+1", 251},     {"X+X", 144},
    {"7/0", 255},       {"7%0", 0},           {"A*(B+1", 18},  // a missing ")" closes at the end
    {"A)", 3},                                                 // a surplus one ends the expression
    {"((((A))))", 3},   {"\"AB\"", 66},       {"\"\"+1", 1},     {"300", 44},
    {"A+257", 4},       {"PI(X,0)+1", 0},  // off the display: 255, plus 1
    {"A+PI(B,X)*2", 4},                    // (3 + 255) * 2
    {"PI X 0", 255},                       // the comma is optional
    {"a+b", 8},         {"A AND 6 OR 8", 10},
};

EvalState kept_state() {
    EvalState s;
    s.var('A') = 3;
    s.var('B') = 5;
    s.var('D') = 7;
    s.var('X') = 200;
    for (unsigned i = 0; i < 256; ++i) s.array[i] = static_cast<std::uint8_t>(255 - i);
    return s;
}

}  // namespace

TEST(Expressions, KeptCasesOnTheHostAndInTheSimulator) {
    std::vector<std::string> texts;
    for (const Kept& k : kept) {
        EvalState s = kept_state();
        std::size_t pos = 0;
        auto v = eval_expression(k.text, pos, s);
        ASSERT_TRUE(v) << k.text;
        EXPECT_EQ(pos, std::string(k.text).size()) << k.text;
        EXPECT_EQ(*v, k.value) << "host: " << k.text;
        texts.push_back(k.text);
    }
    Outcome o = run_expressions(kept_state(), texts);
    ASSERT_TRUE(o.ran) << o.why;
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(o.values[i], kept[i].value) << "simulator: " << texts[i];
}

TEST(Expressions, ReadAndAreadFollowTheirState) {
    EvalState s = kept_state();
    s.data = {10, 20, 30};
    s.push(1);
    s.push(2);
    std::vector<std::string> texts = {"READ+READ", "AREAD", "AREAD*10", "READ"};
    std::vector<unsigned> want = {30, 2, 10, 30};
    EvalState host = s;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        HostValue h = host_value(texts[i], host);
        EXPECT_TRUE(h.defined);
        EXPECT_EQ(h.value, want[i]) << texts[i];
    }
    Outcome o = run_expressions(s, texts);
    ASSERT_TRUE(o.ran) << o.why;
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(o.values[i], want[i]) << texts[i];
}

namespace {

std::optional<std::uint8_t> defined_value(const std::string& text, EvalState& state) {
    std::size_t pos = 0;
    state.undefined = false;
    auto v = eval_expression(text, pos, state);
    if (!v || pos != text.size() || state.undefined) return std::nullopt;
    return v;
}

bool holds(const std::string& op, std::uint8_t l, std::uint8_t r) {
    if (op == ">=") return l >= r;
    if (op == "<") return l < r;
    if (op == "=") return l == r;
    if (op == "\\") return l != r;
    return l != 0;
}

}  // namespace

// IF in both forms and every comparison, and the array value list, whose element address waits
// in DE while the runtime routines of each value run: the simulator's flags and array against
// the host. Each case is evaluated on a copy of the host state first and kept only when its
// value is defined, so every case is compared.
TEST(Statements, ConditionsAndArrayListsAgainstTheHost) {
    const std::uint64_t seed = announced_seed("statement", 0x1F);
    SeededEntropy rng(seed);
    ExprOptions options = every_operand();
    options.max_depth = 3;
    options.max_steps = 3;
    static constexpr const char* comparisons[] = {">=", "<", "=", "\\", ""};
    std::vector<std::string> labels;
    for (char sigil : std::string("#$%&")) {
        for (char c = 'A'; c <= 'Z'; ++c) labels.push_back({sigil, c});
        for (char c = 'a'; c <= 'z'; ++c) labels.push_back({sigil, c});
    }
    std::erase(labels, std::string("#D"));  // the DATA's
    auto expr = [&] {
        for (;;) {
            std::string t = render(generate_expression(rng, options));
            if (t.size() <= 70) return t;
        }
    };
    std::size_t conditions = 0, stores = 0;
    for (int program = 0; program < 12; ++program) {
        EvalState start = random_state(rng);
        EvalState host = start;
        std::string body;
        std::vector<std::pair<std::string, bool>> flags;  // the IF's text, whether it held
        std::size_t used_labels = 0;
        while (flags.size() < 150) {
            EvalState trial = host;
            unsigned kind = rng.below(4);
            if (kind < 2) {
                std::string op = comparisons[rng.below(5)];
                std::string left = expr(), right = op.empty() ? "" : expr();
                auto l = defined_value(left, trial);
                auto r = op.empty() ? std::optional<std::uint8_t>(0) : defined_value(right, trial);
                if (!l || !r) continue;
                std::string cond = "IF " + left + op + right;
                bool goto_form = kind == 1 && used_labels < labels.size();
                std::string store = "R=R" + store_line("", flags.size()).substr(2);
                if (goto_form) {
                    const std::string& label = labels[used_labels++];
                    body += "R=1:" + cond + " GOTO " + label + "\nR=0\n" + label + " " + store;
                } else {
                    body += "R=0:" + cond + " R=1\n" + store;
                }
                flags.emplace_back(cond + (goto_form ? " GOTO" : ""), holds(op, *l, *r));
            } else {
                std::string line;
                if (kind == 2) {
                    unsigned n = 1 + rng.below(3);
                    unsigned at = rng.below(257 - n);
                    line = "{" + std::to_string(at) + "=";
                    bool ok = true;
                    for (unsigned i = 0; i < n && ok; ++i) {
                        std::string e = expr();
                        auto v = defined_value(e, trial);
                        ok = v.has_value();
                        if (ok) trial.array[at + i] = *v;
                        line += (i ? "," : "") + e;
                    }
                    if (!ok) continue;
                } else {
                    std::string index = expr(), value = expr();
                    auto i = defined_value(index, trial);
                    auto v = i ? defined_value(value, trial) : std::nullopt;
                    if (!v) continue;
                    trial.array[*i] = *v;
                    line = (rng.chance(50) ? "{" : "SQR ") + index + "=" + value;
                }
                body += line + "\n";
                ++stores;
            }
            host = trial;
        }
        BodyRun run = run_body(start, body);
        ASSERT_TRUE(run.ran) << run.why;
        for (std::size_t i = 0; i < flags.size(); ++i) {
            ++conditions;
            unsigned got = run.machine->read(static_cast<std::uint16_t>(results + i));
            EXPECT_EQ(got, flags[i].second ? 1u : 0u) << flags[i].first;
        }
        for (unsigned i = 0; i < 256; ++i) {
            EXPECT_EQ(run.machine->read(static_cast<std::uint16_t>(0x0149 + i)), host.array[i])
                << "array element " << i << " of program " << program;
        }
    }
    std::printf("compared %zu conditions and %zu array stores\n", conditions, stores);
}
