#include "source_map.h"

#include <algorithm>
#include <charconv>

namespace tobz::sim {
namespace {

bool starts(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Forms with an operand that makes them longer than one byte; everything else the compiler
// writes is a one-byte instruction.
struct SizedForm {
    std::string_view prefix;
    int size;
};

constexpr SizedForm sized_forms[] = {
    {"call ", 3},      {"jp ", 3},        {"ld (#datap),hl", 4}, {"ld a,(#", 3}, {"ld (#", 3},
    {"ld hl,#", 3},    {"ld a,#", 2},     {"ld h,#", 2},         {"add #", 2},   {"sub #", 2},
    {"and #", 2},      {"or #", 2},
};

constexpr std::string_view one_byte_forms[] = {
    "push af", "pop af", "ld h,a", "ld h,(hl)", "xor a", "inc a", "dec a", "add h", "sub h",
    "and h", "or h", "add (hl)", "sub (hl)", "and (hl)", "or (hl)", "or a", "cp h", "ld (de),a",
    "inc de", "ret", "inc SP",
};

// Numbers of the label forms line%d_top and line%d_last.
bool line_label(std::string_view text, std::string_view suffix, int& number) {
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
        data = data.substr(0, data.find(' '));
        if (data.empty()) return -1;
        return 1 + static_cast<int>(std::count(data.begin(), data.end(), ','));
    }
    text = text.substr(0, text.find(" ;"));
    for (const auto& form : sized_forms)
        if (starts(text, form.prefix)) return form.size;
    for (const auto form : one_byte_forms)
        if (text == form) return 1;
    return -1;
}

bool SourceMap::parse(std::string_view listing, std::string& error) {
    lines_.clear();
    unsigned address = 0x0100;
    int line_number = 0;
    std::string last_comment;
    bool sized = false;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(line_number) + ": " + what;
        return false;
    };
    while (!listing.empty()) {
        ++line_number;
        const std::size_t nl = listing.find('\n');
        std::string_view line = listing.substr(0, nl);
        listing = nl == std::string_view::npos ? std::string_view{} : listing.substr(nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        if (line[0] == '\t') {
            const int size = listing_line_size(line);
            if (size < 0) return fail("not an instruction form of tobz: " + std::string(line.substr(1)));
            address += static_cast<unsigned>(size);
            if (address > 0x10000) return fail("the code runs past 0xFFFF");
            continue;
        }
        if (starts(line, "; Size=")) {
            unsigned bytes = 0;
            std::string_view n = line.substr(7);
            std::from_chars(n.data(), n.data() + n.size(), bytes);
            if (0x0100 + bytes != address)
                return fail("the listing's size line disagrees with its instructions");
            sized = true;
            continue;
        }
        if (starts(line, "; ")) {
            last_comment = std::string(line.substr(2));
            continue;
        }
        if (line.back() != ':') continue;  // directives such as .area
        const std::string_view label = line.substr(0, line.size() - 1);
        int number = 0;
        if (line_label(label, "_top", number)) {
            if (lines_.empty()) user_start_ = static_cast<std::uint16_t>(address);
            lines_.push_back({number, last_comment, static_cast<std::uint16_t>(address), 0});
        } else if (line_label(label, "_last", number)) {
            if (lines_.empty() || lines_.back().number != number)
                return fail("line" + std::to_string(number) + "_last without its _top");
            lines_.back().last = static_cast<std::uint16_t>(address);
            user_end_ = static_cast<std::uint16_t>(address);
        }
    }
    if (!sized) {
        line_number = 0;
        error = "no size line: the listing is incomplete";
        return false;
    }
    image_end_ = static_cast<std::uint16_t>(address);
    return true;
}

const SourceLine* SourceMap::line_at(std::uint16_t address) const {
    auto it = std::upper_bound(lines_.begin(), lines_.end(), address,
                               [](std::uint16_t a, const SourceLine& l) { return a < l.top; });
    if (it == lines_.begin()) return nullptr;
    --it;
    return address < it->last ? &*it : nullptr;
}

}  // namespace tobz::sim
