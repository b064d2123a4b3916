#include "output/hex_writer.h"

#include <cstdio>

#include "output/output_file.h"

namespace tobz {

namespace {

constexpr char hex_digits[] = "0123456789ABCDEF";
constexpr std::size_t record_bytes = 16;

void append_hex_byte(std::string& text, unsigned value) {
    text.push_back(hex_digits[(value >> 4) & 0x0F]);
    text.push_back(hex_digits[value & 0x0F]);
}

void append_record(std::string& text, std::span<const std::uint8_t> data, unsigned address) {
    unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF);
    text.push_back(':');
    append_hex_byte(text, static_cast<unsigned>(data.size()));
    append_hex_byte(text, address >> 8);
    append_hex_byte(text, address & 0xFF);
    text.append("00");
    for (std::uint8_t byte : data) {
        append_hex_byte(text, byte);
        sum += byte;
    }
    append_hex_byte(text, (0x100 - (sum & 0xFF)) & 0xFF);
    text.push_back('\n');
}

}  // namespace

std::string format_hex_records(std::span<const std::uint8_t> bytes, std::uint16_t start) {
    std::string text;
    text.reserve(bytes.size() / record_bytes * 44 + 64);
    for (std::size_t offset = 0; offset < bytes.size(); offset += record_bytes) {
        const std::size_t count = bytes.size() - offset < record_bytes ? bytes.size() - offset : record_bytes;
        append_record(text, bytes.subspan(offset, count), (start + offset) & 0xFFFFu);
    }
    text.append(":00000001FF\n");
    return text;
}

FileResult write_hex_file(const std::string& path, std::span<const std::uint8_t> bytes,
                          std::uint16_t start) {
    const std::string temporary = path + ".tmp";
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
