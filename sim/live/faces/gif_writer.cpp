// SPDX-License-Identifier: GPL-2.0-or-later
// The display as an animated GIF through giflib: each frame the picture that --png draws, in a
// palette of the glass's three colours, with its delay in centiseconds; the animation loops.
#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "sim/live/faces/faces.h"
#include "sim/png.h"

namespace tobz::sim::live {

namespace {

class GiflibWriter : public GifWriter {
  public:
    GiflibWriter(GifFileType* file, int scale) : file_(file), scale_(scale) {}
    ~GiflibWriter() override {
        if (file_) EGifCloseFile(file_, nullptr);
    }

    // Only the rectangle that changed is written; the frame before stays under it (disposal 1),
    // which keeps a game's GIF small.
    bool frame(const Screen& screen, int delay_cs) override {
        const Picture p = render_picture(screen, scale_);
        std::vector<GifPixelType> pixels(static_cast<std::size_t>(p.width) * p.height);
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = index_of(&p.rgb[i * 3]);
        if (!started_ && !start(p)) return false;
        int left = 0, top = 0, right = p.width, bottom = p.height;  // the first frame: all
        if (!previous_.empty()) changed(pixels, p.width, p.height, left, top, right, bottom);
        previous_ = pixels;
        const unsigned char control[4] = {0x04, static_cast<unsigned char>(delay_cs & 0xFF),
                                          static_cast<unsigned char>((delay_cs >> 8) & 0xFF), 0};
        if (EGifPutExtension(file_, GRAPHICS_EXT_FUNC_CODE, 4, control) != GIF_OK) return false;
        const int w = right - left;
        if (EGifPutImageDesc(file_, left, top, w, bottom - top, false, nullptr) != GIF_OK)
            return false;
        for (int y = top; y < bottom; ++y)
            if (EGifPutLine(file_, &pixels[static_cast<std::size_t>(y) * p.width + left], w) !=
                GIF_OK)
                return false;
        return true;
    }

    bool close() override {
        GifFileType* f = file_;
        file_ = nullptr;
        return f && EGifCloseFile(f, nullptr) == GIF_OK;
    }

  private:
    // The smallest rectangle holding every pixel that differs from the frame before (one pixel
    // when none does: a frame needs an image).
    void changed(const std::vector<GifPixelType>& now, int width, int height, int& left, int& top,
                 int& right, int& bottom) const {
        left = width, top = height, right = 0, bottom = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * width + x;
                if (now[i] == previous_[i]) continue;
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
        if (right == 0) left = 0, top = 0, right = 1, bottom = 1;
    }
    static GifPixelType index_of(const std::uint8_t* rgb) {
        if (rgb[0] == lcd_lit.r && rgb[1] == lcd_lit.g && rgb[2] == lcd_lit.b) return 2;
        if (rgb[0] == lcd_unlit.r && rgb[1] == lcd_unlit.g && rgb[2] == lcd_unlit.b) return 1;
        return 0;
    }
    bool start(const Picture& p) {
        started_ = true;
        GifColorType colours[4] = {{lcd_ground.r, lcd_ground.g, lcd_ground.b},
                                   {lcd_unlit.r, lcd_unlit.g, lcd_unlit.b},
                                   {lcd_lit.r, lcd_lit.g, lcd_lit.b},
                                   {0, 0, 0}};
        ColorMapObject* map = GifMakeMapObject(4, colours);
        if (!map) return false;
        EGifSetGifVersion(file_, true);
        const bool ok = EGifPutScreenDesc(file_, p.width, p.height, 2, 0, map) == GIF_OK;
        GifFreeMapObject(map);
        if (!ok) return false;
        // The application block that makes viewers loop the animation.
        const unsigned char loop[3] = {1, 0, 0};
        return EGifPutExtensionLeader(file_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
               EGifPutExtensionBlock(file_, 11, "NETSCAPE2.0") == GIF_OK &&
               EGifPutExtensionBlock(file_, 3, loop) == GIF_OK &&
               EGifPutExtensionTrailer(file_) == GIF_OK;
    }
    GifFileType* file_;
    int scale_;
    bool started_ = false;
    std::vector<GifPixelType> previous_;
};

}  // namespace

std::unique_ptr<GifWriter> open_gif_file(const std::string& path, int scale) {
    // giflib's own opening would make the file readable by its owner only.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    int error = 0;
    GifFileType* file = EGifOpenFileHandle(fd, &error);
    if (!file) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<GiflibWriter>(file, scale);
}

}  // namespace tobz::sim::live
