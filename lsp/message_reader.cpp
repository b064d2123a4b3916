// SPDX-License-Identifier: GPL-2.0-or-later
#include "lsp/message_reader.h"

#include <algorithm>
#include <cctype>

namespace tobz::lsp {

namespace {

// Cuts a byte stream into protocol messages. feed() appends to buffer_, and next() takes out at
// most one event per call, expecting headers or a body according to in_body_. read_headers() sets
// body_length_ and goes back into next(), so a body that is already buffered comes out at once. An
// oversized body sets skipping_, which is counted down before anything else is read. One chunk can
// hold several messages, so next() has to be called until it returns nothing.
bool same_letters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Digits only, at most 18 of them, so the value cannot overflow.
std::optional<std::size_t> parse_length(std::string_view text) {
    text = trimmed(text);
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::size_t value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return std::nullopt;
        // For "42" the value goes 4, then 4 * 10 + 2 = 42; a sign or an inner space is refused
        // above.
        value = value * 10 + static_cast<std::size_t>(ch - '0');
    }
    return value;
}

}  // namespace

void MessageReader::feed(std::string_view bytes) {
    if (skipping_ > 0) {
        const std::size_t dropped = std::min(skipping_, bytes.size());
        skipping_ -= dropped;
        // What follows the refused body in the same chunk already belongs to the next headers and
        // is kept.
        bytes.remove_prefix(dropped);
    }
    buffer_.append(bytes);
}

std::optional<ReadEvent> MessageReader::next() {
    if (skipping_ > 0) {
        const std::size_t dropped = std::min(skipping_, buffer_.size());
        skipping_ -= dropped;
        buffer_.erase(0, dropped);
        if (skipping_ > 0) return std::nullopt;
    }
    if (!in_body_) return read_headers();
    if (buffer_.size() < body_length_) return std::nullopt;
    ReadEvent event{ReadEvent::Kind::message, buffer_.substr(0, body_length_), 0, {}};
    buffer_.erase(0, body_length_);
    in_body_ = false;
    return event;
}

std::optional<ReadEvent> MessageReader::read_headers() {
    const std::size_t end = buffer_.find("\r\n\r\n");
    if (end == std::string::npos) {
        // The limit counts while the blank line is missing: 8192 bytes still wait for more, 8193
        // are given up with the whole buffer.
        if (buffer_.size() <= max_header_bytes) return std::nullopt;
        buffer_.clear();
        return ReadEvent{
            ReadEvent::Kind::bad_header,
            {},
            0,
            "no end of the headers within " + std::to_string(max_header_bytes) + " bytes"};
    }
    const std::string headers = buffer_.substr(0, end);
    buffer_.erase(0, end + 4);
    std::optional<std::size_t> length;
    std::string_view rest = headers;
    while (!rest.empty()) {
        const std::size_t line_end = rest.find("\r\n");
        const std::string_view line = rest.substr(0, line_end);
        // The last header line has no line break of its own, so npos ends the loop here instead of
        // entering the arithmetic.
        rest = line_end == std::string_view::npos ? std::string_view() : rest.substr(line_end + 2);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return ReadEvent{ReadEvent::Kind::bad_header, {}, 0, "a header line without ':'"};
        if (!same_letters(trimmed(line.substr(0, colon)), "Content-Length")) continue;
        // A repeated Content-Length replaces the earlier one, but a malformed one ends the parse
        // at once.
        length = parse_length(line.substr(colon + 1));
        if (!length) return ReadEvent{ReadEvent::Kind::bad_header, {}, 0, "a bad Content-Length"};
    }
    if (!length) return ReadEvent{ReadEvent::Kind::bad_header, {}, 0, "no Content-Length"};
    if (*length > max_body_bytes) {
        // With 2000000 declared and 500 bytes buffered, those 500 go now and skipping_ stays at
        // 1999500 for feed() to drop.
        skipping_ = *length;
        const std::size_t dropped = std::min(skipping_, buffer_.size());
        skipping_ -= dropped;
        buffer_.erase(0, dropped);
        return ReadEvent{ReadEvent::Kind::too_large, {}, *length, {}};
    }
    body_length_ = *length;
    in_body_ = true;
    return next();
}

}  // namespace tobz::lsp
