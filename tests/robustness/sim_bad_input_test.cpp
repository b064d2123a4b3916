// SPDX-License-Identifier: GPL-2.0-or-later
// tobz-sim against malformed HEX files and programs that misbehave: each is refused or stopped
// with its own reason (and exit status), never run on regardless.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver/compile_driver.h"
#include "sim/hex.h"
#include "tests/robustness/support/run_helpers.h"

namespace fs = std::filesystem;
using namespace tobz::robust;
using tobz::sim::StopReason;

namespace {

struct BadHex {
    const char* name;
    std::string text;
    int line;  // the line the error names; 0: the file as a whole
};

const BadHex bad_hex[] = {
    {"bad checksum", ":0101000000FF\n:00000001FF\n", 1},
    {"bad checksum on a later line", ":0101000000FE\n:0101010000FE\n:00000001FF\n", 2},
    {"no colon", "0101000000FE\n:00000001FF\n", 1},
    {"not hex", ":01010000ZZFE\n:00000001FF\n", 1},
    {"odd length", ":0101000000F\n:00000001FF\n", 1},
    {"length field too long", ":0201000000FD\n:00000001FF\n", 1},
    {"record too short", ":0001\n:00000001FF\n", 1},
    {"data in the ROM window", ":01C00000003F\n:00000001FF\n", 1},
    {"record running into the ROM window", ":02BFFF00000040\n:00000001FF\n", 1},
    {"no end record", ":0101000000FE\n", 0},
    {"empty file", "", 0},
    {"binary file",
     std::string("\x7f"
                 "ELF\x02\x01\x01\0\0\0\0\0\xff\xfe\n\x01",
                 17),
     1},
};

}  // namespace

TEST(HexInput, MalformedFilesAreRefusedWithTheirLine) {
    for (const BadHex& c : bad_hex) {
        SCOPED_TRACE(c.name);
        tobz::sim::HexImage image;
        tobz::sim::InputError error;
        EXPECT_FALSE(tobz::sim::parse_hex(c.text, image, error));
        if (c.line) {
            EXPECT_EQ(error.line, c.line);
        }
        EXPECT_FALSE(error.message.empty());

        ScratchDir dir;
        write_file(dir / "bad.ihx", c.text);
        std::string message;
        EXPECT_FALSE(tobz::sim::load_hex_file((dir / "bad.ihx").string(), image, message));
        std::string where =
            (dir / "bad.ihx").string() + ":" + (c.line ? std::to_string(c.line) + ":" : "");
        EXPECT_EQ(message.substr(0, where.size()), where) << message;
    }
}

TEST(HexInput, AWellFormedFileLoads) {
    tobz::sim::HexImage image;
    tobz::sim::InputError error;
    ASSERT_TRUE(tobz::sim::parse_hex(":0201000000C934\n:01BFFF001130\n:00000001FF\n", image, error))
        << error.message;
    ASSERT_EQ(image.segments.size(), 2u);
    EXPECT_EQ(image.segments[1].address, 0xBFFF);
}

namespace {

struct Misbehaviour {
    const char* name;
    const char* source;
    StopReason reason;
};

// Raw bytes let a program do what compiled code never does.
const Misbehaviour misbehaviours[] = {
    {"ends", "A=1\n", StopReason::returned},
    {"never ends", "#A GOTO #A\n", StopReason::tstate_limit},
    {"restarts for ever", "RUN\n", StopReason::tstate_limit},
    {"halts with interrupts off", "!F376\n", StopReason::halt},
    {"jumps into the ROM window", "!C300C0\n", StopReason::rom_window_exec},
    {"calls into the ROM window", "!CD34E1\n", StopReason::rom_window_exec},
    {"jumps to a ROM address without stand-in", "!C300B0\n", StopReason::unknown_rom_entry},
    {"returns into a bare ROM entry", "!2100BEE5C9\n", StopReason::unknown_rom_entry},
};

}  // namespace

TEST(Faults, EachStopsWithItsReason) {
    for (const Misbehaviour& m : misbehaviours) {
        SCOPED_TRACE(m.name);
        auto c = tobz::compile_text(m.source);
        ASSERT_EQ(c.status, 0) << c.err;
        SimRun run = run_image(c.image, 5'000'000);
        EXPECT_EQ(run.result.reason, m.reason) << tobz::sim::describe(run.result.reason);
    }
}

#ifdef TOBZ_SIM_BINARY
TEST(SimCommandLine, MalformedFilesExitWithStatus2) {
    for (const BadHex& c : bad_hex) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        write_file(dir / "bad.ihx", c.text);
        CliResult r = run_process(TOBZ_SIM_BINARY, {(dir / "bad.ihx").string()});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find((dir / "bad.ihx").string()), std::string::npos) << r.err;
    }
}

TEST(SimCommandLine, UnreadableInputExitsWithStatus2) {
    ScratchDir dir;
    fs::create_directory(dir / "dir.ihx");
    for (fs::path p : {dir / "missing.ihx", dir / "dir.ihx"}) {
        SCOPED_TRACE(p.string());
        CliResult r = run_process(TOBZ_SIM_BINARY, {p.string()});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(p.string()), std::string::npos) << r.err;
    }
}

TEST(SimCommandLine, NoArgumentIsAUsageError) {
    CliResult r = run_process(TOBZ_SIM_BINARY, {});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(r.err.empty());
}

TEST(SimCommandLine, ExitStatusOfEachStop) {
    struct Case {
        const char* source;
        int status;
    };
    for (Case c : {Case{"A=1\n", 0}, Case{"#A GOTO #A\n", 3}, Case{"!F376\n", 4},
                   Case{"!C300C0\n", 4}, Case{"!C300B0\n", 4}}) {
        SCOPED_TRACE(c.source);
        ScratchDir dir;
        write_file(dir / "p.bas", c.source);
        CliResult t = run_tobz_args({(dir / "p.bas").string()});
        ASSERT_EQ(t.status, 0) << t.err;
        CliResult r = run_process(TOBZ_SIM_BINARY,
                                  {"--quiet", "--limit", "5000000", (dir / "p.ihx").string()});
        EXPECT_EQ(r.status, c.status) << r.err;
    }
}
#endif

namespace {

// "!" lines of "inc a", 127 to a line.
std::string inc_a_lines(std::size_t incs) {
    std::string src;
    for (std::size_t left = incs; left > 0;) {
        std::size_t k = left < 127 ? left : 127;
        src += "!";
        for (std::size_t i = 0; i < k; ++i) src += "3C";
        src += "\n";
        left -= k;
    }
    return src;
}

// "A=0" is xor a and a store, so the incs start here.
constexpr std::size_t first_inc = 0x0695;

}  // namespace

// Found by the differential expression test: the runtime writes the system byte 0x790D (2, then
// 0) whenever it clears the display, at every start, so code lying over 0x790D would be changed
// before it runs (an "inc a" there became a NOP and A ended one short). Such a program is now
// refused at the line that would reach the byte.
TEST(Faults, CodeOverTheSystemByteIsRefused) {
    const std::size_t incs = 0x7A00 - 0x0691;
    auto c = tobz::compile_text("A=0\n" + inc_a_lines(incs) + "!321401\n");
    EXPECT_EQ(c.status, 1);
    EXPECT_TRUE(c.image.empty());
    // Every full line of incs before it fits; the first one that would reach 0x790D is named.
    const std::size_t line = 1 + (0x790D - first_inc) / 127 + 1;
    const std::string head = "prog.bas:" + std::to_string(line) + ":1:program too large\n!3C3C";
    EXPECT_EQ(c.err.substr(0, head.size()), head) << c.err;
}

// The largest image ends just below the system byte; the runtime's writes there leave every byte
// of it as compiled, and each "inc a" counts.
TEST(Faults, CodeUpToTheSystemByteRunsAsCompiled) {
    const std::size_t store = 3;         // ld (var_a),a
    const std::size_t closing_jump = 3;  // jp end_prog
    const std::size_t incs = 0x790D - first_inc - store - closing_jump;
    auto c = tobz::compile_text("A=0\n" + inc_a_lines(incs) + "!321401\n");
    ASSERT_EQ(c.status, 0) << c.err;
    ASSERT_EQ(c.image.size(), 0x790Du - 0x0100u);
    SimRun run = run_image(c.image, 50'000'000);
    ASSERT_EQ(run.result.reason, StopReason::returned);
    EXPECT_EQ(run.machine->read(0x0114), static_cast<std::uint8_t>(incs));
    EXPECT_FALSE(run.machine->system_byte_writes().empty());
    std::size_t changed = 0;
    for (std::uint16_t address = 0x0691; address < 0x790D; ++address) {
        if (run.machine->read(address) != c.image[address - 0x0100u]) ++changed;
    }
    EXPECT_EQ(changed, 0u);
}
