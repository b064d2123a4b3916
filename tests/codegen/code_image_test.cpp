// SPDX-License-Identifier: GPL-2.0-or-later
// The image's own guards: a write past the limit or a patch outside the written bytes is a fault of
// the compiler, and stops the run with its reason in every build type instead of passing silently.
#include "codegen/code_image.h"

#include <gtest/gtest.h>

namespace tobz {
namespace {

CodeImage full_image() {
    CodeImage image;
    while (image.fits(1)) image.emit_byte(0);
    return image;
}

TEST(CodeImageDeathTest, WritesPastTheLimitAbort) {
    EXPECT_DEATH(full_image().emit_byte(0), "emit_byte past the end of the image");
    EXPECT_DEATH(full_image().emit_word(0), "emit_byte past the end of the image");
    EXPECT_DEATH(full_image().reserve_word(), "reserve_word past the end of the image");
}

TEST(CodeImageDeathTest, PatchesOutsideTheWrittenBytesAbort) {
    CodeImage image;
    image.emit_byte(0xC3);
    image.reserve_word();
    image.patch_word(1, 0x1234);
    EXPECT_EQ(image.bytes()[1], 0x34);
    EXPECT_EQ(image.bytes()[2], 0x12);
    EXPECT_DEATH(image.patch_word(2, 0), "patch_word outside the written image");
}

}  // namespace
}  // namespace tobz
