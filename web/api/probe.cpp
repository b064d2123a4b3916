// SPDX-License-Identifier: GPL-2.0-or-later
// What a run of each given program shows through the playground's functions, as text: the
// compile's outputs, the run's end, T-states, source line, speaker edges and screen. The page's
// engine (web/src/engine.js) prints the same under node from the WebAssembly build, and the two
// must agree byte for byte.
//   tobz_playground_probe PROGRAM.bas[:KEYS] ...
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "web/api/playground.h"

namespace {

constexpr double slice = 250'000;  // T-states: the page's slice at full speed

// FNV-1a, 32 bits: short enough to print, and the engine computes it the same way.
std::uint32_t fnv(const void* data, std::size_t size, std::uint32_t h = 2166136261u) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}
std::uint32_t fnv(const std::string& s) {
    return fnv(s.data(), s.size());
}

bool read(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return static_cast<bool>(in);
}

std::string name_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void probe(TobzPlayground* pg, const std::string& source_path, const std::string& keys_path) {
    std::string source, keys;
    if (!read(source_path, source)) {
        std::cout << "program: " << source_path << "\ncannot read\n";
        return;
    }
    const std::string name = name_of(source_path);
    const int status = tobz_pg_compile(pg, source.c_str(), name.c_str());
    std::printf("program: %s\nstatus: %d\n", name.c_str(), status);
    std::printf("image: %d %08x\n", tobz_pg_image_size(pg),
                fnv(tobz_pg_image(pg), static_cast<std::size_t>(tobz_pg_image_size(pg))));
    std::printf("listing: %08x\nhex: %08x\nmessages: %08x\n", fnv(tobz_pg_listing(pg)),
                fnv(tobz_pg_hex(pg)), fnv(tobz_pg_messages(pg)));
    std::printf("marks: %d\n", tobz_pg_mark_count(pg));
    if (status != 0) return;
    tobz_pg_reset(pg, 0, tobz_pg_default_limit(), 1);
    if (!keys_path.empty() && read(keys_path, keys) && tobz_pg_key_script(pg, keys.c_str()) != 0)
        std::printf("keys: %s\n", tobz_pg_error(pg));
    std::uint32_t edges = 2166136261u;
    int count = 0;
    for (;;) {
        const int state = tobz_pg_run(pg, slice);
        const int n = tobz_pg_take_edges(pg);
        edges = fnv(tobz_pg_edge_data(pg), static_cast<std::size_t>(n) * 2 * sizeof(double), edges);
        count += n;
        if (state != TOBZ_PG_RUNNING) break;
    }
    std::printf("tstates: %.0f\nend: %s\nexit: %d\nline: %d\n", tobz_pg_tstates(pg),
                tobz_pg_end_text(pg), tobz_pg_exit_status(pg), tobz_pg_source_line(pg));
    std::printf("edges: %d %08x\nprofile: %08x\n", count, edges, fnv(tobz_pg_profile(pg)));
    const int scale = tobz_pg_default_scale();
    const std::size_t bytes = static_cast<std::size_t>(tobz_pg_picture_width(scale)) *
                              static_cast<std::size_t>(tobz_pg_picture_height(scale)) * 4;
    std::printf("picture: %08x\n%s", fnv(tobz_pg_picture(pg, scale), bytes),
                tobz_pg_screen_art(pg));
}

}  // namespace

int main(int argc, char** argv) {
    TobzPlayground* pg = tobz_pg_new();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::size_t colon = arg.find(':');
        probe(pg, arg.substr(0, colon), colon == std::string::npos ? "" : arg.substr(colon + 1));
    }
    tobz_pg_free(pg);
    return 0;
}
