// SPDX-License-Identifier: GPL-2.0-or-later
// The example programs as a user runs them: `tobz examples/X.bas`, then
// `tobz-sim --expect-screen tests/examples/X.screen [--keys examples/X.keys] examples/X.ihx`.
// The programs are copied into the build folder first, so that the outputs land there.
//
// To renew a picture after a deliberate change, run the example and keep what tobz-sim prints:
//   tobz examples/X.bas && tobz-sim [--keys examples/X.keys] examples/X.ihx >
//   tests/examples/X.screen
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver/compile_driver.h"
#include "fileio/whole_file.h"
#include "sim/cli.h"

namespace {

namespace fs = std::filesystem;

const fs::path source_dir = TOBZ_SOURCE_DIR;
const fs::path work_dir = TOBZ_EXAMPLES_WORK;

struct Example {
    const char* name;
    bool has_keys;  // examples/<name>.keys is its key script
};

const Example examples[] = {
    {"hello", false}, {"countdown", false}, {"tune", false}, {"graphics", false},
    {"name", true},   {"guess", true},      {"catch", true},
};

// Runs `tobz <source>` in-process; returns the exit status, with its output in out and err.
int run_tobz(const fs::path& source, std::string& out, std::string& err) {
    const std::string path = source.string();
    const char* const argv[] = {"tobz", path.c_str(), nullptr};
    std::ostringstream out_stream, err_stream;
    const int status = tobz::run_tobz(2, argv, out_stream, err_stream);
    out = out_stream.str();
    err = err_stream.str();
    return status;
}

int run_sim(const std::vector<std::string>& args, std::string& out, std::string& err) {
    std::ostringstream out_stream, err_stream;
    const int status = tobz::sim::run_command(args, out_stream, err_stream);
    out = out_stream.str();
    err = err_stream.str();
    return status;
}

// Copies examples/<name>.bas into the folder work_dir/<folder> and compiles it there; returns the
// image. Each test has a folder of its own, as CTest may run them at the same time.
fs::path compiled_example(const std::string& name, const std::string& folder_name) {
    const fs::path folder = work_dir / folder_name;
    fs::create_directories(folder);
    const fs::path source = folder / (name + ".bas");
    fs::copy_file(source_dir / "examples" / (name + ".bas"), source,
                  fs::copy_options::overwrite_existing);
    std::string out, err;
    EXPECT_EQ(run_tobz(source, out, err), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(out.rfind("Completed. " + (folder / name).string() + ".ihx 0100-", 0), 0u) << out;
    return folder / (name + ".ihx");
}

class ExampleProgram : public testing::TestWithParam<Example> {};

TEST_P(ExampleProgram, EndsWithTheDisplayOfItsPicture) {
    const Example& example = GetParam();
    const fs::path image = compiled_example(example.name, example.name);
    std::vector<std::string> args = {
        "--quiet", "--expect-screen",
        (source_dir / "tests/examples" / (std::string(example.name) + ".screen")).string()};
    if (example.has_keys) {
        args.push_back("--keys");
        args.push_back((source_dir / "examples" / (std::string(example.name) + ".keys")).string());
    }
    args.push_back(image.string());
    std::string out, err;
    EXPECT_EQ(run_sim(args, out, err), tobz::sim::exit_ended) << err;
}

std::string example_name(const testing::TestParamInfo<Example>& param_info) {
    return param_info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleProgram, testing::ValuesIn(examples), example_name);

// A program added to examples/ must join the table above, with its picture and, for a key
// script in examples/, the has_keys mark.
TEST(ExampleFolder, EveryProgramIsInTheTableWithItsPictureAndKeys) {
    std::set<std::string> listed;
    for (const Example& example : examples) {
        listed.insert(example.name);
        EXPECT_TRUE(
            fs::exists(source_dir / "tests/examples" / (std::string(example.name) + ".screen")))
            << example.name;
        EXPECT_EQ(fs::exists(source_dir / "examples" / (std::string(example.name) + ".keys")),
                  example.has_keys)
            << example.name;
    }
    for (const auto& entry : fs::directory_iterator(source_dir / "examples")) {
        if (entry.path().extension() != ".bas") continue;
        EXPECT_TRUE(listed.count(entry.path().stem().string())) << entry.path();
    }
}

// The picture at the top of the README is what tobz-sim --png makes of examples/graphics.bas.
TEST(ReadmePicture, IsTheGraphicsExampleAsTobzSimDrawsIt) {
    const fs::path image = compiled_example("graphics", "readme-picture");
    const fs::path png = work_dir / "readme-picture" / "graphics.png";
    std::string out, err;
    ASSERT_EQ(run_sim({"--quiet", "--png", png.string(), image.string()}, out, err),
              tobz::sim::exit_ended)
        << err;
    EXPECT_TRUE(tobz::fileio::whole_file_text(png) ==
                tobz::fileio::whole_file_text(source_dir / "docs/images/graphics.png"))
        << "docs/images/graphics.png is out of date: tobz-sim --png docs/images/graphics.png "
           "examples/graphics.ihx";
}

}  // namespace
