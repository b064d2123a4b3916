// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/source_map.h"

#include <algorithm>
#include <charconv>

#include "fileio/text_lines.h"
#include "output/listing_forms.h"
#include "target/memory_map.h"

namespace tobz::sim {
namespace {

// Rebuilds the address of each source line and user label by walking a compiler listing from top
// to bottom. parse() hands each line to Walk::step(), which sorts it by its first characters: a
// tab means bytes to add to the running address, a comment is kept as the possible source text of
// the next line label, and a label records the address reached so far. The first complaint ends
// the walk. Addresses only grow, so the lines are stored in ascending order, which line_at() needs
// for its search.
bool starts(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// Numbers of the label forms line%d_top and line%d_last.
bool line_label(std::string_view text, std::string_view suffix, int& number) {
    // At least one digit must remain between "line" and the suffix.
    if (!starts(text, "line") || text.size() <= 4 + suffix.size()) return false;
    if (text.substr(text.size() - suffix.size()) != suffix) return false;
    std::string_view digits = text.substr(4, text.size() - 4 - suffix.size());
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return ec == std::errc{} && end == digits.data() + digits.size();
}

}  // namespace

int listing_line_size(std::string_view line) {
    if (line.empty() || line[0] != '\t') return -1;
    std::string_view text = line.substr(1);
    if (starts(text, ";")) return 0;
    if (starts(text, ".db ")) {
        std::string_view data = text.substr(4);
        // Cut at the first blank, so commas in a comment behind the data are not counted: "1,2,3 ;
        // a,b" is 3 bytes.
        data = data.substr(0, data.find(' '));
        if (data.empty()) return -1;
        return 1 + static_cast<int>(std::count(data.begin(), data.end(), ','));
    }
    text = text.substr(0, text.find(" ;"));
    for (const auto& form : listing_forms::operand_forms)
        if (starts(text, form.prefix)) return form.size;
    for (const auto& alu : listing_forms::alu_forms) {
        if (!starts(text, alu.mnemonic)) continue;
        const std::string_view operand = text.substr(alu.mnemonic.size());
        if (operand == listing_forms::alu_h || operand == listing_forms::alu_hl) return 1;
        if (starts(operand, listing_forms::alu_n)) return listing_forms::alu_n_size;
    }
    for (const auto& form : listing_forms::one_byte_forms)
        if (text == form.text) return 1;
    return -1;
}

// What the compiler names the user's labels with, and how a GOSUB calls one.
constexpr std::string_view user_label = "label_";
constexpr std::string_view user_call = "call label_";

// One pass over the listing, line by line; each step returns what is wrong, or nothing.
struct SourceMap::Walk {
    explicit Walk(SourceMap& m) : map(m) {}
    SourceMap& map;
    unsigned address = target::load_address;
    std::string last_comment;
    bool sized = false;

    std::string instruction(std::string_view line) {
        const int size = listing_line_size(line);
        if (size < 0) return "not an instruction form of tobz: " + std::string(line.substr(1));
        address += static_cast<unsigned>(size);
        // The size is already added, so address is the byte after the call, where the subroutine
        // returns to.
        if (starts(line.substr(1), user_call))
            map.gosub_returns_.push_back(static_cast<std::uint16_t>(address));
        return address > 0x10000 ? "the code runs past 0xFFFF" : "";
    }

    std::string size_line(std::string_view line) {
        unsigned bytes = 0;
        const std::string_view n = line.substr(7);
        std::from_chars(n.data(), n.data() + n.size(), bytes);
        sized = true;
        // Checks the sizes of all the instructions above: from 0x0100, a size of 32 must meet the
        // address 0x0120.
        return target::load_address + bytes == address
                   ? ""
                   : "the listing's size line disagrees with its instructions";
    }

    std::string label(std::string_view name) {
        int number = 0;
        const auto here = static_cast<std::uint16_t>(address);
        if (line_label(name, "_top", number)) {
            if (map.lines_.empty()) map.user_start_ = here;
            // The end stays 0 until the matching _last label fills it in.
            map.lines_.push_back({number, last_comment, here, 0});
            return "";
        }
        if (starts(name, user_label)) {
            map.labels_.push_back({std::string(name), here});
            return "";
        }
        if (!line_label(name, "_last", number)) return "";  // module labels
        // Line blocks cannot nest or overlap: a _last label must close the line opened most
        // recently.
        if (map.lines_.empty() || map.lines_.back().number != number)
            return "line" + std::to_string(number) + "_last without its _top";
        map.lines_.back().last = here;
        map.user_end_ = here;
        return "";
    }

    std::string step(std::string_view line) {
        if (line.empty()) return "";
        if (line[0] == '\t') return instruction(line);
        // Must come before the test for "; ", which this line would also pass and so be taken for
        // source text.
        if (starts(line, "; Size=")) return size_line(line);
        if (starts(line, "; ")) {
            last_comment = std::string(line.substr(2));
            return "";
        }
        if (line.back() != ':') return "";  // directives such as .area
        return label(line.substr(0, line.size() - 1));
    }
};

bool SourceMap::parse(std::string_view listing, fileio::InputError& error) {
    *this = SourceMap{};
    Walk walk(*this);
    const unsigned start = walk.address;
    int line_number = 0;
    std::string_view line;
    while (fileio::next_line(listing, line)) {
        ++line_number;
        const std::string what = walk.step(line);
        if (what.empty()) continue;
        error = {line_number, what};
        return false;
    }
    if (!walk.sized) {
        error = {0, "no size line: the listing is incomplete"};
        return false;
    }
    image_start_ = start;
    image_end_ = walk.address;
    return true;
}

const SourceLabel* SourceMap::label(std::string_view name) const {
    // The pointer goes into labels_ and is no longer valid after another parse().
    for (const auto& l : labels_)
        if (l.name == name) return &l;
    return nullptr;
}

const SourceLine* SourceMap::line_at(std::uint16_t address) const {
    // Finds the first line that starts beyond address; the one before it is the candidate. With
    // tops 0x0120 and 0x0130, address 0x0128 gives the second, and the step back the first. Lines
    // without code share a top with the next, and the step back lands on the last of them.
    auto it = std::upper_bound(lines_.begin(), lines_.end(), address,
                               [](std::uint16_t a, const SourceLine& l) { return a < l.top; });
    if (it == lines_.begin()) return nullptr;
    --it;
    return address < it->last ? &*it : nullptr;
}

}  // namespace tobz::sim
