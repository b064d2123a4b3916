// SPDX-License-Identifier: GPL-2.0-or-later
// Arbitrary bytes as what a client sends to tobz-sim --dap. The server must answer or report every
// message without crashing, and every reply it writes must be framed JSON. Launch requests are
// left out: they compile and write files wherever the input says.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lsp/message_reader.h"
#include "sim/debug/dap.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_dap: %s\n", what);
    std::abort();
}

void check_reply(const std::string& framed) {
    const std::size_t end = framed.find("\r\n\r\n");
    if (framed.rfind("Content-Length: ", 0) != 0 || end == std::string::npos)
        fail("a reply without its header");
    const std::string body = framed.substr(end + 4);
    if (std::to_string(body.size()) != framed.substr(16, end - 16)) fail("a wrong Content-Length");
    if (nlohmann::json::parse(body, nullptr, false).is_discarded()) fail("a reply that is no JSON");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tobz::lsp::MessageReader reader;
    tobz::sim::debug::DapServer server(check_reply);
    reader.feed(bytes);
    while (auto event = reader.next()) {
        if (event->body.find("launch") != std::string::npos) continue;
        server.handle(*event);
        if (server.done()) break;
    }
    return 0;
}
