// SPDX-License-Identifier: GPL-2.0-or-later
// z80ex_bare IMAGE.ihx TSTATES: the z80ex core alone, as fast as it goes: flat 64 KiB of memory
// with the image at its load address, no ROM window, no devices (every port reads 0, writes are
// dropped) and 0xC9 (ret) over 0xB000-0xFFFF so that calls of the system's entries come straight
// back. The model query at 0xBFD0 answers model 0, as tobz-sim does by default, so that both run
// the same display code. It is the ceiling that tobz-sim's speed is measured against; prints the
// T-states run.
#include <z80ex/z80ex.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "fileio/whole_file.h"
#include "runtime/tools/memory_image.h"
#include "target/memory_map.h"

namespace {

struct FlatMemory {
    std::uint8_t bytes[0x10000];
};

Z80EX_BYTE read_memory(Z80EX_CONTEXT*, Z80EX_WORD address, int, void* data) {
    return static_cast<FlatMemory*>(data)->bytes[address];
}

void write_memory(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void* data) {
    static_cast<FlatMemory*>(data)->bytes[address] = value;
}

Z80EX_BYTE read_port(Z80EX_CONTEXT*, Z80EX_WORD, void*) {
    return 0;
}
void write_port(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
Z80EX_BYTE read_interrupt_vector(Z80EX_CONTEXT*, void*) {
    return 0xFF;
}

bool load_image(const char* path, FlatMemory& memory) {
    const auto parsed = tobz::runtime_gen::parse_intel_hex(tobz::fileio::whole_file_text(path));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "z80ex_bare: %s: %s\n", path, parsed.error.c_str());
        return false;
    }
    for (std::uint32_t address = 0; address < 0x10000; ++address) {
        if (parsed.image.written(address)) {
            memory.bytes[address] = parsed.image.at(address);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: z80ex_bare IMAGE.ihx TSTATES\n");
        return 2;
    }
    const auto memory = std::make_unique<FlatMemory>();
    for (std::uint32_t address = 0xB000; address < 0x10000; ++address) {
        memory->bytes[address] = 0xC9;
    }
    constexpr std::uint8_t model_query[] = {0x21, tobz::target::model_codes & 0xFF,
                                            tobz::target::model_codes >> 8,
                                            0xC9};  // ld hl,model_codes; ret
    for (std::uint32_t i = 0; i < sizeof model_query; ++i) {
        memory->bytes[tobz::target::rom_model_query + i] = model_query[i];
    }
    if (!load_image(argv[1], *memory)) {
        return 1;
    }
    const auto budget = std::strtoull(argv[2], nullptr, 10);
    Z80EX_CONTEXT* cpu =
        z80ex_create(read_memory, memory.get(), write_memory, memory.get(), read_port, nullptr,
                     write_port, nullptr, read_interrupt_vector, nullptr);
    z80ex_set_reg(cpu, regSP, 0xB000 - 2);
    memory->bytes[0xB000 - 2] = 0xFF;  // return address 0xBFFF, a ret
    memory->bytes[0xB000 - 1] = 0xBF;
    z80ex_set_reg(cpu, regPC, tobz::target::load_address);
    unsigned long long tstates = 0;
    while (tstates < budget) {
        tstates += static_cast<unsigned long long>(z80ex_step(cpu));
    }
    std::printf("%llu\n", tstates);
    z80ex_destroy(cpu);
    return 0;
}
