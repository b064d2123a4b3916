// SPDX-License-Identifier: GPL-2.0-or-later
// A debugging session on a program compiled in memory, for the tests of the debugger's core.
#pragma once

#include <memory>
#include <string_view>

#include "driver/compile_driver.h"
#include "sim/debug/session.h"
#include "target/memory_map.h"

namespace tobz::test {

inline std::unique_ptr<sim::debug::Session> debug_session(std::string_view source,
                                                          sim::KeyScript keys = {},
                                                          std::uint64_t limit = 200'000'000) {
    const CompileOutcome out = compile_text(source);
    if (out.status != 0) return nullptr;
    sim::HexImage image;
    image.segments.push_back({target::load_address, out.image});
    sim::SourceMap map;
    fileio::InputError error;
    if (!map.parse(out.listing, error)) return nullptr;
    return std::make_unique<sim::debug::Session>(sim::MachineConfig{}, image, std::move(map),
                                                 std::move(keys), limit);
}

}  // namespace tobz::test
