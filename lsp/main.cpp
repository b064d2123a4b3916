// SPDX-License-Identifier: GPL-2.0-or-later
// tobz-lsp: the language server over standard input and output.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "lsp/message_reader.h"
#include "lsp/server.h"

namespace {

// write may take fewer bytes than it was given, so the rest is sent from where it stopped. A
// result of 0 or less gives up, and part of the message may already be out.
bool write_all(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Any argument ends the program before the server starts: status 0 for --version and --help, 1
    // for anything else.
    if (argc > 1) {
        const std::string argument = argv[1];
        if (argument == "--version") {
            std::printf("tobz-lsp %s\n", TOBZ_VERSION);
            return 0;
        }
        std::fprintf(stderr, argument == "--help"
                                 ? "USAGE: tobz-lsp\n"
                                   "A language server for tobz BASIC: speaks the "
                                   "language server protocol on standard input and "
                                   "output.\n"
                                 : "tobz-lsp: takes no arguments (try --help)\n");
        return argument == "--help" ? 0 : 1;
    }
    // A client that goes away is an end, not a crash.
    std::signal(SIGPIPE, SIG_IGN);
    // Both live outside the loop, because a message may be spread over several reads.
    tobz::lsp::MessageReader reader;
    tobz::lsp::Server server;
    std::string chunk(64 * 1024, '\0');
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, chunk.data(), chunk.size());
        // End of input and a read error end the run alike, with the status the server holds at
        // that point.
        if (n <= 0) return server.exit_status();
        reader.feed(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
        // One read can bring several messages. All complete ones are handled before the next read,
        // which would otherwise block while a request waits for its answer.
        while (auto event = reader.next()) {
            for (const std::string& message : server.handle(*event)) {
                if (!write_all(tobz::lsp::framed(message))) return 1;
            }
            // Tested after each event, so messages that follow the exit in the same chunk are not
            // handled.
            if (server.exited()) return server.exit_status();
        }
    }
}
