// SPDX-License-Identifier: GPL-2.0-or-later
// Intel HEX as this project reads and writes it: data (00) and end (01) records with 16-bit
// addresses. The compiler writes its image with format_hex_records; the simulator, the runtime
// generator (reading the linker's output) and the tests read with read_intel_hex.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/input_error.h"

namespace tobz::fileio {

// The file text: data records of up to 16 bytes aligned to `start`, then the end record.
std::string format_hex_records(std::span<const std::uint8_t> bytes, std::uint16_t start);

struct HexRecord {
    int line = 0;  // where the record stands in the file, 1-based
    std::uint16_t address = 0;
    std::vector<std::uint8_t> data;  // never empty: records without data are left out
};

enum class HexFault {
    none,
    bad_record,        // no ':', bad digits, short, wrong count or checksum
    unsupported_type,  // a record type other than 00 and 01
    after_end,         // a record after the end record
    no_end,            // the file has no end record
};

struct HexRead {
    std::vector<HexRecord> records;  // in file order
    HexFault fault = HexFault::none;
    InputError error;  // the first fault; line 0 when it is the file as a whole
    [[nodiscard]] bool ok() const { return fault == HexFault::none; }
};

// Reads the whole text and stops at the first fault. Blank lines and CR LF line ends are accepted.
HexRead read_intel_hex(std::string_view text);

// The bytes of a HEX text by address (a later record wins), for comparing images; nullopt, with
// the fault in `error` when given, when the text does not read.
std::optional<std::map<std::uint32_t, std::uint8_t>> hex_bytes(std::string_view text,
                                                               InputError* error = nullptr);

}  // namespace tobz::fileio
