// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/differential/support/expr_gen.h"

#include <cctype>

namespace tobz::harness {

namespace {

constexpr const char* operators[] = {"+", "-", "AND", "OR", "*", "/", "%"};
// generate_term picks by index: the first seven slots are this table, with "(" at 6 marking a
// group, and slots 7 and 8 are unknown_functions. Adding or moving an entry means changing the
// numbers there.
constexpr const char* defined_functions[] = {"ABS", "SGN", "EXP", "LOG", "SQR", "{", "("};
constexpr const char* unknown_functions[] = {"PEEK", "RND"};
constexpr const char* unknown_zero[] = {"INKEY$", "INPUT", "INT"};

GenTerm number_term(unsigned value) {
    GenTerm t;
    t.kind = GenTerm::Kind::number;
    t.text = std::to_string(value);
    return t;
}

// One draw from 0 to 99 selects the form, and a form that is not allowed falls through to the
// later ones. With the default options a term that may nest is a function or group for 30 of the
// 100 values, a variable for 40, a quoted string for 6 and a number for 24. The order of draws
// matters: changing it changes what a given seed produces.
GenTerm generate_term(Entropy& rng, const ExprOptions& o, int depth) {
    GenTerm t;
    t.blank = rng.chance(25);
    unsigned pick = rng.below(100);
    // This limit ends the recursion. An exhausted ByteEntropy answers 0 every time, which picks a
    // function at each level until max_depth forbids it.
    bool may_nest = depth < o.max_depth;
    if (may_nest && pick < 30) {
        unsigned f = rng.below(o.use_unknown ? 9 : 7);
        t.kind = f == 6 ? GenTerm::Kind::group : GenTerm::Kind::function;
        t.text = f < 7 ? defined_functions[f] : unknown_functions[f - 7];
        t.style = static_cast<int>(rng.below(3));
        t.args.push_back(generate_expression(rng, o, depth + 1));
        return t;
    }
    if (may_nest && o.use_pi && pick < 34) {
        t.kind = GenTerm::Kind::pi;
        t.text = "PI";
        t.style = static_cast<int>(rng.below(3));
        t.args.push_back(generate_expression(rng, o, depth + 1));
        t.args.push_back(generate_expression(rng, o, depth + 1));
        return t;
    }
    if (pick < 40) {
        if (o.use_read && rng.chance(50)) {
            t.kind = GenTerm::Kind::zero;
            t.text = "READ";
            return t;
        }
        if (o.use_aread && rng.chance(60)) {
            t.kind = GenTerm::Kind::zero;
            t.text = "AREAD";
            return t;
        }
        if (o.use_unknown && rng.chance(30)) {
            t.kind = GenTerm::Kind::zero;
            t.text = unknown_zero[rng.below(3)];
            return t;
        }
    }
    if (pick < 70 && !o.variables.empty()) {
        t.kind = GenTerm::Kind::variable;
        t.text =
            std::string(1, o.variables[rng.below(static_cast<std::uint32_t>(o.variables.size()))]);
        return t;
    }
    if (pick < 76) {
        t.kind = GenTerm::Kind::quoted;
        // Neither a quote nor a line end may be added here, since either would end the string
        // early when it is read back.
        static constexpr char printable[] = "ABCXYZ019 +*@";
        unsigned len = rng.below(4);  // an empty pair of quotes is 0, several characters the last
        t.text = "\"";
        for (unsigned i = 0; i < len; ++i) t.text += printable[rng.below(sizeof printable - 1)];
        t.text += "\"";
        return t;
    }
    // One number in ten lies in 256 to 999 to exercise the byte wrap of literals. Of the others,
    // 30 percent are drawn from 0 to 3 and the rest from the full byte range.
    unsigned v =
        rng.chance(10) ? 256 + rng.below(744) : (rng.chance(30) ? rng.below(4) : rng.below(256));
    return number_term(v);
}

// Appends a token, adding a blank where it is asked for or where the text would otherwise change
// meaning: "A" followed by "AND" needs one, "A" followed by "+" does not. The "$" counts as a word
// character because INKEY$ ends in it. Output never starts with a blank.
void put(std::string& out, const std::string& token, bool blank) {
    if (token.empty()) return;
    bool need = blank;
    if (!out.empty()) {
        unsigned char a = static_cast<unsigned char>(out.back());
        unsigned char b = static_cast<unsigned char>(token.front());
        // Two words or numbers run together would read as one.
        if ((std::isalnum(a) || a == '$') && std::isalnum(b)) need = true;
    }
    if (need && !out.empty() && out.back() != ' ') out += ' ';
    out += token;
    if (blank) out += ' ';
}

void render_expr(std::string& out, const GenExpr& e);

void render_term(std::string& out, const GenTerm& t) {
    switch (t.kind) {
        case GenTerm::Kind::number:
        case GenTerm::Kind::quoted:
        case GenTerm::Kind::variable:
        case GenTerm::Kind::zero:
            put(out, t.text, t.blank);
            return;
        case GenTerm::Kind::group:
            put(out, "(", t.blank);
            render_expr(out, t.args[0]);
            put(out, ")", t.blank);
            return;
        case GenTerm::Kind::function:
            // The styles are not equivalent once more text follows. "ABS(255)+2" and "ABS 255+2"
            // both take the sum as operand and give 1, whereas in "(ABS 255)+2" the ")" ends the
            // operand first, giving 3.
            if (t.style == 0) {
                put(out, t.text, false);
                put(out, "(", false);
                render_expr(out, t.args[0]);
                put(out, ")", t.blank);
            } else if (t.style == 1) {
                put(out, t.text, true);
                render_expr(out, t.args[0]);
            } else {
                put(out, "(", t.blank);
                put(out, t.text, true);
                render_expr(out, t.args[0]);
                put(out, ")", t.blank);
            }
            return;
        case GenTerm::Kind::pi:
            if (t.style == 0) {
                put(out, "PI(", false);
                render_expr(out, t.args[0]);
                put(out, ",", false);
                render_expr(out, t.args[1]);
                put(out, ")", t.blank);
            } else if (t.style == 1) {
                put(out, "(PI ", false);
                render_expr(out, t.args[0]);
                // This blank must stay, as without a comma it is what separates the operands: 12
                // and 3 would otherwise read as 123.
                put(out, " ", false);  // the comma is optional
                render_expr(out, t.args[1]);
                put(out, ")", t.blank);
            } else {
                put(out, "(PI ", false);
                render_expr(out, t.args[0]);
                put(out, ",", true);
                render_expr(out, t.args[1]);
                put(out, ")", t.blank);
            }
            return;
    }
}

void render_expr(std::string& out, const GenExpr& e) {
    render_term(out, e.head);
    for (const auto& s : e.steps) {
        // Only AND and OR begin with a letter. They get blanks on both sides, while the symbols
        // are written tight unless a neighbouring term brings its own.
        bool word = std::isalpha(static_cast<unsigned char>(s.op[0])) != 0;
        put(out, s.op, word);
        render_term(out, s.operand);
    }
}

// Appends variants of one term to out without clearing it, constants first. The numbers 0 and 1
// get no constant replacements, so swapping constants comes to an end there.
void term_simplifications(const GenTerm& t, std::vector<GenTerm>& out) {
    if (t.kind != GenTerm::Kind::number) {
        out.push_back(number_term(0));
        out.push_back(number_term(1));
        out.push_back(number_term(200));
    } else if (t.text != "0" && t.text != "1") {
        out.push_back(number_term(0));
        out.push_back(number_term(1));
    }
    for (std::size_t i = 0; i < t.args.size(); ++i) {
        // The operand on its own, in a group so it stays one term.
        GenTerm g;
        g.kind = GenTerm::Kind::group;
        g.args.push_back(t.args[i]);
        out.push_back(g);
        // An operand without steps is already a single term and can take the place of t without
        // parentheses.
        if (t.args[i].steps.empty()) out.push_back(t.args[i].head);
        // Calls back into simplifications, so changes at every depth of the tree are offered, each
        // wrapped in a full copy of t.
        for (GenExpr& a : simplifications(t.args[i])) {
            GenTerm copy = t;
            copy.args[i] = std::move(a);
            out.push_back(std::move(copy));
        }
    }
    // Dropping the flag cannot join two words, because put still inserts the blanks that are
    // needed.
    if (t.blank) {
        GenTerm copy = t;
        copy.blank = false;
        out.push_back(copy);
    }
    if (t.kind == GenTerm::Kind::function && t.style != 0) {
        GenTerm copy = t;
        copy.style = 0;
        out.push_back(copy);
    }
}

}  // namespace

// The head is built at the given depth but step operands one level deeper, so together with
// max_depth the tree stays finite whatever rng returns.
GenExpr generate_expression(Entropy& rng, const ExprOptions& options, int depth) {
    GenExpr e;
    e.head = generate_term(rng, options, depth);
    // Nested expressions are kept shorter: with max_steps 4 the outermost has 0 to 4 steps and
    // inner ones 0 to 3.
    int max_steps = depth == 0 ? options.max_steps : options.max_steps / 2 + 1;
    unsigned n = rng.below(static_cast<std::uint32_t>(max_steps) + 1);
    for (unsigned i = 0; i < n; ++i) {
        GenExpr::Step s;
        s.op = operators[rng.below(7)];
        s.operand = generate_term(rng, options, depth + 1);
        e.steps.push_back(std::move(s));
    }
    return e;
}

// Trailing blanks are trimmed and put adds no leading one, so the text starts on an operand, as
// eval_expression needs.
std::string render(const GenExpr& e) {
    std::string out;
    render_expr(out, e);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Order matters to a caller that keeps the first failing candidate: the cut that removes all steps
// comes first, then single steps, then changes inside terms. Candidates may repeat; with one step,
// the first two are the same.
std::vector<GenExpr> simplifications(const GenExpr& e) {
    std::vector<GenExpr> out;
    if (!e.steps.empty()) {
        GenExpr head_only;
        head_only.head = e.head;
        out.push_back(head_only);
    }
    for (std::size_t i = 0; i < e.steps.size(); ++i) {
        GenExpr copy = e;
        // The operator goes together with its right operand, so the rest still parses: A+B*C
        // without its first step is A*C.
        copy.steps.erase(copy.steps.begin() + static_cast<std::ptrdiff_t>(i));
        out.push_back(std::move(copy));
    }
    std::vector<GenTerm> terms;
    term_simplifications(e.head, terms);
    for (GenTerm& t : terms) {
        GenExpr copy = e;
        copy.head = std::move(t);
        out.push_back(std::move(copy));
    }
    for (std::size_t i = 0; i < e.steps.size(); ++i) {
        // The previous round's terms were moved from, and term_simplifications only appends, so
        // the list must be emptied first.
        terms.clear();
        term_simplifications(e.steps[i].operand, terms);
        for (GenTerm& t : terms) {
            GenExpr copy = e;
            copy.steps[i].operand = std::move(t);
            out.push_back(std::move(copy));
        }
    }
    return out;
}

}  // namespace tobz::harness
