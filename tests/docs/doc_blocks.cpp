// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/docs/doc_blocks.h"

namespace tobz::docs {
namespace {

// Turns Markdown into a flat list of fenced blocks, then pairs BASIC programs with the blocks that
// follow them. fences() does the one pass over the lines and records whether prose came before
// each block. fenced_blocks() hands that list on without the prose mark, while basic_blocks() uses
// the mark to decide whether a keys or text block belongs to the program above it.
struct Fence {
    int line;
    std::string info;
    std::string body;
    bool prose_before;  // other text between the previous block's end and this one
};

std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        // A final newline adds no empty line: "a\n" gives one line, and empty text gives none.
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool is_blank(const std::string& line) {
    return line.find_first_not_of(" \t\r") == std::string::npos;
}

std::vector<Fence> fences(std::string_view markdown) {
    std::vector<Fence> result;
    const std::vector<std::string> lines = split_lines(markdown);
    bool prose = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.rfind("```", 0) != 0) {
            if (!is_blank(line)) prose = true;
            continue;
        }
        Fence fence{static_cast<int>(i + 1), line.substr(3), {}, prose};
        // Moves the outer index too, leaving it on the closing fence so that this line is not
        // taken for a new opening. A block that is never closed runs to the end of the text.
        for (++i; i < lines.size() && lines[i].rfind("```", 0) != 0; ++i) {
            fence.body += lines[i];
            fence.body += '\n';
        }
        result.push_back(std::move(fence));
        prose = false;
    }
    return result;
}

// The file name that starts a block of compiler messages ("prog.bas:1:6:..."), or "".
std::string message_path(const std::string& body) {
    // For "prog.bas:1:6:" end is 4, and the path keeps end + 4 = 8 characters, without the colon.
    const std::size_t end = body.find(".bas:");
    if (end == std::string::npos || end == 0) return "";
    const std::string path = body.substr(0, end + 4);
    for (char c : path) {
        if (c == '\n' || c == ' ' || c == ':') return "";
    }
    return path;
}

}  // namespace

std::vector<FencedBlock> fenced_blocks(std::string_view markdown) {
    std::vector<FencedBlock> result;
    for (Fence& fence : fences(markdown))
        result.push_back({fence.line, std::move(fence.info), std::move(fence.body)});
    return result;
}

std::vector<BasicBlock> basic_blocks(std::string_view markdown) {
    const std::vector<Fence> all = fences(markdown);
    std::vector<BasicBlock> blocks;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].info != "basic") continue;
        BasicBlock block{all[i].line, all[i].body, "prog.bas", std::nullopt, std::nullopt, ""};
        std::size_t after = i + 1;
        // Keys count only when another block follows them; otherwise the script is ignored.
        if (after + 1 < all.size() && all[after].info == "keys" && !all[after].prose_before) {
            block.keys = all[after].body;
            ++after;
        }
        if (after < all.size()) {
            const Fence& next = all[after];
            const std::string path = message_path(next.body);
            if (next.info == "text" && !next.prose_before) {
                // The path decides the kind: a block that opens with a source name holds messages,
                // any other the display, so at most one of the two is set.
                if (path.empty()) {
                    block.expected_display = next.body;
                } else {
                    block.path = path;
                    block.expected_err = next.body;
                }
            }
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

}  // namespace tobz::docs
