// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/live/faces/faces.h"

namespace tobz::sim::live {

// Hands out the factories that the build's macros enable; the others stay empty std::function
// objects, which throw when called.
Faces this_build_faces() {
    Faces faces;
#ifdef TOBZ_HAVE_SDL
    faces.display_available = sdl_display_available;
    faces.open_window = open_sdl_window;
    faces.open_sound = open_sdl_sound;
#endif
#ifdef TOBZ_HAVE_GIF
    faces.open_gif = open_gif_file;
#endif
    return faces;
}

}  // namespace tobz::sim::live
