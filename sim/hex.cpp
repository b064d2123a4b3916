// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/hex.h"

#include <cctype>

#include "fileio/hex_text.h"
#include "fileio/intel_hex.h"
#include "fileio/paths.h"
#include "fileio/whole_file.h"
#include "target/machine.h"

namespace tobz::sim {
namespace {

// Turns Intel HEX text into the segments of a program image and refuses data beyond RAM.
// load_hex_file reads the file, passes its text to parse_hex and words any failure with the path
// in front. The bound is exclusive.
constexpr unsigned ram_end = target::ram_end;

// A program's source given where its image belongs: the one mistake worth a hint.
bool is_source_name(std::string_view path) {
    std::string ext(fileio::extension(path));
    // tolower is undefined for negative values, so the char goes through unsigned char first.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".bas";
}

}  // namespace

bool parse_hex(std::string_view text, HexImage& image, InputError& error) {
    image.segments.clear();
    // The reader stops at its first fault, so every record it gives lies before that fault.
    fileio::HexRead read = fileio::read_intel_hex(text);
    for (auto& record : read.records) {
        // end is exclusive and wider than 16 bits, so it cannot wrap: 16 bytes at 0xBFF0 end at
        // 0xC000 and fit, while 17 are refused.
        const unsigned end = record.address + static_cast<unsigned>(record.data.size());
        if (end > ram_end) {
            error = {record.line, "data at " + fileio::hex_number(record.address, 4) + "-" +
                                      fileio::hex_number(end - 1, 4) +
                                      " lies outside RAM (0x0000-0xBFFF)"};
            return false;
        }
        image.segments.push_back({record.address, std::move(record.data)});
    }
    // The reader's own fault is reported last because a record outside RAM lies earlier in the
    // text. On failure the image keeps the segments read so far.
    if (read.ok()) return true;
    error = read.error;
    return false;
}

bool load_hex_file(const std::string& path, HexImage& image, std::string& message) {
    std::string text;
    if (!fileio::read_whole_file(path, text)) {
        message = path + ": cannot open the file";
        return false;
    }
    InputError error;
    if (parse_hex(text, image, error)) return true;
    // The name matters only after parsing has failed, so valid HEX loads under any extension.
    if (is_source_name(path)) {
        message = path + ": this is a source file, not an image: compile it first (tobz " + path +
                  ") and run " + fileio::beside(path, ".ihx");
        return false;
    }
    message = fileio::located(path, error);
    return false;
}

}  // namespace tobz::sim
