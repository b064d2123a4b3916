// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/hex.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "sim/text_lines.h"
#include "target/machine.h"

namespace tobz::sim {
namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string hex2(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", v & 0xFF);
    return buf;
}

std::string hex4(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04X", v & 0xFFFF);
    return buf;
}

constexpr unsigned ram_end = target::ram_end;

// One record's bytes after the colon, or a message saying why there are none.
bool record_bytes(std::string_view body, std::vector<std::uint8_t>& bytes, std::string& message) {
    if (body.size() % 2 != 0) {
        message = "odd number of hex digits";
        return false;
    }
    for (std::size_t i = 0; i < body.size(); i += 2) {
        const int hi = hex_digit(body[i]), lo = hex_digit(body[i + 1]);
        if (hi < 0 || lo < 0) {
            message = "not a hex digit: '" + std::string(1, hi < 0 ? body[i] : body[i + 1]) + "'";
            return false;
        }
        bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    if (bytes.size() < 5) {
        message = "record too short";
        return false;
    }
    if (bytes[0] + 5u != bytes.size()) {
        message = "byte count " + hex2(bytes[0]) + " does not match the record's " +
                  std::to_string(bytes.size() - 5) + " data bytes";
        return false;
    }
    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) sum += bytes[i];
    const unsigned expected = (0x100 - (sum & 0xFF)) & 0xFF;
    if (bytes.back() != expected) {
        message = "checksum " + hex2(bytes.back()) + " should be " + hex2(expected);
        return false;
    }
    return true;
}

}  // namespace

bool parse_hex(std::string_view text, HexImage& image, HexError& error) {
    image.segments.clear();
    bool ended = false;
    int line_number = 0;
    auto fail = [&](std::string message) {
        error = {line_number, std::move(message)};
        return false;
    };
    std::string_view line;
    while (next_line(text, line)) {
        ++line_number;
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        if (ended) return fail("data after the end record");
        if (line[0] != ':') return fail("a record must start with ':'");
        std::vector<std::uint8_t> bytes;
        std::string message;
        if (!record_bytes(line.substr(1), bytes, message)) return fail(message);
        const unsigned count = bytes[0];
        const unsigned address = bytes[1] * 256u + bytes[2];
        const unsigned type = bytes[3];
        if (type == 0x01) {
            if (count != 0) return fail("end record carries data");
            ended = true;
            continue;
        }
        if (type != 0x00)
            return fail("record type " + hex2(type) + " is not supported (only 00 and 01)");
        if (count == 0) continue;
        if (address + count > ram_end)
            return fail("data at " + hex4(address) + "-" + hex4(address + count - 1) +
                        " lies outside RAM (0x0000-0xBFFF)");
        image.segments.push_back({static_cast<std::uint16_t>(address),
                                  std::vector<std::uint8_t>(bytes.begin() + 4, bytes.end() - 1)});
    }
    if (!ended) {
        line_number = 0;
        return fail("no end record (:00000001FF)");
    }
    return true;
}

bool load_hex_file(const std::string& path, HexImage& image, std::string& message) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        message = path + ": cannot open the file";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    HexError error;
    if (parse_hex(text.str(), image, error)) return true;
    // Appended piece by piece: GCC 12 at -O3 misreads "literal" + std::string as an overlapping
    // copy.
    message = path;
    if (error.line != 0) message.append(":").append(std::to_string(error.line));
    message.append(": ").append(error.message);
    return false;
}

}  // namespace tobz::sim
