// SPDX-License-Identifier: GPL-2.0-or-later
// Arbitrary bytes as what a client sends to tobz-lsp. The reader must never crash or hold a body
// over its limit, must read the same messages whether the bytes come at once or in pieces, and the
// server must answer every message it is handed without crashing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/message_reader.h"
#include "lsp/server.h"

namespace {

using tobz::lsp::MessageReader;
using tobz::lsp::ReadEvent;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_lsp: %s\n", what);
    std::abort();
}

std::string describe(const ReadEvent& e) {
    return std::to_string(static_cast<int>(e.kind)) + ":" + std::to_string(e.declared) + ":" +
           e.problem + ":" + e.body;
}

std::vector<std::string> read_all(std::string_view bytes, std::size_t piece) {
    MessageReader reader;
    std::vector<std::string> events;
    while (!bytes.empty()) {
        const std::size_t n = piece < bytes.size() ? piece : bytes.size();
        reader.feed(bytes.substr(0, n));
        bytes.remove_prefix(n);
        while (auto event = reader.next()) {
            if (event->body.size() > tobz::lsp::max_body_bytes) fail("a body over the limit");
            if (event->kind == ReadEvent::Kind::too_large &&
                event->declared <= tobz::lsp::max_body_bytes)
                fail("a body within the limit refused");
            events.push_back(describe(*event));
        }
    }
    return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 17;
    if (read_all(bytes, bytes.size() + 1) != read_all(bytes, piece))
        fail("the messages depend on how the bytes arrive");
    MessageReader reader;
    tobz::lsp::Server server;
    reader.feed(bytes);
    while (auto event = reader.next()) {
        for (const std::string& reply : server.handle(*event)) {
            if (reply.empty()) fail("an empty reply");
        }
        if (server.exited()) break;
    }
    return 0;
}
