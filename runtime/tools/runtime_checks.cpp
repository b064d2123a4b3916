// SPDX-License-Identifier: GPL-2.0-or-later
#include "runtime/tools/runtime_checks.h"

#include <algorithm>
#include <array>

#include "fileio/hex_text.h"

namespace tobz::runtime_gen {

namespace {

// Compares what the linker produced with the fixed memory layout from target and turns mismatches
// into messages. check_common runs three checks over the CommonModule's own link and gathers all
// their messages in one list. check_module takes two links of one module at different bases, sets
// aside the addresses the CommonModule wrote and compares the remaining bytes offset by offset. It
// goes in stages, areas first, then the shape of the block, then length and position. A problem in
// either of the first two stages ends it, because the later ones need one whole block per link.
constexpr std::uint32_t common_first = target::load_address;
// One past the last byte of the block, so messages print common_end - 1: for the block
// 0x0100-0x0690 this is 0x0691.
constexpr std::uint32_t common_end = target::load_address + target::common_module_size;

std::string common_block() {
    return fileio::hex_number(common_first, 4) + "-" + fileio::hex_number(common_end - 1, 4);
}

// The seven bytes that init_runtime hands to the model query: the ROM reads them as a small
// program, and the last three are the model codes it picks from.
constexpr std::uint32_t model_query_bytes_at = target::model_query_bytes;
// 0xF8 is the closing command of model 1, D3 and C9 are `out (n),a` and `ret`.
constexpr std::array<std::uint8_t, 7> model_query_bytes = {
    0xF8, 0xD3, target::port_lcd1_command, 0xC9, 0x00, 0x01, 0x02};

// Turns the exclusive end into an inclusive one: {0x0100, 0x0102} is shown as 0x0100 to 0x0101
// with 2 bytes. The range must not be empty, or the printed end would lie before the start.
std::string describe(const AddressRange& range) {
    const auto count = range.end - range.first;
    return fileio::hex_number(range.first, 4) + "-" + fileio::hex_number(range.end - 1, 4) + " (" +
           std::to_string(count) + (count == 1 ? " byte)" : " bytes)");
}

// An address without a byte shows as --, which keeps a hole distinct from a stored 00.
std::string describe_bytes(const MemoryImage& image, std::uint32_t first, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (!text.empty()) {
            text += ' ';
        }
        const auto address = first + static_cast<std::uint32_t>(i);
        text +=
            image.written(address) ? fileio::hex_digits(image.at(address), 2) : std::string{"--"};
    }
    return text;
}

// Walks the runs in ascending order; expected is the first address of the block not yet covered.
// With runs {0x0100, 0x0200} and {0x0210, 0x0691}, the second starts beyond expected = 0x0200, so
// the hole 0x0200-0x020F is reported and expected moves on to 0x0691.
void check_common_extent(const std::string& file, const MemoryImage& image, Problems& problems) {
    std::uint32_t expected = common_first;
    std::uint32_t count = 0;
    const auto runs = image.runs();
    for (const auto& run : runs) {
        // Counted before the range tests, so the total in the closing message includes bytes
        // outside the block.
        count += run.end - run.first;
        // Ends are exclusive, so a run that ends exactly at common_first holds no byte of the
        // block. Such a run leaves expected alone and cannot cover up a hole.
        if (run.end <= common_first || run.first >= common_end) {
            problems.push_back(file + ": bytes outside the CommonModule block " + common_block() +
                               " at " + describe(run));
            continue;
        }
        if (run.first < common_first) {
            problems.push_back(file + ": bytes below " + fileio::hex_number(common_first, 4) +
                               " at " + describe({run.first, common_first}));
        }
        if (run.first > expected) {
            problems.push_back(file + ": hole without bytes at " + describe({expected, run.first}) +
                               "; a .ds reserves no image bytes, use .db");
        }
        if (run.end > common_end) {
            problems.push_back(file + ": the CommonModule runs past " +
                               fileio::hex_number(common_end - 1, 4) + ", up to " +
                               describe({common_end, run.end}));
        }
        expected = std::max(expected, std::min(run.end, common_end));
    }
    // Must return before the closing message, which calls front and back and so needs at least one
    // run.
    if (runs.empty()) {
        problems.push_back(file + ": the link holds no bytes; is everything in .area _CODE?");
        return;
    }
    if (expected < common_end) {
        problems.push_back(file + ": the CommonModule ends early, no bytes at " +
                           describe({expected, common_end}));
    }
    if (!problems.empty()) {
        problems.push_back(file + ": the CommonModule must be exactly " +
                           std::to_string(target::common_module_size) + " bytes at " +
                           common_block() + "; its link holds " + std::to_string(count) +
                           " bytes over " + describe({runs.front().first, runs.back().end}));
    }
}

void check_bindings(const std::string& file, const SymbolMap& symbols,
                    std::span<const target::BindingAddress> bindings, Problems& problems) {
    for (const auto& binding : bindings) {
        const auto found = symbols.find(binding.name);
        if (found == symbols.end()) {
            problems.push_back(file + ": binding label " + std::string{binding.name} +
                               " is missing; define it as a global (" + std::string{binding.name} +
                               "::) at " + fileio::hex_number(binding.address, 4));
            // found is end() here and must not be dereferenced by the address comparison below.
            continue;
        }
        if (found->second != binding.address) {
            problems.push_back(file + ": " + std::string{binding.name} + " is at " +
                               fileio::hex_number(found->second, 4) +
                               ", target/memory_map.h binds it to " +
                               fileio::hex_number(binding.address, 4));
        }
    }
}

void check_model_query_bytes(const std::string& file, const MemoryImage& image,
                             Problems& problems) {
    bool same = true;
    for (std::size_t i = 0; i < model_query_bytes.size(); ++i) {
        const auto address = model_query_bytes_at + static_cast<std::uint32_t>(i);
        // The written test is needed besides the value: an unwritten address reads as 0x00, which
        // is also the fifth byte wanted, so a hole there would otherwise pass as a match.
        same = same && image.written(address) && image.at(address) == model_query_bytes[i];
    }
    if (same) {
        return;
    }
    std::string wanted;
    for (const auto b : model_query_bytes) {
        if (!wanted.empty()) {
            wanted += ' ';
        }
        wanted += fileio::hex_digits(b, 2);
    }
    problems.push_back(
        file + ": the bytes at " + fileio::hex_number(model_query_bytes_at, 4) + "-" +
        fileio::hex_number(model_query_bytes_at + model_query_bytes.size() - 1, 4) + " are " +
        describe_bytes(image, model_query_bytes_at, model_query_bytes.size()) +
        ", the model query needs " + wanted);
}

// bytes stays empty when no run starts at the base, and problems then holds a message about it.
struct ModuleBlock {
    std::vector<std::uint8_t> bytes;
    Problems problems;
};

// The runs of addresses that the module's link wrote and the CommonModule's own link did not.
std::vector<AddressRange> own_runs(const MemoryImage& linked, const MemoryImage& common) {
    std::vector<AddressRange> runs;
    for (std::uint32_t address = 0; address < 0x10000; ++address) {
        // An address the CommonModule's link wrote is left out whatever value the module's link
        // has there, and it also splits a run that would pass through it.
        if (!linked.written(address) || common.written(address)) {
            continue;
        }
        // end is exclusive, so end == address means that this address directly follows the run.
        // After {0x2000, 0x2002}, address 0x2002 extends the run to end 0x2003, while 0x2004 would
        // open {0x2004, 0x2005}.
        if (!runs.empty() && runs.back().end == address) {
            ++runs.back().end;
        } else {
            runs.push_back({address, address + 1});
        }
    }
    return runs;
}

// The module's own bytes, which must be one run starting at the base.
ModuleBlock module_block(const std::string& file, const MemoryImage& common,
                         const ModuleLink& link) {
    ModuleBlock block;
    bool found = false;
    for (const auto& run : own_runs(*link.image, common)) {
        // Only a run that starts exactly at the base is taken. One that starts lower and runs
        // across the base is reported as outside, and since found stays false the message about
        // missing bytes follows as well.
        if (run.first == link.base && !found) {
            block.bytes = link.image->slice(run.first, run.end);
            found = true;
            continue;
        }
        block.problems.push_back(
            file + ": linked at " + fileio::hex_number(link.base, 4) +
            ", bytes outside its block at " + describe(run) +
            "; a module is one .area _MODULE of contiguous bytes (a .ds leaves a hole)");
    }
    if (!found) {
        block.problems.push_back(file + ": linked at " + fileio::hex_number(link.base, 4) +
                                 ", no bytes at its base; is its code in .area _MODULE?");
    }
    return block;
}

// Bytes in another area would be linked wherever that area lands, not behind the module's call.
Problems foreign_areas(const std::string& file, const SymbolMap& symbols) {
    Problems problems;
    for (const auto& [name, value] : symbols) {
        // A length of 0 means the area is declared but holds nothing, which is allowed. The second
        // underscore of the prefix belongs to the area's own name, so only two characters are cut
        // off below.
        if (!name.starts_with("l__") || value == 0) {
            continue;
        }
        const auto area = name.substr(2);  // l__MODULE is the length of _MODULE
        // _CODE is accepted because the CommonModule, linked together with the module, has its
        // bytes there.
        if (area == "_CODE" || area == "_MODULE") {
            continue;
        }
        problems.push_back(file + ": area " + area + " holds " + std::to_string(value) +
                           " bytes; all of a module's bytes belong in .area _MODULE");
    }
    return problems;
}

// Relies on the two bases being different: an absolute address inside the module then changes with
// the base, while a relative jump does not. Linked at 0x2000 and 0x3000, a jp to offset 0x10 reads
// C3 10 20 and C3 10 30, so offset 2 is reported. Only the first difference is given, and an empty
// string means none was found in the offsets both blocks have.
std::string position_dependence(const std::string& file, const ModuleLink& first,
                                const std::vector<std::uint8_t>& first_bytes,
                                const ModuleLink& second,
                                const std::vector<std::uint8_t>& second_bytes) {
    for (std::size_t i = 0; i < first_bytes.size() && i < second_bytes.size(); ++i) {
        if (first_bytes[i] == second_bytes[i]) {
            continue;
        }
        return file + ": not position-independent: linked at " + fileio::hex_number(first.base, 4) +
               " and " + fileio::hex_number(second.base, 4) + " its byte at offset " +
               std::to_string(i) + " is " + fileio::hex_digits(first_bytes[i], 2) + " and " +
               fileio::hex_digits(second_bytes[i], 2) +
               "; an absolute reference into the module itself? use jr/djnz or ex (sp),hl";
    }
    return {};
}

}  // namespace

Problems check_common(const std::string& file, const MemoryImage& image, const SymbolMap& symbols,
                      std::span<const target::BindingAddress> bindings) {
    Problems problems;
    // Has to run first: it adds its closing message when problems is not empty, so messages from
    // the other two checks would set it off even for a correct extent. The later checks run
    // regardless of what it finds.
    check_common_extent(file, image, problems);
    check_bindings(file, symbols, bindings, problems);
    check_model_query_bytes(file, image, problems);
    return problems;
}

ModuleResult check_module(const std::string& file, std::uint16_t expected_length,
                          const MemoryImage& common, const ModuleLink& first,
                          const ModuleLink& second) {
    ModuleResult result;
    result.problems = foreign_areas(file, *first.symbols);
    // Returns with bytes empty, as does the next early return.
    if (!result.problems.empty()) {
        return result;
    }
    auto at_first = module_block(file, common, first);
    auto at_second = module_block(file, common, second);
    // Both links are reported, so one mistake can appear twice; the base in the text tells the
    // messages apart.
    result.problems.insert(result.problems.end(), at_first.problems.begin(),
                           at_first.problems.end());
    result.problems.insert(result.problems.end(), at_second.problems.begin(),
                           at_second.problems.end());
    if (!result.problems.empty()) {
        return result;
    }
    // A wrong length does not stop the check, and bytes is still filled in below. A caller must
    // therefore look at problems and not take filled bytes as success.
    if (at_first.bytes.size() != expected_length) {
        result.problems.push_back(file + ": assembles to " + std::to_string(at_first.bytes.size()) +
                                  " bytes, target/modules.h gives it " +
                                  std::to_string(expected_length));
    }
    const auto moved = position_dependence(file, first, at_first.bytes, second, at_second.bytes);
    if (!moved.empty()) {
        result.problems.push_back(moved);
    }
    // The move has to come after position_dependence, which still reads these bytes.
    result.bytes = std::move(at_first.bytes);
    return result;
}

}  // namespace tobz::runtime_gen
