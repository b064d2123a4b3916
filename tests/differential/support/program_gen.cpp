// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/differential/support/program_gen.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "tests/differential/support/expr_gen.h"

namespace tobz::harness {

namespace {

// Label keys whose listing names are all distinct (#a and #A share label_s_a, so only one
// case is used), handed out once each.
class LabelPool {
  public:
    // Builds 128 keys: four sigils, each with 26 capitals and six signs. The shuffle draws from
    // rng, so the order of labels follows the seed. The pool is never refilled. With the default
    // options a program takes at most 88 keys: seven for each of the 12 main lines (a loop, two
    // loops inside it, two jumps inside each of those), plus the data, end and two subroutine
    // labels. Larger options need a new count.
    explicit LabelPool(Entropy& rng) {
        for (char sigil : std::string("#$%&")) {
            for (char c = 'A'; c <= 'Z'; ++c) keys_.push_back(std::string{sigil, c});
            for (char c : std::string(";<=>?@")) keys_.push_back(std::string{sigil, c});
        }
        for (std::size_t i = keys_.size(); i > 1; --i) {
            std::swap(keys_[i - 1], keys_[rng.below(static_cast<std::uint32_t>(i))]);
        }
    }
    // The pool must not be empty here: back() and pop_back() on an empty vector are undefined.
    std::string take() {
        std::string k = keys_.back();
        keys_.pop_back();
        return k;
    }

  private:
    std::vector<std::string> keys_;
};

std::string hex_bytes(Entropy& rng, unsigned n) {
    std::string s;
    char buf[3];
    for (unsigned i = 0; i < n; ++i) {
        // The buffer holds two digits and the terminator. Case is drawn anew for each byte, so one
        // string can mix both, as in 3Fa0.
        std::snprintf(buf, sizeof buf, rng.chance(50) ? "%02X" : "%02x", rng.byte());
        s += buf;
    }
    return s;
}

// Writes one program from top to bottom. run() sets the order of the parts, main_line() picks the
// shape of a line and simple_statement() fills it. pending_ holds jump targets that are used but
// not yet defined, and current_sub_ is the index of the subroutine being written, -1 in the main
// part. An object serves a single run(), because labels, line numbers and current_sub_ are not
// reset.
class Generator {
  public:
    Generator(Entropy& rng, const ProgramOptions& o) : rng_(rng), opt_(o), labels_(rng) {
        // The same names as vars in variable(), so the loop counters X, Y and Z stay out of both.
        expr_.variables = "@ABCDEFGHIJKLMNOPQRSTUVWabcdefghijklmnopqrstuvw";
        expr_.use_read = true;
        expr_.use_aread = true;
        expr_.use_pi = true;
        expr_.use_unknown = o.keys_and_restart;
        expr_.max_depth = 3;
        expr_.max_steps = 3;
    }

    std::string run() {
        // Names are taken before any text is written, because the main lines refer to subroutines
        // and data that are defined further down.
        data_label_ = labels_.take();
        for (int i = 0; i < opt_.subroutines; ++i) subs_.push_back(labels_.take());
        std::string out;
        line(out, "RESTORE " + data_label_);
        for (int i = 0; i < opt_.main_lines; ++i) main_line(out, 0);
        // Forward targets still open are defined here, before the program ends.
        for (auto& l : pending_) line(out, l);
        pending_.clear();
        // Both endings keep execution from running on into the subroutines and the DATA line.
        // end_label() takes a key only on the GOTO branch, and the line that defines it is written
        // only in that case.
        line(out, rng_.chance(50) ? "END" : "GOTO " + end_label());
        for (std::size_t i = 0; i < subs_.size(); ++i) {
            current_sub_ = static_cast<int>(i);
            line(out, subs_[i] + " " + simple_statement());
            int n = 1 + static_cast<int>(rng_.below(3));
            for (int k = 0; k < n; ++k) line(out, simple_statement());
            line(out, "RETURN");
        }
        line(out, data_label_ + " DATA " + data_list());
        if (!end_label_.empty()) line(out, end_label_ + " END");
        if (opt_.end_marker && rng_.chance(50)) {
            line(out, rng_.chance(50) ? "." : ". anything goes here");
            line(out, "this line is only copied )( !!");
            line(out, "");
        }
        return out;
    }

  private:
    void line(std::string& out, const std::string& text) {
        // The counter advances only for lines that get a number, so the numbers read 10, 20, 30 in
        // order. Number and indent come on top of the length that join() checks.
        if (rng_.chance(15)) out += std::to_string(10 * (++number_)) + " ";
        if (rng_.chance(10)) out += "  ";
        out += text;
        out += "\n";
    }

    std::string end_label() {
        if (end_label_.empty()) end_label_ = labels_.take();
        return end_label_;
    }

    std::string expr() {
        std::string e = render(generate_expression(rng_, expr_));
        // Capping each expression bounds what is built from it: a condition is at most 3 + 60 + 2
        // + 60 = 125 characters.
        return e.size() > 60 ? std::to_string(rng_.byte()) : e;
    }

    std::string data_list() {
        std::string s;
        unsigned n = 1 + rng_.below(6);
        for (unsigned i = 0; i < n; ++i) {
            if (i) s += ",";
            // Numbers go up to 299, so some do not fit in a byte.
            s += rng_.chance(20) ? "\"Q\"" : std::to_string(rng_.below(300));
        }
        return s;
    }

    std::string variable() {
        // X, Y and Z count loops; nothing else writes them.
        static constexpr char vars[] = "@ABCDEFGHIJKLMNOPQRSTUVWabcdefghijklmnopqrstuvw";
        return std::string(1, vars[rng_.below(sizeof vars - 1)]);
    }

    // A statement that neither jumps nor ends, short enough to share a line.
    std::string simple_statement() {
        std::string s = any_simple_statement();
        // Capped expressions can still add up: an array store with two of them reaches 1 + 60 + 1
        // + 60 = 122 characters and gives way to a short PRINT.
        return s.size() <= 110 ? s : "PRINT " + std::to_string(rng_.byte());
    }

    // a, then sep and b if the line stays within what one read of a line takes.
    static std::string join(const std::string& a, const std::string& sep, const std::string& b) {
        // b is dropped whole, never cut. Two statements of 110 with a colon make 221 and fit; a
        // third of 110 would make 332 and is left out.
        return a.size() + sep.size() + b.size() <= 240 ? a + sep + b : a;
    }

    std::string any_simple_statement() {
        // Draws 0 to 2 share the assignment, which makes it three times as likely as any other
        // case; 21 is the one draw left for default.
        switch (rng_.below(22)) {
            case 0:
            case 1:
            case 2:
                return variable() + (rng_.chance(80) ? "=" : " ") + expr();
            case 3: {
                unsigned n = 1 + rng_.below(4);
                // Keeps the last element written at 255 or below: with n = 4 the index is at most
                // 252, and the values go to 252 through 255.
                unsigned idx = rng_.below(257 - n);
                std::string s =
                    (rng_.chance(50) ? "{" : "SQR ") + std::to_string(idx) + "=" + expr();
                for (unsigned i = 1; i < n; ++i) s += "," + expr();
                return s;
            }
            case 4: {
                unsigned n = 1 + rng_.below(8);
                return "{" + std::to_string(rng_.below(257 - n)) + ";" + hex_bytes(rng_, n);
            }
            case 5:
                return "{" + expr() + "=" + expr();
            case 6:
                return "PRINT " + expr();
            case 7:
                return "CURSOR " + expr();
            case 8:
                return "CHR$ " + expr();
            case 9:
                return "CLS " + expr();
            case 10:
                return "DIM " + expr();
            case 11:
                // The + binds tighter than the ?:, so VAL stands alone and the expression belongs
                // to BEEP.
                return rng_.chance(50) ? "VAL" : "BEEP " + expr();
            case 12:
                return "POKE " + expr();
            case 13: {
                static constexpr const char* two[] = {"ON", "TRON", "TROFF", "COS"};
                return std::string(two[rng_.below(4)]) + " " + expr() +
                       (rng_.chance(70) ? "," : " ") + expr();
            }
            case 14:
                return std::string(rng_.chance(50) ? "GRAD " : "DEG ") +
                       hex_bytes(rng_, 1 + rng_.below(6));
            case 15:
                return "\"" + std::string(rng_.chance(30) ? "}A}" : "") + "HI 42\"";
            case 16:
                return "DMS \"" + std::string(rng_.chance(50) ? "0C<" : "9AZ") + "\"";
            case 17:
                return "SIN " + std::to_string(rng_.below(40)) + "," +
                       std::to_string(rng_.below(4));
            case 18:
                return "WAIT " + std::to_string(rng_.below(4));
            case 19:
                return "REM " + std::string(rng_.chance(50) ? "GOTO #Q: PRINT" : "notes");
            case 20:
                return "!" + std::string(rng_.chance(50) ? "00" : "3E" + hex_bytes(rng_, 1));
            default:
                // A subroutine calls only those after it, so calls cannot recurse. With two
                // subroutines, the main part (-1) picks from both, the first (0) only the second,
                // and the last finds none and prints instead.
                if (current_sub_ + 1 < static_cast<int>(subs_.size()) && current_sub_ >= -1)
                    return "GOSUB " +
                           subs_[static_cast<std::size_t>(rng_.below(static_cast<std::uint32_t>(
                                     subs_.size() - static_cast<std::size_t>(current_sub_ + 1)))) +
                                 static_cast<std::size_t>(current_sub_ + 1)];
                return "PRINT " + expr();
        }
    }

    std::string condition() {
        static constexpr const char* ops[] = {">=", "<", "=", "\\", ""};
        std::string op = ops[rng_.below(5)];
        return "IF " + expr() + (op.empty() ? "" : op + expr());
    }

    void main_line(std::string& out, int depth) {
        unsigned pick = rng_.below(100);
        // Nested loops use different counters, Z outside and Y inside, and a third level is
        // refused. At depth 2 such a draw falls through to the X loop below.
        if (pick < 8 && depth < 2) {
            // A counted loop: its counter is written only here.
            std::string counter = depth == 0 ? "Z" : "Y";
            std::string top = labels_.take();
            // Starts at 1 or more, so that counting down meets 0: from 3 the body runs three
            // times.
            line(out, counter + "=" + std::to_string(1 + rng_.below(4)));
            line(out, top + " " + simple_statement());
            int n = 1 + static_cast<int>(rng_.below(2));
            for (int i = 0; i < n; ++i) main_line(out, depth + 1);
            line(out, counter + "=" + counter + "-1:IF " + counter + "\\0 GOTO " + top);
            return;
        }
        if (pick < 12) {
            // X is set on a line of its own because GOTO ^ repeats the line it stands on, and
            // would otherwise set X again each time round.
            line(out, "X=" + std::to_string(1 + rng_.below(3)));
            line(out, simple_statement() + ":X=X-1 IF X\\0 GOTO ^");
            return;
        }
        // The target is defined on a later line, so these jumps only go forward and add no endless
        // loop. With four targets open, the draw falls through to the next branch, which closes
        // one.
        if (pick < 20 && pending_.size() < 4) {
            std::string target = labels_.take();
            line(out, (rng_.chance(50) ? condition() + " GOTO " : "GOTO ") + target);
            pending_.push_back(target);
            return;
        }
        if (pick < 25 && !pending_.empty()) {
            line(out, pending_.back() + (rng_.chance(50) ? "" : " " + simple_statement()));
            pending_.pop_back();
            return;
        }
        if (pick < 35) {
            // Needs no length check: 125 for the condition, a space and 110 for the statement make
            // 236. Only the optional second statement goes through join().
            std::string text = condition() + " " + simple_statement();
            if (rng_.chance(30)) text = join(text, ":", simple_statement());
            line(out, text);
            return;
        }
        if (pick < 38 && opt_.keys_and_restart) {
            static constexpr const char* rare[] = {"IF INKEY$ END", "IF A=1 IF B=2 STOP",
                                                   "IF INT=255 RUN", "X=INPUT"};
            line(out, rare[rng_.below(4)]);
            return;
        }
        if (pick < 42 && !subs_.empty()) {
            int saved = current_sub_;
            current_sub_ = -1;
            line(out, simple_statement() + " GOSUB " +
                          subs_[rng_.below(static_cast<std::uint32_t>(subs_.size()))]);
            current_sub_ = saved;
            return;
        }
        std::string text = simple_statement();
        unsigned more = rng_.below(3);
        for (unsigned i = 0; i < more; ++i)
            text = join(text, rng_.chance(60) ? ":" : " ", simple_statement());
        line(out, text);
    }

    Entropy& rng_;
    ProgramOptions opt_;
    LabelPool labels_;
    ExprOptions expr_;
    std::string data_label_, end_label_;
    std::vector<std::string> subs_;
    std::vector<std::string> pending_;
    int current_sub_ = -1;
    int number_ = 0;
};

}  // namespace

// Each call starts with a full label pool but goes on drawing from the caller's rng, so repeated
// calls give different programs.
std::string generate_program(Entropy& rng, const ProgramOptions& options) {
    return Generator(rng, options).run();
}

}  // namespace tobz::harness
