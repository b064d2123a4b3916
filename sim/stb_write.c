// SPDX-License-Identifier: GPL-2.0-or-later
// The PNG writer for builds without Debian's libstb (WebAssembly): the header's implementation.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
