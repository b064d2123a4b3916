#include "runtime_checks.h"

#include <algorithm>
#include <array>

#include "text_format.h"

namespace tobz::runtime_gen {

namespace {

constexpr std::uint32_t common_first = target::load_address;
constexpr std::uint32_t common_end = target::load_address + target::common_module_size;

// The seven bytes that init_runtime hands to the model query (HL = 0x0374): the ROM reads them
// as a small program, and the last three are the model codes it picks from.
constexpr std::uint32_t model_query_bytes_at = 0x0374;
constexpr std::array<std::uint8_t, 7> model_query_bytes = {0xF8, 0xD3, 0x50, 0xC9,
                                                           0x00, 0x01, 0x02};

std::string describe(const AddressRange& range) {
    const auto count = range.end - range.first;
    return hex16(range.first) + "-" + hex16(range.end - 1) + " (" + std::to_string(count) +
           (count == 1 ? " byte)" : " bytes)");
}

std::string describe_bytes(const MemoryImage& image, std::uint32_t first, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (!text.empty()) {
            text += ' ';
        }
        const auto address = first + static_cast<std::uint32_t>(i);
        text += image.written(address) ? hex8(image.at(address)) : std::string{"--"};
    }
    return text;
}

void check_common_extent(const std::string& file, const MemoryImage& image, Problems& problems) {
    std::uint32_t expected = common_first;
    std::uint32_t count = 0;
    for (const auto& run : image.runs()) {
        count += run.end - run.first;
        if (run.end <= common_first || run.first >= common_end) {
            problems.push_back(file + ": bytes outside the CommonModule block 0x0100-0x0690 at " +
                               describe(run));
            continue;
        }
        if (run.first < common_first) {
            problems.push_back(file + ": bytes below 0x0100 at " +
                               describe({run.first, common_first}));
        }
        if (run.first > expected) {
            problems.push_back(file + ": hole without bytes at " + describe({expected, run.first}) +
                               "; a .ds reserves no image bytes, use .db");
        }
        if (run.end > common_end) {
            problems.push_back(file + ": the CommonModule runs past 0x0690, up to " +
                               describe({common_end, run.end}));
        }
        expected = std::max(expected, std::min(run.end, common_end));
    }
    if (expected < common_end) {
        problems.push_back(file + ": the CommonModule ends early, no bytes at " +
                           describe({expected, common_end}));
    }
    if (!problems.empty()) {
        problems.push_back(file + ": the CommonModule must be exactly " +
                           std::to_string(target::common_module_size) +
                           " bytes at 0x0100-0x0690; the link holds " + std::to_string(count) +
                           " bytes");
    }
}

void check_bindings(const std::string& file, const SymbolMap& symbols,
                    std::span<const target::BindingAddress> bindings, Problems& problems) {
    for (const auto& binding : bindings) {
        const auto found = symbols.find(binding.name);
        if (found == symbols.end()) {
            problems.push_back(file + ": binding label " + std::string{binding.name} +
                               " is missing; define it as a global (" +
                               std::string{binding.name} + "::) at " + hex16(binding.address));
            continue;
        }
        if (found->second != binding.address) {
            problems.push_back(file + ": " + std::string{binding.name} + " is at " +
                               hex16(found->second) + ", target_map.h binds it to " +
                               hex16(binding.address));
        }
    }
}

void check_model_query_bytes(const std::string& file, const MemoryImage& image,
                             Problems& problems) {
    bool same = true;
    for (std::size_t i = 0; i < model_query_bytes.size(); ++i) {
        const auto address = model_query_bytes_at + static_cast<std::uint32_t>(i);
        same = same && image.written(address) && image.at(address) == model_query_bytes[i];
    }
    if (same) {
        return;
    }
    std::string wanted;
    for (const auto b : model_query_bytes) {
        wanted += (wanted.empty() ? "" : " ") + hex8(b);
    }
    problems.push_back(file + ": the bytes at 0x0374-0x037A are " +
                       describe_bytes(image, model_query_bytes_at, model_query_bytes.size()) +
                       ", the model query needs " + wanted);
}

struct ModuleBlock {
    std::vector<std::uint8_t> bytes;
    Problems problems;
};

// A run of written addresses with the CommonModule cut out of it: up to two pieces.
std::vector<AddressRange> outside_common(const AddressRange& run) {
    std::vector<AddressRange> pieces;
    if (run.first < common_first) {
        pieces.push_back({run.first, std::min(run.end, common_first)});
    }
    if (run.end > common_end) {
        pieces.push_back({std::max(run.first, common_end), run.end});
    }
    return pieces;
}

// The module's own bytes: everything the link wrote apart from the CommonModule, which must be
// one run starting at the base.
ModuleBlock module_block(const std::string& file, const ModuleLink& link) {
    ModuleBlock block;
    bool found = false;
    for (const auto& run : link.image->runs()) {
        for (const auto& piece : outside_common(run)) {
            if (piece.first == link.base && !found) {
                block.bytes = link.image->slice(piece.first, piece.end);
                found = true;
                continue;
            }
            block.problems.push_back(
                file + ": linked at " + hex16(link.base) + ", bytes outside its block at " +
                describe(piece) +
                "; a module is one .area _MODULE of contiguous bytes (a .ds leaves a hole)");
        }
    }
    if (!found) {
        block.problems.push_back(file + ": linked at " + hex16(link.base) +
                                 ", no bytes at its base; is its code in .area _MODULE?");
    }
    return block;
}

std::string position_dependence(const std::string& file, const ModuleLink& first,
                                const std::vector<std::uint8_t>& first_bytes,
                                const ModuleLink& second,
                                const std::vector<std::uint8_t>& second_bytes) {
    for (std::size_t i = 0; i < first_bytes.size() && i < second_bytes.size(); ++i) {
        if (first_bytes[i] == second_bytes[i]) {
            continue;
        }
        return file + ": not position-independent: linked at " + hex16(first.base) + " and " +
               hex16(second.base) + " its byte at offset " + std::to_string(i) + " is " +
               hex8(first_bytes[i]) + " and " + hex8(second_bytes[i]) +
               "; an absolute reference into the module itself? use jr/djnz or ex (sp),hl";
    }
    return {};
}

}  // namespace

Problems check_common(const std::string& file, const MemoryImage& image, const SymbolMap& symbols,
                      std::span<const target::BindingAddress> bindings) {
    Problems problems;
    check_common_extent(file, image, problems);
    check_bindings(file, symbols, bindings, problems);
    check_model_query_bytes(file, image, problems);
    return problems;
}

ModuleResult check_module(const std::string& file, std::uint16_t expected_length,
                          const ModuleLink& first, const ModuleLink& second) {
    ModuleResult result;
    auto at_first = module_block(file, first);
    auto at_second = module_block(file, second);
    result.problems = at_first.problems;
    result.problems.insert(result.problems.end(), at_second.problems.begin(),
                           at_second.problems.end());
    if (!result.problems.empty()) {
        return result;
    }
    if (at_first.bytes.size() != expected_length) {
        result.problems.push_back(file + ": assembles to " +
                                  std::to_string(at_first.bytes.size()) +
                                  " bytes, module_table.h gives it " +
                                  std::to_string(expected_length));
    }
    const auto moved = position_dependence(file, first, at_first.bytes, second, at_second.bytes);
    if (!moved.empty()) {
        result.problems.push_back(moved);
    }
    result.bytes = std::move(at_first.bytes);
    return result;
}

}  // namespace tobz::runtime_gen
