// SPDX-License-Identifier: GPL-2.0-or-later
#include "output/hex_writer.h"

#include <cstdio>

#include "output/output_file.h"

namespace tobz {

namespace {

constexpr char hex_digits[] = "0123456789ABCDEF";
constexpr std::size_t record_bytes = 16;
constexpr std::string_view end_record = ":00000001FF\n";
// ':', count, address, type and checksum (two digits each), the newline; two digits per data byte.
constexpr std::size_t record_frame = 1 + 2 * 5 + 1;

char* put_hex_byte(char* at, unsigned value) {
    at[0] = hex_digits[(value >> 4) & 0x0F];
    at[1] = hex_digits[value & 0x0F];
    return at + 2;
}

char* put_record(char* at, std::span<const std::uint8_t> data, unsigned address) {
    unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF);
    *at++ = ':';
    at = put_hex_byte(at, static_cast<unsigned>(data.size()));
    at = put_hex_byte(at, address >> 8);
    at = put_hex_byte(at, address & 0xFF);
    at = put_hex_byte(at, 0);
    for (std::uint8_t byte : data) {
        at = put_hex_byte(at, byte);
        sum += byte;
    }
    at = put_hex_byte(at, (0x100 - (sum & 0xFF)) & 0xFF);
    *at++ = '\n';
    return at;
}

}  // namespace

// The length is known from the image size, so the text is sized once and written in place.
std::string format_hex_records(std::span<const std::uint8_t> bytes, std::uint16_t start) {
    const std::size_t records = (bytes.size() + record_bytes - 1) / record_bytes;
    std::string text(records * record_frame + 2 * bytes.size() + end_record.size(), '\0');
    char* at = text.data();
    for (std::size_t offset = 0; offset < bytes.size(); offset += record_bytes) {
        const std::size_t count =
            bytes.size() - offset < record_bytes ? bytes.size() - offset : record_bytes;
        at = put_record(at, bytes.subspan(offset, count), (start + offset) & 0xFFFFu);
    }
    end_record.copy(at, end_record.size());
    return text;
}

std::string hex_temporary_path(const std::string& path) {
    return path + ".tmp";
}

FileResult write_hex_file(const std::string& path, std::span<const std::uint8_t> bytes,
                          std::uint16_t start) {
    const std::string temporary = hex_temporary_path(path);
    const FileResult written = write_text_file(temporary, format_hex_records(bytes, start));
    if (written == FileResult::cannot_write) std::remove(temporary.c_str());
    if (written != FileResult::written) return written;
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return FileResult::cannot_write;
    }
    return FileResult::written;
}

}  // namespace tobz
