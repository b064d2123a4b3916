// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/ihex_text.h"

namespace tobz::harness {

namespace {

// Turns Intel HEX text into a map from address to byte, checking each record in full before
// storing its data. The reader takes the text line by line, decodes digit pairs with hex_value,
// whose -1 marks a bad digit, and gives up at the first error with a reason. Only data and end
// records are accepted, so addresses come from the 16-bit field alone.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::optional<std::map<std::uint32_t, std::uint8_t>> read_ihex(std::string_view text,
                                                               std::string* why) {
    std::map<std::uint32_t, std::uint8_t> bytes;
    auto fail = [&](std::string m) {
        if (why) *why = std::move(m);
        return std::nullopt;
    };
    bool ended = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        std::string_view line = text.substr(pos, eol == std::string_view::npos ? eol : eol - pos);
        pos = eol == std::string_view::npos ? text.size() : eol + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        if (ended) return fail("record after the end record");
        // The shortest record is the colon and five bytes, 11 characters; after the colon the
        // digits must pair up.
        if (line[0] != ':' || line.size() < 11 || (line.size() - 1) % 2) return fail("bad record");
        std::string record;
        for (std::size_t i = 1; i < line.size(); i += 2) {
            int hi = hex_value(line[i]), lo = hex_value(line[i + 1]);
            if (hi < 0 || lo < 0) return fail("bad digit");
            record.push_back(static_cast<char>(hi * 16 + lo));
        }
        unsigned sum = 0;
        for (char c : record) sum += static_cast<unsigned char>(c);
        // The sum includes the checksum byte, so a good record comes to a multiple of 256: 00 00
        // 00 01 FF gives 256.
        if (sum % 256) return fail("bad checksum");
        unsigned n = static_cast<unsigned char>(record[0]);
        // The five are length, two address bytes, type and checksum.
        if (record.size() != n + 5) return fail("length field does not match");
        unsigned address =
            static_cast<unsigned char>(record[1]) * 256u + static_cast<unsigned char>(record[2]);
        unsigned type = static_cast<unsigned char>(record[3]);
        if (type == 1) {
            ended = true;
            continue;
        }
        if (type != 0) return fail("record type " + std::to_string(type));
        // An address given twice keeps the later byte.
        for (unsigned i = 0; i < n; ++i)
            bytes[address + i] = static_cast<std::uint8_t>(record[4 + i]);
    }
    if (!ended) return fail("no end record");
    return bytes;
}

}  // namespace tobz::harness
