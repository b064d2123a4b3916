// SPDX-License-Identifier: GPL-2.0-or-later
// Every pair of byte operands for "*", "/" and "%", computed by compiled programs in the
// simulator and held against the host. Each program walks 128 left operands by all 256 right
// ones and stores each result at 0x1000 + 256 * (A - first) + B through raw Z80 bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "driver/compile_driver.h"
#include "tests/differential/support/dialect_eval.h"
#include "tests/support/run_helpers.h"

using namespace tobz::harness;

namespace {

constexpr std::uint16_t results = 0x1000;

std::string pairs_program(const char* op, unsigned first) {
    char store[64];
    // push af; ld a,(var_a); sub first; add 0x10; ld h,a; ld a,(var_b); ld l,a; pop af; ld (hl),a
    std::snprintf(store, sizeof store,
                  "!F53A1401D6%02XC61067"
                  "3A15016FF177",
                  first);
    std::string last = std::to_string((first + 128) % 256);
    return "A=" + std::to_string(first) + "\n" +
           "#A B=0\n"
           "#B R=A" +
           op + "B:" + store +
           "\n"
           "B=B+1:IF B\\0 GOTO #B\n"
           "A=A+1:IF A\\" +
           last +
           " GOTO #A\n"
           "END\n";
}

}  // namespace

TEST(Arithmetic, EveryPairOfBytesAgainstTheHost) {
    for (const char* op : {"*", "/", "%"}) {
        for (unsigned first : {0u, 128u}) {
            SCOPED_TRACE(std::string(op) + " from " + std::to_string(first));
            auto c = tobz::compile_text(pairs_program(op, first));
            ASSERT_EQ(c.status, 0) << c.err;
            ASSERT_LT(0x0100 + c.image.size(), results);
            // About 21 million T-states for the slowest of them.
            SimRun run = run_image(c.image, 100'000'000);
            ASSERT_EQ(run.result.reason, tobz::sim::StopReason::returned)
                << tobz::sim::describe(run.result.reason);
            int wrong = 0;
            for (unsigned a = first; a < first + 128; ++a) {
                for (unsigned b = 0; b < 256; ++b) {
                    auto at = static_cast<std::uint16_t>(results + 256 * (a - first) + b);
                    unsigned expected = apply_operator(op, static_cast<std::uint8_t>(a),
                                                       static_cast<std::uint8_t>(b));
                    unsigned got = run.machine->read(at);
                    if (got != expected && ++wrong <= 10) {
                        ADD_FAILURE()
                            << a << op << b << ": simulator " << got << ", host " << expected;
                    }
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// The host side itself, on the values the dialect fixes: a divisor of 0 and the wrap.
TEST(Arithmetic, HostRulesForTheEdges) {
    struct Case {
        const char* op;
        unsigned a, b, result;
    };
    for (Case c :
         {Case{"/", 7, 0, 255}, Case{"%", 7, 0, 0}, Case{"/", 0, 0, 255}, Case{"%", 0, 0, 0},
          Case{"*", 16, 16, 0}, Case{"*", 200, 2, 144}, Case{"/", 200, 7, 28}, Case{"%", 200, 7, 4},
          Case{"-", 0, 1, 255}, Case{"+", 255, 1, 0}}) {
        EXPECT_EQ(
            apply_operator(c.op, static_cast<std::uint8_t>(c.a), static_cast<std::uint8_t>(c.b)),
            c.result)
            << c.a << c.op << c.b;
    }
}
