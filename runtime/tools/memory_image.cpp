// SPDX-License-Identifier: GPL-2.0-or-later
#include "runtime/tools/memory_image.h"

#include <optional>

#include "runtime/tools/text_format.h"

namespace tobz::runtime_gen {

bool MemoryImage::store(std::uint32_t address, std::uint8_t value) {
    if (written_.test(address)) {
        return false;
    }
    written_.set(address);
    bytes_[address] = value;
    return true;
}

std::vector<AddressRange> MemoryImage::runs() const {
    std::vector<AddressRange> result;
    std::uint32_t address = 0;
    while (address < 0x10000) {
        if (!written_.test(address)) {
            ++address;
            continue;
        }
        const std::uint32_t first = address;
        while (address < 0x10000 && written_.test(address)) {
            ++address;
        }
        result.push_back({first, address});
    }
    return result;
}

std::vector<std::uint8_t> MemoryImage::slice(std::uint32_t first, std::uint32_t end) const {
    std::vector<std::uint8_t> result;
    for (std::uint32_t address = first; address < end; ++address) {
        result.push_back(bytes_[address]);
    }
    return result;
}

namespace {

std::optional<std::uint8_t> hex_byte(std::string_view text, std::size_t at) {
    if (at + 2 > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t i = at; i < at + 2; ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        }
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * 16 + digit;
    }
    return static_cast<std::uint8_t>(value);
}

// Decodes one record ":LLAAAATT<data>CC" into its bytes (length, address, type, data, checksum).
std::optional<std::vector<std::uint8_t>> record_bytes(std::string_view line) {
    if (line.empty() || line[0] != ':' || line.size() % 2 == 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    for (std::size_t at = 1; at < line.size(); at += 2) {
        const auto value = hex_byte(line, at);
        if (!value) {
            return std::nullopt;
        }
        bytes.push_back(*value);
    }
    if (bytes.size() < 5 || bytes.size() != std::size_t{bytes[0]} + 5) {
        return std::nullopt;
    }
    unsigned sum = 0;
    for (const auto b : bytes) {
        sum += b;
    }
    if ((sum & 0xFF) != 0) {
        return std::nullopt;
    }
    return bytes;
}

std::string_view trim_line(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
        line.remove_suffix(1);
    }
    return line;
}

}  // namespace

HexParse parse_intel_hex(std::string_view text) {
    HexParse result;
    int line_number = 0;
    bool ended = false;
    while (!text.empty() && !ended) {
        const auto newline = text.find('\n');
        const auto line = trim_line(text.substr(0, newline));
        text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
        ++line_number;
        if (line.empty()) {
            continue;
        }
        const auto record = record_bytes(line);
        if (!record) {
            result.error = "line " + std::to_string(line_number) + ": malformed record";
            return result;
        }
        const auto& r = *record;
        const std::uint32_t address = std::uint32_t{r[1]} << 8 | r[2];
        if (r[3] == 0x01) {
            ended = true;
            continue;
        }
        if (r[3] != 0x00) {
            result.error = "line " + std::to_string(line_number) + ": unexpected record type";
            return result;
        }
        for (std::size_t i = 0; i < r[0]; ++i) {
            const std::uint32_t at = (address + i) & 0xFFFF;
            if (!result.image.store(at, r[4 + i])) {
                result.error = "line " + std::to_string(line_number) + ": address " + hex16(at) +
                               " written twice (overlapping areas)";
                return result;
            }
        }
    }
    if (!ended) {
        result.error = "no end-of-file record";
    }
    return result;
}

}  // namespace tobz::runtime_gen
