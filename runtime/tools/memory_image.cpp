// SPDX-License-Identifier: GPL-2.0-or-later
#include "runtime/tools/memory_image.h"

#include "fileio/hex_text.h"
#include "fileio/intel_hex.h"

namespace tobz::runtime_gen {

// Builds a sparse image of the 64 KiB address space from Intel HEX text and answers which parts of
// it were written. A bitset beside the byte array tells a stored zero from an address never
// written, which lets store refuse a second write and keep the first value. parse_intel_hex feeds
// the reader's records through store; runs and slice then give the result back as half-open
// ranges.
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
        // The bound comes first because test throws for 0x10000. A run that reaches the top
        // therefore ends with end = 0x10000, which needs more than 16 bits.
        while (address < 0x10000 && written_.test(address)) {
            ++address;
        }
        result.push_back({first, address});
    }
    return result;
}

// Unwritten addresses in the range come out as zero. end must not exceed 0x10000, since bytes_ is
// indexed without a check.
std::vector<std::uint8_t> MemoryImage::slice(std::uint32_t first, std::uint32_t end) const {
    std::vector<std::uint8_t> result;
    for (std::uint32_t address = first; address < end; ++address) {
        result.push_back(bytes_[address]);
    }
    return result;
}

namespace {

std::string fault_text(const fileio::HexRead& read) {
    switch (read.fault) {
        case fileio::HexFault::none:
            return {};
        case fileio::HexFault::no_end:
            return "no end-of-file record";
        case fileio::HexFault::unsupported_type:
            return "line " + std::to_string(read.error.line) + ": unexpected record type (" +
                   read.error.message + ")";
        case fileio::HexFault::bad_record:
        case fileio::HexFault::after_end:
            break;
    }
    return "line " + std::to_string(read.error.line) + ": malformed record (" + read.error.message +
           ")";
}

}  // namespace

HexParse parse_intel_hex(std::string_view text) {
    HexParse result;
    const fileio::HexRead read = fileio::read_intel_hex(text);
    for (const auto& record : read.records) {
        for (std::size_t i = 0; i < record.data.size(); ++i) {
            // Wraps at the top of the address space: record address 0xFFFF with i = 1 stores at
            // 0x0000.
            const std::uint32_t at = (record.address + i) & 0xFFFF;
            if (!result.image.store(at, record.data[i])) {
                result.error = "line " + std::to_string(record.line) + ": address " +
                               fileio::hex_number(at, 4) + " written twice (overlapping areas)";
                return result;
            }
        }
    }
    // The records the reader returned are in the image even when it reports a fault, so error must
    // be tested before the image is used.
    result.error = fault_text(read);
    return result;
}

}  // namespace tobz::runtime_gen
