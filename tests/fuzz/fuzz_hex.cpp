// SPDX-License-Identifier: GPL-2.0-or-later
// Arbitrary bytes as a HEX file for the simulator's loader: it must refuse or accept without
// crashing, name a line for a refused file, agree with itself, and accept only data in RAM.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "sim/hex.h"
#include "sim/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    tobz::sim::HexImage a, b;
    tobz::sim::InputError ea, eb;
    bool ok_a = tobz::sim::parse_hex(text, a, ea);
    bool ok_b = tobz::sim::parse_hex(text, b, eb);
    if (ok_a != ok_b || ea.line != eb.line || ea.message != eb.message) {
        std::fprintf(stderr, "fuzz_hex: two parses of the same text differ\n");
        std::abort();
    }
    if (!ok_a) {
        if (ea.message.empty() || ea.line < 0) {
            std::fprintf(stderr, "fuzz_hex: refused without a reason\n");
            std::abort();
        }
        return 0;
    }
    for (const auto& s : a.segments) {
        if (s.bytes.size() > 255 || s.address + s.bytes.size() > 0xC000) {
            std::fprintf(stderr, "fuzz_hex: accepted a record outside RAM at %04x (+%zu)\n",
                         s.address, s.bytes.size());
            std::abort();
        }
    }
    // What the loader accepts, the machine takes.
    tobz::sim::MachineConfig config;
    config.port_trace = tobz::sim::PortTrace::off;
    tobz::sim::Machine machine(config);
    machine.load(a);
    for (const auto& s : a.segments) {
        for (std::size_t i = 0; i < s.bytes.size(); ++i) {
            if (machine.read(static_cast<std::uint16_t>(s.address + i)) != s.bytes[i]) {
                // A later record may overwrite an earlier one; only the last write counts.
                bool overwritten = false;
                for (const auto* t = &s + 1; t != a.segments.data() + a.segments.size(); ++t)
                    if (s.address + i >= t->address && s.address + i < t->address + t->bytes.size())
                        overwritten = true;
                if (!overwritten) {
                    std::fprintf(stderr, "fuzz_hex: byte at %04zx not loaded\n", s.address + i);
                    std::abort();
                }
            }
        }
    }
    return 0;
}
