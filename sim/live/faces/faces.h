// SPDX-License-Identifier: GPL-2.0-or-later
// The faces and outputs this build of tobz-sim has: the SDL2 window and sound, and the giflib
// GIF writer, each compiled only when its library was found at configure time.
#pragma once

#include "sim/live/face.h"

namespace tobz::sim::live {

Faces this_build_faces();

// Each is null (or false) when the build lacks its library.
std::unique_ptr<GifWriter> open_gif_file(const std::string& path, int scale);
std::unique_ptr<Face> open_sdl_window(int scale, std::ostream& err);
std::unique_ptr<Sound> open_sdl_sound(const SoundConfig& config, std::ostream& err);
bool sdl_display_available();

}  // namespace tobz::sim::live
