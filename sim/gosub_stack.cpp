// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/gosub_stack.h"

#include <algorithm>

#include "fileio/hex_text.h"
#include "target/memory_map.h"

namespace tobz::sim {

namespace {

// Recovers the pending GOSUBs by walking the machine's stack and words the report of a stack fault
// from them. No record of calls is kept: each word on the stack is tested as a return address by
// looking for a CALL just before the place it points to. The source map is optional throughout; it
// makes the test stricter and turns addresses into line numbers.
constexpr std::uint8_t call_opcode = 0xCD;
constexpr std::size_t outermost_shown = 3;

std::uint16_t word_at(const Machine& m, std::uint16_t address) {
    // Low byte first; the address of the high byte wraps from 0xFFFF to 0.
    return static_cast<std::uint16_t>(m.read(address) |
                                      (m.read(static_cast<std::uint16_t>(address + 1)) << 8));
}

bool is_label(const SourceMap& map, std::uint16_t address) {
    return std::any_of(map.labels().begin(), map.labels().end(),
                       [address](const SourceLabel& l) { return l.address == address; });
}

bool is_gosub(const Machine& m, const SourceMap* map, std::uint16_t call, std::uint16_t target) {
    // This is what passes over most operands: the bytes before the address they seem to name must
    // start with a CALL.
    if (m.read(call) != call_opcode) return false;
    if (map) return map->line_at(call) && is_label(*map, target);
    const unsigned low = target::user_code_start, high = m.stack_floor();
    return call >= low && call < high && target >= low && target < high;
}

}  // namespace

std::vector<GosubFrame> gosub_frames(const Machine& m, const SourceMap* map) {
    std::vector<GosubFrame> frames;
    // The smaller bound wins, so a saved SP above the default top cannot stretch the walk. If SP
    // is already at the base, no frames result.
    const unsigned base = std::min<unsigned>(word_at(m, target::saved_sp), default_stack_top);
    // slot is wider than 16 bits, so stepping past 0xFFFF ends the loop instead of wrapping.
    for (unsigned slot = m.get(Reg::SP); slot + 1 < base; slot += 2) {
        const auto at = static_cast<std::uint16_t>(slot);
        const std::uint16_t back = word_at(m, at);
        // A CALL takes three bytes: return address 0x0715 means a CALL at 0x0712 with its target
        // at 0x0713. Below 3 the subtraction would wrap, hence the test on back.
        const auto call = static_cast<std::uint16_t>(back - 3);
        const std::uint16_t target = word_at(m, static_cast<std::uint16_t>(call + 1));
        if (back >= 3 && is_gosub(m, map, call, target)) frames.push_back({call, target, back, at});
    }
    return frames;
}

std::string code_place(std::uint16_t address, const SourceMap* map) {
    const SourceLine* line = map ? map->line_at(address) : nullptr;
    return line ? "line " + std::to_string(line->number) : fileio::hex_number(address, 4);
}

std::vector<std::string> stack_fault_lines(const Machine& m, const RunResult& r,
                                           const SourceMap* map, const std::string& image) {
    // A push inside a module is charged to the line that called it.
    std::uint16_t pusher = r.pc;
    if (map && !map->line_at(pusher) && m.last_watched_fetch()) pusher = *m.last_watched_fetch();
    std::vector<std::string> lines = {image + ": the stack ran into the program at " +
                                      code_place(pusher, map) + ": a GOSUB without RETURN?"};
    const auto frames = gosub_frames(m, map);
    std::string depth = "GOSUB depth " + std::to_string(frames.size());
    const std::size_t shown = std::min(frames.size(), outermost_shown);
    for (std::size_t i = 0; i < shown; ++i) {
        // Frames run innermost first, so the outermost are taken from the end: of 5 frames, index
        // 4 comes first.
        const std::uint16_t call = frames[frames.size() - 1 - i].call;
        const SourceLine* line = map ? map->line_at(call) : nullptr;
        // The first call settles the wording for the whole list. With no frames the line is just
        // "GOSUB depth 0".
        if (i == 0) depth += frames.size() > 1 ? "; the outermost calls at " : "; the call at ";
        if (i == 0 && line) depth += frames.size() > 1 ? "lines " : "line ";
        if (i > 0) depth += ", ";
        depth += line ? std::to_string(line->number) : fileio::hex_number(call, 4);
    }
    lines.push_back(depth);
    return lines;
}

}  // namespace tobz::sim
