// SPDX-License-Identifier: GPL-2.0-or-later
#include "fileio/intel_hex.h"

#include "fileio/hex_text.h"
#include "fileio/text_lines.h"

namespace tobz::fileio {

namespace {

// Turns a memory image into Intel HEX text and back. Writing splits the bytes into records of at
// most 16, each with its own checksum, and puts the fixed end record last. Reading takes the text
// line by line, decodes and checks each record, and returns the records together with the first
// fault met. hex_bytes builds on the reader and flattens its records into a map from address to
// byte.
constexpr std::size_t record_bytes = 16;
constexpr std::string_view end_record = ":00000001FF\n";
// ':', count, address, type and checksum (two digits each), the newline; two digits per data byte.
constexpr std::size_t record_frame = 1 + 2 * 5 + 1;

char* put_record(char* at, std::span<const std::uint8_t> data, unsigned address) {
    // The checksum covers count, both address bytes, type and data. The type is 0 here and adds
    // nothing.
    unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF);
    *at++ = ':';
    at = put_hex_digits(at, static_cast<unsigned>(data.size()), 2);
    at = put_hex_digits(at, address, 4);
    at = put_hex_digits(at, 0, 2);
    for (std::uint8_t byte : data) {
        at = put_hex_digits(at, byte, 2);
        sum += byte;
    }
    // The two's complement makes all bytes of the record add up to 0 modulo 256. One byte 01 at
    // 0x0100 gives 1+1+0+1 = 3, so FD is written. The outer mask turns 0x100 into 00 when the sum
    // is already 0.
    at = put_hex_digits(at, (0x100 - (sum & 0xFF)) & 0xFF, 2);
    *at++ = '\n';
    return at;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// One record's bytes after the colon, or a message saying why there are none.
bool record_bytes_of(std::string_view body, std::vector<std::uint8_t>& bytes,
                     std::string& message) {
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
    // Count, two address bytes, type and checksum are the least a record has. The reads of
    // bytes[0] to bytes[3], here and in read_intel_hex, depend on this test.
    if (bytes.size() < 5) {
        message = "record too short";
        return false;
    }
    if (bytes[0] + 5u != bytes.size()) {
        message = "byte count " + hex_number(bytes[0], 2) + " does not match the record's " +
                  std::to_string(bytes.size() - 5) + " data bytes";
        return false;
    }
    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) sum += bytes[i];
    const unsigned expected = (0x100 - (sum & 0xFF)) & 0xFF;
    if (bytes.back() != expected) {
        message =
            "checksum " + hex_number(bytes.back(), 2) + " should be " + hex_number(expected, 2);
        return false;
    }
    return true;
}

}  // namespace

// The length is known from the image size, so the text is sized once and written in place.
std::string format_hex_records(std::span<const std::uint8_t> bytes, std::uint16_t start) {
    const std::size_t records = (bytes.size() + record_bytes - 1) / record_bytes;
    // For 20 bytes this is 2 records: 2 * 12 + 40 + 12 = 76 characters. put_record does not check
    // for room, so this sum must match what it writes.
    std::string text(records * record_frame + 2 * bytes.size() + end_record.size(), '\0');
    char* at = text.data();
    for (std::size_t offset = 0; offset < bytes.size(); offset += record_bytes) {
        const std::size_t count =
            bytes.size() - offset < record_bytes ? bytes.size() - offset : record_bytes;
        // Addresses wrap at 16 bits: with start 0xFFF0 the second record stands at 0x0000.
        at = put_record(at, bytes.subspan(offset, count), (start + offset) & 0xFFFFu);
    }
    end_record.copy(at, end_record.size());
    return text;
}

HexRead read_intel_hex(std::string_view text) {
    HexRead read;
    bool ended = false;
    int line_number = 0;
    // line_number is captured by reference, so the error names the line being read. The records
    // before the fault stay in the result.
    auto fail = [&](HexFault fault, std::string message) {
        read.fault = fault;
        read.error = {line_number, std::move(message)};
        return read;
    };
    std::string_view line;
    while (next_line(text, line)) {
        ++line_number;
        // Blank lines are skipped before the end test, so they may also follow the end record.
        // Past this test line[0] exists.
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        if (ended) return fail(HexFault::after_end, "data after the end record");
        if (line[0] != ':') return fail(HexFault::bad_record, "a record must start with ':'");
        std::vector<std::uint8_t> bytes;
        std::string message;
        if (!record_bytes_of(line.substr(1), bytes, message))
            return fail(HexFault::bad_record, message);
        const unsigned count = bytes[0];
        const auto address = static_cast<std::uint16_t>(bytes[1] * 256u + bytes[2]);
        const unsigned type = bytes[3];
        if (type == 0x01) {
            if (count != 0) return fail(HexFault::bad_record, "end record carries data");
            ended = true;
            continue;
        }
        if (type != 0x00)
            return fail(HexFault::unsupported_type, "record type " + hex_number(type, 2) +
                                                        " is not supported (only 00 and 01)");
        if (count == 0) continue;
        read.records.push_back(
            {line_number, address, std::vector<std::uint8_t>(bytes.begin() + 4, bytes.end() - 1)});
    }
    if (!ended) {
        // The missing end record belongs to no line, and 0 marks a fault of the whole text.
        line_number = 0;
        return fail(HexFault::no_end, "no end record (:00000001FF)");
    }
    return read;
}

std::optional<std::map<std::uint32_t, std::uint8_t>> hex_bytes(std::string_view text,
                                                               InputError* error) {
    const HexRead read = read_intel_hex(text);
    if (!read.ok()) {
        if (error) *error = read.error;
        return std::nullopt;
    }
    std::map<std::uint32_t, std::uint8_t> bytes;
    // The sum is formed in 32 bits and does not wrap: two bytes at 0xFFFF land at 0xFFFF and
    // 0x10000.
    for (const auto& record : read.records)
        for (std::size_t i = 0; i < record.data.size(); ++i)
            bytes[record.address + static_cast<std::uint32_t>(i)] = record.data[i];
    return bytes;
}

}  // namespace tobz::fileio
