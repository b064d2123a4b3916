// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/codegen/test_support.h"

#include <array>
#include <cstdio>

#include "codegen/expression_compiler.h"
#include "codegen/statement_compiler.h"
#include "target/modules.h"

namespace tobz::testing_support {

namespace {

// Supplies a runtime of predictable bytes and compiles short texts against it. FakeRuntime is
// filled once and shared; PreparedCompilation places its common bytes in the image and listing,
// then remembers where the listing stood. compile_snippet() runs the chosen compiler on that
// state, and user_bytes() and new_lines() cut off the prefix so that only the snippet's own output
// is returned.
struct FakeRuntime {
    FakeRuntime() {
        for (std::size_t i = 0; i < common.size(); ++i) {
            // The cast wraps at 256: i = 37 gives 262, stored as 6. As 7 is odd, 256 consecutive
            // bytes all differ.
            common[i] = static_cast<std::uint8_t>(i * 7 + 3);
        }
        std::size_t at = 0;
        // Module ids start at 1, so slot 0 stays empty and module n takes its length from
        // module_specs[n - 1].
        modules[0] = {nullptr, 0};
        for (std::size_t id = 1; id <= target::module_count; ++id) {
            const std::uint16_t length = target::module_specs[id - 1].length;
            for (std::uint16_t i = 0; i < length; ++i)
                module_bytes[at + i] = static_cast<std::uint8_t>(id);
            modules[id] = {&module_bytes[at], length};
            at += length;
        }
    }
    std::array<std::uint8_t, target::common_module_size> common{};
    std::array<std::uint8_t, 1024> module_bytes{};
    std::array<runtime::ModuleBlock, target::module_count + 1> modules{};
};

}  // namespace

RuntimeImage fake_runtime() {
    // Static, because the module blocks hold pointers into this object's own module_bytes.
    static const FakeRuntime runtime;
    return {runtime.common, runtime.modules};
}

PreparedCompilation::PreparedCompilation() : compilation_(fake_runtime()) {
    compilation_.image.append(compilation_.runtime.common);
    compilation_.listing.write_db_block(compilation_.runtime.common);
    // Must come after the data block is written, or new_lines() would return that block too.
    listing_start_ = compilation_.listing.text().size();
}

std::vector<std::uint8_t> PreparedCompilation::user_bytes() const {
    const auto bytes = compilation_.image.bytes().subspan(compilation_.runtime.common.size());
    return {bytes.begin(), bytes.end()};
}

std::vector<std::string> PreparedCompilation::new_lines() const {
    return split_lines(std::string_view(compilation_.listing.text()).substr(listing_start_));
}

std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        if (!line.empty() && line.front() == '\t') line.remove_prefix(1);
        lines.emplace_back(line);
        // Without a newline the rest was the last line. A final newline adds no empty line, but
        // blank lines in between are kept.
        if (newline == std::string_view::npos) break;
        text.remove_prefix(newline + 1);
    }
    return lines;
}

std::string hex_bytes(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (std::uint8_t byte : bytes) {
        // Two digits, a space and the terminating NUL fill the four characters.
        char two[4];
        std::snprintf(two, sizeof two, "%02X ", byte);
        text += two;
    }
    if (!text.empty()) text.pop_back();
    return text;
}

Snippet compile_snippet(std::string_view text, Unit unit, int line) {
    PreparedCompilation prepared;
    Compilation& compilation = prepared.get();
    compilation.line_number = line;
    compilation.line_top = compilation.image.current_address();
    // A string_view need not end in NUL, so the text is copied; the copy must also outlive the
    // cursor, which is subtracted from it below.
    const std::string source(text);
    SourceCursor cursor = source.c_str();
    Snippet snippet;
    snippet.result = unit == Unit::expression ? compile_expression(compilation, cursor)
                                              : compile_statements(compilation, cursor);
    snippet.column = static_cast<std::size_t>(cursor - source.c_str());
    snippet.bytes = prepared.user_bytes();
    snippet.lines = prepared.new_lines();
    return snippet;
}

}  // namespace tobz::testing_support
