// SPDX-License-Identifier: GPL-2.0-or-later
// --gif as the command writes it, read back with giflib: a frame for every change of the display,
// delays that add up to the run's target time, and a last frame that is the PNG of the same run.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "driver/compile_driver.h"
#include "sim/cli.h"
#include "sim/live/faces/faces.h"

namespace tobz::sim::live {
namespace {

namespace fs = std::filesystem;

struct Decoded {
    int width = 0, height = 0;
    std::vector<std::vector<std::uint8_t>> frames;  // RGB
    std::vector<int> delays_cs;
};

Decoded decode_gif(const fs::path& path) {
    Decoded d;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.string().c_str(), &error);
    if (!gif) return d;
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        return d;
    }
    d.width = gif->SWidth;
    d.height = gif->SHeight;
    // Each image is drawn over the canvas the frames before left (disposal 1).
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(d.width) * d.height * 3, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& at = image.ImageDesc;
        const ColorMapObject* map = at.ColorMap ? at.ColorMap : gif->SColorMap;
        for (int y = 0; y < at.Height; ++y)
            for (int x = 0; x < at.Width; ++x) {
                const GifColorType c = map->Colors[image.RasterBits[y * at.Width + x]];
                const std::size_t o =
                    (static_cast<std::size_t>(at.Top + y) * d.width + at.Left + x) * 3;
                canvas[o] = c.Red;
                canvas[o + 1] = c.Green;
                canvas[o + 2] = c.Blue;
            }
        d.frames.push_back(canvas);
        GraphicsControlBlock gcb{};
        DGifSavedExtensionToGCB(gif, i, &gcb);
        d.delays_cs.push_back(gcb.DelayTime);
    }
    DGifCloseFile(gif, &error);
    return d;
}

std::vector<std::uint8_t> decode_png(const fs::path& path, int& width, int& height) {
    int channels = 0;
    unsigned char* data = stbi_load(path.string().c_str(), &width, &height, &channels, 3);
    if (!data) return {};
    std::vector<std::uint8_t> rgb(data, data + static_cast<std::size_t>(width) * height * 3);
    stbi_image_free(data);
    return rgb;
}

// Each test compiles into a folder of its own: tests run in parallel, and two compiles of one
// source into one folder would race for its image.
fs::path compiled(const std::string& name, const std::string& test) {
    const fs::path dir = fs::path(TOBZ_GIF_WORK) / test / name;
    fs::create_directories(dir);
    const fs::path bas = dir / (name + ".bas");
    fs::copy_file(fs::path(TOBZ_SOURCE_DIR) / "examples" / (name + ".bas"), bas,
                  fs::copy_options::overwrite_existing);
    const std::string path = bas.string();
    const char* argv[] = {"tobz", path.c_str(), nullptr};
    std::ostringstream out, err;
    EXPECT_EQ(run_tobz(2, argv, out, err), 0) << err.str();
    return dir / (name + ".ihx");
}

struct GifRun {
    const char* example;
    bool keys;
};

class GifOfARun : public testing::TestWithParam<GifRun> {};

TEST_P(GifOfARun, EndsOnThePngAndLastsTheRunsTargetTime) {
    const fs::path image = compiled(GetParam().example, "runs");
    const fs::path dir = image.parent_path();
    std::vector<std::string> args = {"--quiet", "--summary",
                                     "--gif",   (dir / "run.gif").string(),
                                     "--png",   (dir / "run.png").string()};
    if (GetParam().keys) {
        args.push_back("--keys");
        args.push_back(
            (fs::path(TOBZ_SOURCE_DIR) / "examples" / (std::string(GetParam().example) + ".keys"))
                .string());
    }
    args.push_back(image.string());
    std::ostringstream out, err;
    ASSERT_EQ(run_command(args, out, err, this_build_faces()), exit_ended) << err.str();

    const Decoded gif = decode_gif(dir / "run.gif");
    ASSERT_GE(gif.frames.size(), 2u);
    int width = 0, height = 0;
    const auto png = decode_png(dir / "run.png", width, height);
    EXPECT_EQ(gif.width, width);
    EXPECT_EQ(gif.height, height);
    EXPECT_TRUE(gif.frames.back() == png) << "the last frame is not the final display";
    for (std::size_t i = 1; i < gif.frames.size(); ++i)
        EXPECT_FALSE(gif.frames[i] == gif.frames[i - 1]) << "frame " << i << " repeats";

    // "T-states: N (S s at 4000000 Hz)" against the sum of the delays.
    const std::string summary = out.str();
    const double tstates = std::stod(summary.substr(summary.find(' ') + 1));
    int total_cs = 0;
    for (int d : gif.delays_cs) total_cs += d;
    EXPECT_NEAR(total_cs * 10.0, tstates / 4'000'000 * 1000, 10.0);
}

// The README's animation is what tobz-sim records of examples/catch.bas played by its key script.
TEST(ReadmeGif, IsTheCatchExampleAsTobzSimRecordsIt) {
    const fs::path image = compiled("catch", "readme");
    const fs::path gif = image.parent_path() / "readme.gif";
    const fs::path keys = fs::path(TOBZ_SOURCE_DIR) / "examples/catch.keys";
    std::ostringstream out, err;
    ASSERT_EQ(run_command({"--quiet", "--scale", "4", "--keys", keys.string(), "--gif",
                           gif.string(), image.string()},
                          out, err, this_build_faces()),
              exit_ended)
        << err.str();
    std::ifstream made(gif, std::ios::binary),
        kept(fs::path(TOBZ_SOURCE_DIR) / "docs/images/catch.gif", std::ios::binary);
    std::ostringstream a, b;
    a << made.rdbuf();
    b << kept.rdbuf();
    EXPECT_TRUE(a.str() == b.str())
        << "docs/images/catch.gif is out of date: tobz-sim --quiet --scale 4 --keys "
           "examples/catch.keys --gif docs/images/catch.gif examples/catch.ihx";
}

INSTANTIATE_TEST_SUITE_P(Examples, GifOfARun,
                         testing::Values(GifRun{"catch", true}, GifRun{"countdown", false},
                                         GifRun{"guess", true}),
                         [](const testing::TestParamInfo<GifRun>& p) { return p.param.example; });

}  // namespace
}  // namespace tobz::sim::live
