// SPDX-License-Identifier: GPL-2.0-or-later
// tobz-lsp's answer to an edit of a 2,000-line file: the didOpen (or didChange) message handled
// by the server, that is the JSON read, the compilation in memory, the second reading and the
// diagnostics written as JSON. Median and range of the runs, in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/program_generator.h"
#include "driver/compile_driver.h"
#include "lsp/server.h"

namespace {

int count_lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The largest generated program that still compiles, padded with comment lines to `lines`.
std::string two_thousand_lines(int lines, int& blocks) {
    std::string program;
    for (blocks = tobz::bench::max_blocks; blocks > 0; --blocks) {
        program = tobz::bench::generate_program(blocks);
        if (tobz::compile_text(program).status == 0) break;
    }
    // The generated program ends with its end marker; padding goes before it.
    const std::size_t marker = program.rfind("\n.");
    std::string padding;
    for (int n = count_lines(program); n < lines; ++n) padding += "REM PADDING LINE\n";
    if (marker == std::string::npos) return program + padding;
    return program.substr(0, marker + 1) + padding + program.substr(marker + 1);
}

void time_open(const char* what, const std::string& text, int runs) {
    const std::string body =
        nlohmann::json{
            {"jsonrpc", "2.0"},
            {"method", "textDocument/didOpen"},
            {"params",
             {{"textDocument", {{"uri", "file:///bench.bas"}, {"version", 1}, {"text", text}}}}}}
            .dump();
    std::vector<double> ms;
    std::size_t reply_bytes = 0;
    for (int i = 0; i < runs; ++i) {
        tobz::lsp::Server server;
        const auto start = std::chrono::steady_clock::now();
        const auto replies = server.handle({tobz::lsp::ReadEvent::Kind::message, body, 0, {}});
        const auto end = std::chrono::steady_clock::now();
        reply_bytes = replies.empty() ? 0 : replies[0].size();
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("| %s | %d | %zu | %.2f [%.2f-%.2f] |\n", what, count_lines(text), reply_bytes,
                ms[ms.size() / 2], ms.front(), ms.back());
}

}  // namespace

int main() {
    constexpr int lines = 2000;
    constexpr int runs = 31;
    int blocks = 0;
    const std::string padded = two_thousand_lines(lines, blocks);
    std::printf("(the compiled program: %d generated blocks)\n", blocks);
    std::string generated;
    for (int b = 1; b <= tobz::bench::max_blocks; ++b) {
        generated = tobz::bench::generate_program(b);
        if (count_lines(generated) >= lines) break;
    }
    std::printf("# tobz-lsp: diagnostics of a %d-line file (%d runs)\n\n", lines, runs);
    std::printf("| file | lines | reply bytes | ms median [min-max] |\n|---|---|---|---|\n");
    time_open("generated program, all of it compiled (padded with REM lines)", padded, runs);
    time_open("generated program of 2,000 lines (too large: stops at the full image)", generated,
              runs);
    std::string habits;
    for (int n = 0; n < lines; ++n) habits += "A=1000+B*2\n";
    time_open("2,000 lines of habits (two warnings each)", habits, runs);
    return 0;
}
