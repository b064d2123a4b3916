// SPDX-License-Identifier: GPL-2.0-or-later
// The framing of the language server protocol: headers ("Content-Length: N"), a blank line, then
// N bytes of JSON. Bytes are fed as they arrive; complete messages come out. A body over the limit
// is skipped as it arrives and reported, never held.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tobz::lsp {

// The largest message body taken: 1 MiB, far above a source of 255-character lines that fills the
// whole image; anything larger is refused.
inline constexpr std::size_t max_body_bytes = std::size_t{1} << 20;
// The headers of one message: a few short lines.
inline constexpr std::size_t max_header_bytes = 8192;

struct ReadEvent {
    enum class Kind { message, too_large, bad_header } kind;
    std::string body;          // the JSON text, for a message
    std::size_t declared = 0;  // the Content-Length, for a body too large
    std::string problem;       // what is wrong, for bad headers
};

class MessageReader {
  public:
    void feed(std::string_view bytes);
    std::optional<ReadEvent> next();

  private:
    std::optional<ReadEvent> read_headers();

    std::string buffer_;
    std::size_t body_length_ = 0;
    bool in_body_ = false;
    std::size_t skipping_ = 0;  // bytes of a refused body still to come
};

}  // namespace tobz::lsp
