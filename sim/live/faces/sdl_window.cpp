// SPDX-License-Identifier: GPL-2.0-or-later
// Live mode in an SDL2 window: the LCD drawn as --png draws it, scaled to the window, a status
// bar under it in the simulator's own font, and the PC's key presses and releases turned into
// the machine's through the key map (sim/live/key_map.h).
#include <SDL.h>

#include <cstdlib>
#include <map>
#include <ostream>

#include "sim/font.h"
#include "sim/live/faces/faces.h"
#include "sim/png.h"

namespace tobz::sim::live {

namespace {

// The SDL key of each of the key map's PC keys.
struct SdlKeyRow {
    // The key's meaning in the PC's layout, not its place on the keyboard; held_ goes by place
    // instead.
    SDL_Keycode sdl;
    PcKey key;
};
// Keys that type no character. Two SDL keys may share one PcKey, as both Enter keys do; a key
// missing here that is not printable either, such as F6, is dropped by key_down.
constexpr SdlKeyRow sdl_keys[] = {
    {SDLK_RETURN, PcKey::enter}, {SDLK_KP_ENTER, PcKey::enter}, {SDLK_BACKSPACE, PcKey::backspace},
    {SDLK_TAB, PcKey::tab},      {SDLK_ESCAPE, PcKey::escape},  {SDLK_UP, PcKey::up},
    {SDLK_DOWN, PcKey::down},    {SDLK_LEFT, PcKey::left},      {SDLK_RIGHT, PcKey::right},
    {SDLK_HOME, PcKey::home},    {SDLK_END, PcKey::end},        {SDLK_INSERT, PcKey::insert},
    {SDLK_DELETE, PcKey::del},   {SDLK_F1, PcKey::f1},          {SDLK_F2, PcKey::f2},
    {SDLK_F3, PcKey::f3},        {SDLK_F4, PcKey::f4},          {SDLK_F5, PcKey::f5},
    {SDLK_F7, PcKey::f7},        {SDLK_F8, PcKey::f8},          {SDLK_F9, PcKey::f9},
    {SDLK_F10, PcKey::f10},      {SDLK_F12, PcKey::f12},
};

constexpr int font_scale = 2;
// Seven dots of glyph with two dots free above and below, 22 pixels in all; compose places the
// text by the same margin.
constexpr int bar_height = (7 + 4) * font_scale;

// Owns the window, its renderer and texture, and one start of SDL's video subsystem. Pictures go
// from show through compose into frame_, and present puts that on the glass as often as needed.
// Keys go from poll through take into key_down and key_up, which pair each release with its press
// through held_.
class SdlWindow : public Face {
  public:
    // width and height are those of the texture, status bar included; the width must be what
    // render_picture gives at `scale`, since compose copies rows without a stride.
    SdlWindow(SDL_Window* w, SDL_Renderer* r, SDL_Texture* t, int scale, int width, int height)
        : window_(w),
          renderer_(r),
          texture_(t),
          scale_(scale),
          width_(width),
          height_(height),
          font_(make_font()) {}
    ~SdlWindow() override {
        // Taken down in reverse order of creation: the texture belongs to the renderer and the
        // renderer to the window.
        SDL_DestroyTexture(texture_);
        SDL_DestroyRenderer(renderer_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    void poll(int timeout_ms, std::vector<Input>& inputs) override {
        SDL_Event e;
        // Waits for the first event only, then takes whatever else is queued without waiting. An
        // event that means nothing to the machine also ends the wait, so poll can return early
        // with no input added.
        if (!(timeout_ms > 0 ? SDL_WaitEventTimeout(&e, timeout_ms) : SDL_PollEvent(&e))) return;
        do take(e, inputs);
        while (SDL_PollEvent(&e));
    }

    void show(const Screen& screen, const std::string& status) override {
        frame_ = compose(screen, status);
        present();
    }

    void wait_after_end(const Screen& screen, const std::string& status) override {
        show(screen, status + "  [ended: a key or closing ends]");
        SDL_Event e;
        // SDL_WaitEvent returns 0 on an error, which ends the wait too.
        while (SDL_WaitEvent(&e)) {
            if (e.type == SDL_QUIT || e.type == SDL_KEYDOWN) return;
            // The picture no longer changes, but the window may be covered or resized and needs it
            // drawn again.
            if (e.type == SDL_WINDOWEVENT) present();
        }
    }

    // Writes the last picture composed by show, status bar included, and not the screen passed in.
    bool screenshot(const std::string& path, const Screen&) override {
        return write_png(path, frame_);
    }

  private:
    void take(const SDL_Event& e, std::vector<Input>& inputs) {
        switch (e.type) {
            case SDL_QUIT:
                inputs.push_back({Input::Kind::control, -1, {}, Control::quit, false});
                return;
            case SDL_KEYDOWN:
                // Auto-repeat is left out: the first press still holds until its release, and a
                // repeat would add another press.
                if (!e.key.repeat) key_down(e.key.keysym, inputs);
                return;
            case SDL_KEYUP:
                key_up(e.key.keysym.scancode, inputs);
                return;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) release_all(inputs);
                // Redraws from frame_ at once, without waiting for the next show.
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    present();
                return;
            default:
                return;
        }
    }

    void key_down(const SDL_Keysym& k, std::vector<Input>& inputs) {
        Input in{Input::Kind::press, -1, {}, Control::none, true};
        for (const auto& row : sdl_keys) {
            if (row.sdl != k.sym) continue;
            // Every PcKey in sdl_keys needs a row in the key map, as the result is used directly.
            const SpecialKeyRow* special = special_key(row.key);
            // Controls are not entered in held_, so letting go of such a key sends nothing.
            if (special->control != Control::none) {
                inputs.push_back({Input::Kind::control, -1, {}, special->control, false});
                return;
            }
            in.code = special->code;
            in.matrix = special->matrix;
        }
        // SDL's codes for printable keys are their ASCII characters without Shift, so the A key
        // arrives as 'a' and Shift is applied below.
        if (in.code < 0 && k.sym >= ' ' && k.sym <= '~') {
            char c = static_cast<char>(k.sym);
            if (k.mod & KMOD_CTRL) {
                const Control control = control_for_ctrl(c);
                if (control != Control::none)
                    inputs.push_back({Input::Kind::control, -1, {}, control, false});
                // With Ctrl down the key never types its character, even if the combination has no
                // meaning.
                return;
            }
            if (k.mod & KMOD_SHIFT) c = shifted(c);
            if (const auto code = code_for_character(c)) in.code = *code;
            in.matrix = matrix_for_character(c);
        }
        // A key can have a code, a matrix bit or both; with neither there is nothing to press.
        if (in.code < 0 && !in.matrix.port) return;
        // Filed under the physical key together with what was pressed. If Shift goes up before the
        // letter, the release still names the shifted character that went down.
        held_[k.scancode] = in;
        inputs.push_back(in);
    }

    void key_up(SDL_Scancode scancode, std::vector<Input>& inputs) {
        const auto it = held_.find(scancode);
        // Controls, unmapped keys and keys already let go by release_all have no entry.
        if (it == held_.end()) return;
        Input in = it->second;
        in.kind = Input::Kind::release;
        inputs.push_back(in);
        held_.erase(it);
    }

    // A window that loses the keyboard never hears the releases: let go of everything.
    void release_all(std::vector<Input>& inputs) {
        for (auto& [scancode, in] : held_) {
            Input up = in;
            up.kind = Input::Kind::release;
            inputs.push_back(up);
        }
        // Emptied so that a key-up arriving later does not release the same key twice.
        held_.clear();
    }

    Picture compose(const Screen& screen, const std::string& status) const {
        Picture lcd = render_picture(screen, scale_);
        Picture p;
        p.width = width_;
        p.height = height_;
        p.rgb.assign(static_cast<std::size_t>(p.width) * p.height * 3, 0);
        // The LCD is as wide as the whole picture, so its rows fill the top of the buffer in one
        // copy.
        std::copy(lcd.rgb.begin(), lcd.rgb.end(), p.rgb.begin());
        for (int y = lcd.height; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) put(p, x, y, lcd_lit);
        int x = 2 * font_scale;
        for (char c : status) {
            // Text that does not fit is cut at a whole character. At a width of 100, glyphs start
            // at 4, 16 and so on up to 88, which makes eight.
            if (x + 5 * font_scale > p.width) break;
            // The cast keeps characters above 127 from becoming negative font indexes.
            draw_glyph(p, static_cast<std::uint8_t>(c), x, lcd.height + 2 * font_scale);
            x += 6 * font_scale;
        }
        return p;
    }

    // Does no bounds check: x and y must lie inside the picture.
    static void put(Picture& p, int x, int y, const Rgb& colour) {
        const std::size_t at = (static_cast<std::size_t>(y) * p.width + x) * 3;
        p.rgb[at] = colour.r;
        p.rgb[at + 1] = colour.g;
        p.rgb[at + 2] = colour.b;
    }

    // The font has five bytes per code, one for each column, with bit 0 at the top; code 65 uses
    // bytes 325 to 329. Each set dot becomes a 2 by 2 block, and clear dots leave the bar's
    // colour.
    void draw_glyph(Picture& p, std::uint8_t code, int left, int top) const {
        for (int col = 0; col < 5; ++col) {
            const std::uint8_t bits = font_[5 * code + col];
            for (int row = 0; row < 7; ++row) {
                if (!((bits >> row) & 1)) continue;
                for (int dy = 0; dy < font_scale; ++dy)
                    for (int dx = 0; dx < font_scale; ++dx)
                        put(p, left + col * font_scale + dx, top + row * font_scale + dy,
                            lcd_ground);
            }
        }
    }

    void present() {
        // Window events can arrive before the first show, when there is no picture yet.
        if (frame_.rgb.empty()) return;
        SDL_UpdateTexture(texture_, nullptr, frame_.rgb.data(), frame_.width * 3);
        // Clears the borders that appear when the window's shape differs from the picture's.
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    SDL_Texture* texture_;
    int scale_;
    int width_, height_;
    std::array<std::uint8_t, font_bytes> font_;
    Picture frame_;
    std::map<SDL_Scancode, Input> held_;
};

}  // namespace

// Looks only at the environment and opens no connection; a variable set to nothing counts as
// missing.
bool sdl_display_available() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

std::unique_ptr<Face> open_sdl_window(int scale, std::ostream& err) {
    auto fail = [&err](const char* what) -> std::unique_ptr<Face> {
        err << "tobz-sim: --live=window: " << what << " (" << SDL_GetError() << ")\n";
        return nullptr;
    };
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "0");  // Ctrl-C in the shell closes the window
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("cannot open a window");
    // A blank screen is drawn just to learn the size of the LCD picture at this scale.
    const Picture probe = render_picture(Screen{}, scale);
    const int width = probe.width, height = probe.height + bar_height;
    SDL_Window* w = SDL_CreateWindow("tobz-sim", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                     width, height, SDL_WINDOW_RESIZABLE);
    if (!w) return fail("cannot open a window");
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, 0);
    if (!r) {
        SDL_DestroyWindow(w);
        return fail("cannot draw in the window");
    }
    // Drawing keeps the picture's own coordinates; SDL scales it to a resized window and keeps its
    // proportions.
    SDL_RenderSetLogicalSize(r, width, height);
    // RGB24 matches the three bytes per pixel of Picture, so present can upload frame_ without
    // converting it.
    SDL_Texture* t =
        SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!t) {
        SDL_DestroyRenderer(r);
        SDL_DestroyWindow(w);
        return fail("cannot draw in the window");
    }
    // From here on the SdlWindow destroys all three.
    return std::make_unique<SdlWindow>(w, r, t, scale, width, height);
}

}  // namespace tobz::sim::live
