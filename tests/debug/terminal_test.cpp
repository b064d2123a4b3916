// SPDX-License-Identifier: GPL-2.0-or-later
// tobz-sim --debug driven through its input by a command script, as a person types it; the
// whole output is compared with golden/<name>.txt (TOBZ_UPDATE_GOLDEN=1 rewrites it).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "sim/cli.h"
#include "sim/debug/entry.h"
#include "sim/live/face.h"
#include "tests/sim/golden.h"
#include "tests/support/run_helpers.h"

namespace tobz::test {
namespace {

// Runs whole debugger sessions in process, with string streams in place of the terminal. The
// helper compiles a stored program, feeds it the commands and hands back the exit status and both
// outputs, which the golden tests then compare. The remaining tests build their own scratch folder
// because they need the image path itself, to check a refusal message or to run the same image
// again in batch.
const std::string data = TOBZ_DEBUG_DATA;

struct Debugged {
    int status;
    std::string out, err;
};

// Compiles data/<name>.bas in a scratch folder and debugs it with the commands given; the
// folder's path is left out of the output.
Debugged debug(const std::string& name, const std::string& commands,
               std::vector<std::string> extra = {}) {
    harness::ScratchDir dir;
    harness::write_file(dir / (name + ".bas"), harness::read_file(data + "/" + name + ".bas"));
    // A check that does not stop the test, since gtest's ASSERT macros cannot be used in a
    // function that returns a value; after a failed compile the session is still attempted.
    EXPECT_EQ(harness::run_tobz_args({(dir / (name + ".bas")).string()}).status, 0);
    std::istringstream in(commands);
    std::ostringstream out, err;
    // The debug switch and the image go in front of the caller's own arguments.
    extra.insert(extra.begin(), {"--debug", (dir / (name + ".ihx")).string()});
    const int status = sim::debug::run_tobz_sim(extra, in, out, err, sim::live::Faces{});
    // The scratch folder's path would not match a stored golden file, so "<folder>/leak.bas"
    // becomes "leak.bas". Each erase shortens the text, so searching again from the start comes to
    // an end.
    const auto strip = [&](std::string text) {
        const std::string prefix = dir.path().string() + "/";
        for (auto at = text.find(prefix); at != std::string::npos; at = text.find(prefix))
            text.erase(at, prefix.size());
        return text;
    };
    return {status, strip(out.str()), strip(err.str())};
}

TEST(Terminal, ASessionOfEveryCommand) {
    const Debugged d = debug("calls", harness::read_file(data + "/calls.commands"));
    EXPECT_EQ(d.status, sim::exit_ended);
    EXPECT_EQ(d.err, "");
    sim::test::expect_golden("calls.txt", d.out);
}

// The status is that of the session, which quit ends normally, even though the program itself
// stopped on a fault; a batch run of such a program gives exit_fault instead.
TEST(Terminal, AStackFaultIsNamedAtTheStop) {
    const Debugged d = debug("leak", "run\nbt\nback\nquit\n");
    EXPECT_EQ(d.status, sim::exit_ended);
    sim::test::expect_golden("leak.txt", d.out);
}

TEST(Terminal, RefusesAnImageWithoutItsListing) {
    harness::ScratchDir dir;
    harness::write_file(dir / "p.bas", "10 A=1\n");
    ASSERT_EQ(harness::run_tobz_args({(dir / "p.bas").string()}).status, 0);
    // No commands are supplied: the refusal has to come from the arguments alone.
    std::istringstream in;
    std::ostringstream out, err;
    const std::string image = (dir / "p.ihx").string();
    EXPECT_EQ(sim::debug::run_tobz_sim({"--debug", "--no-listing", image}, in, out, err,
                                       sim::live::Faces{}),
              sim::exit_bad_input);
    // Compared before the second call, which writes to the same err stream and would add to the
    // text.
    EXPECT_EQ(err.str(), "tobz-sim: " + image +
                             ": the debugger needs the listing beside the image (or --listing "
                             "FILE)\n");
    EXPECT_EQ(sim::debug::run_tobz_sim({"--debug", "--source", "/nonexistent.bas", image}, in, out,
                                       err, sim::live::Faces{}),
              sim::exit_bad_input);
}

}  // namespace
}  // namespace tobz::test

namespace tobz::test {
namespace {

// The keys pressed while debugging make a key script that replays the session in a batch run.
TEST(Terminal, RecordsTheKeysPressedWhileDebugging) {
    harness::ScratchDir dir;
    harness::write_file(dir / "ask.bas", "10 A=INPUT\n20 B=INPUT\n");
    ASSERT_EQ(harness::run_tobz_args({(dir / "ask.bas").string()}).status, 0);
    const std::string image = (dir / "ask.ihx").string();
    const std::string record = (dir / "ask.keys").string();
    // Key 7 answers the first INPUT and key 8 the second, with a continue after each so that the
    // program goes on.
    std::istringstream in("run\nkey 7\ncontinue\nkey 8\ncontinue\nquit\n");
    std::ostringstream out, err;
    ASSERT_EQ(sim::debug::run_tobz_sim({"--debug", "--record-keys", record, image}, in, out, err,
                                       sim::live::Faces{}),
              sim::exit_ended)
        << err.str();
    // The status alone would not show this, because quitting at a stop also gives exit_ended.
    EXPECT_NE(out.str().find("The program ended"), std::string::npos) << out.str();
    std::ostringstream batch_out, batch_err;
    // Without keys the batch run is left waiting at an INPUT, so the normal end of the next run
    // must come from the recorded script.
    EXPECT_EQ(sim::run_command({"--quiet", image}, batch_out, batch_err), sim::exit_key_wait);
    EXPECT_EQ(sim::run_command({"--quiet", "--keys", record, image}, batch_out, batch_err),
              sim::exit_ended)
        << harness::read_file(record);
}

}  // namespace
}  // namespace tobz::test
