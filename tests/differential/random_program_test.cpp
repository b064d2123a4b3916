// SPDX-License-Identifier: GPL-2.0-or-later
// Random valid programs: each compiles, compiles the same twice, its listing assembles with
// sdasz80 to exactly the bytes of its image, and it runs without a machine fault until it ends
// or meets its T-state bound.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "driver/compile_driver.h"
#include "fileio/intel_hex.h"
#include "tests/differential/support/entropy.h"
#include "tests/differential/support/program_gen.h"
#include "tests/differential/support/test_seed.h"
#include "tests/support/run_helpers.h"

using namespace tobz::harness;

namespace {

constexpr int program_count = 400;
constexpr int assembled_count = 120;  // each costs two child processes
constexpr std::uint64_t tstate_bound = 30'000'000;

std::uint64_t base_seed() {
    return test_seed(0x70B2'0000'0000ull);
}

std::string program_for(std::uint64_t seed) {
    SeededEntropy rng(seed);
    ProgramOptions o;
    o.main_lines = 4 + static_cast<int>(rng.below(20));
    o.subroutines = static_cast<int>(rng.below(4));
    return generate_program(rng, o);
}

// The listing's one form that sdasz80 encodes otherwise (22 nn nn) is spelled out as bytes.
std::string as_assembler_source(std::string listing) {
    const std::string store = "\tld (#datap),hl\n";
    for (std::size_t at; (at = listing.find(store)) != std::string::npos;)
        listing.replace(at, store.size(), "\t.db 0xed,0x63\n\t.dw datap\n");
    return listing;
}

}  // namespace

TEST(RandomPrograms, CompileTheSameTwiceAndRunWithoutFault) {
    std::uint64_t seed0 = base_seed();
    int ended = 0;
    for (int i = 0; i < program_count; ++i) {
        std::uint64_t seed = seed0 + static_cast<std::uint64_t>(i);
        std::string src = program_for(seed);
        auto a = tobz::compile_text(src);
        ASSERT_EQ(a.status, 0) << "seed " << seed << "\n" << a.err << src;
        auto b = tobz::compile_text(src);
        ASSERT_EQ(a.listing, b.listing) << "seed " << seed;
        ASSERT_EQ(a.image, b.image) << "seed " << seed;
        ASSERT_EQ(a.out, b.out) << "seed " << seed;
        SimRun run = run_image(a.image, tstate_bound);
        ASSERT_FALSE(is_machine_fault(run.result.reason))
            << "seed " << seed << ": " << tobz::sim::describe(run.result.reason) << " at pc "
            << std::hex << run.result.pc << "\n"
            << src;
        if (run.result.reason == tobz::sim::StopReason::returned) ++ended;
    }
    // The generator's loops are counted: most programs must get to their end, or the check
    // above would mostly look at programs stuck in a wait.
    EXPECT_GT(ended, program_count / 2);
}

#if defined(SDASZ80) && defined(SDLDZ80)
TEST(RandomPrograms, ListingAssemblesToTheImage) {
    std::uint64_t seed0 = base_seed() ^ 0x5A5A;
    for (int i = 0; i < assembled_count; ++i) {
        std::uint64_t seed = seed0 + static_cast<std::uint64_t>(i);
        std::string src = program_for(seed);
        auto c = tobz::compile_text(src);
        ASSERT_EQ(c.status, 0) << c.err;
        ScratchDir dir;
        write_file(dir / "p.asm", as_assembler_source(c.listing));
        CliResult as =
            run_process(SDASZ80, {"-g", "-o", (dir / "p.rel").string(), (dir / "p.asm").string()});
        ASSERT_EQ(as.status, 0) << "seed " << seed << "\n" << as.out << as.err << src;
        CliResult ld = run_process(SDLDZ80, {"-n", "-i", "-b", "_CODE=0x0100", "-g", "datap=0x010c",
                                             (dir / "p.ihx").string(), (dir / "p.rel").string()});
        ASSERT_EQ(ld.status, 0) << "seed " << seed << "\n" << ld.out << ld.err;
        tobz::fileio::InputError why;
        auto assembled = tobz::fileio::hex_bytes(read_file(dir / "p.ihx"), &why);
        ASSERT_TRUE(assembled) << why.message;
        std::map<std::uint32_t, std::uint8_t> image;
        for (std::size_t k = 0; k < c.image.size(); ++k)
            image[0x0100 + static_cast<std::uint32_t>(k)] = c.image[k];
        if (*assembled != image) {
            // Name the first differing address, which the listing shows.
            std::uint32_t at = 0;
            for (auto& [addr, byte] : image) {
                auto it = assembled->find(addr);
                if (it == assembled->end() || it->second != byte) {
                    at = addr;
                    break;
                }
            }
            FAIL() << "seed " << seed << ": listing and image differ at 0x" << std::hex << at
                   << " (sizes " << std::dec << assembled->size() << " and " << image.size()
                   << ")\n"
                   << src;
        }
    }
}
#endif
