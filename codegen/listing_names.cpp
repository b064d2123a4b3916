// SPDX-License-Identifier: GPL-2.0-or-later
#include "codegen/listing_names.h"

#include "codegen/routine_ids.h"
#include "output/listing_forms.h"
#include "target/memory_map.h"
#include "target/modules.h"

namespace tobz {

namespace {

// The modules' names from target/modules.h, each NUL-terminated for the listing pieces; row 0
// (no module) is "?".
struct NameText {
    // 16 characters with the final NUL, so a name may have at most 15.
    std::array<char, 16> text{};
};
constexpr bool module_names_fit(std::size_t room) {
    for (const auto& spec : target::module_specs)
        if (spec.name.size() >= room) return false;
    return true;
}
// A module name that leaves no room for its NUL stops the build, which is why the copy below needs
// no length check.
static_assert(module_names_fit(sizeof(NameText::text)));
constexpr auto module_names = [] {
    std::array<NameText, target::module_count + 1> names{};
    names[0].text[0] = '?';
    // Ids start at 1 while module_specs starts at 0, hence the - 1. The zeroed array supplies the
    // NUL after each copied name.
    for (int id = 1; id <= target::module_count; ++id) {
        const std::string_view name = target::module_specs[id - 1].name;
        name.copy(names[id].text.data(), name.size());
    }
    return names;
}();

// After the ALU operations of output/listing_forms.h, in routine::JumpCondition order.
constexpr const char* jump_names[] = {"jp c", "jp nc", "jp nz", "jp z"};
// A condition added to the range without a name here stops the build.
static_assert(std::size(jump_names) == routine::jp_z - routine::jp_c + 1);

struct SignName {
    char sign;
    const char* name;
};

// Signs are spelled out so that a label's name has only letters and underscores where these
// characters occur.
constexpr SignName label_signs[] = {
    {'@', "at"}, {';', "se"}, {'<', "lt"}, {'=', "eq"}, {'>', "gt"}, {'?', "qu"},
};

// "#" "$" "%" "&" in sigil order.
constexpr char sigil_letters[] = {'s', 'd', 'p', 'a'};

char lower(char ch) {
    return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
}
char upper(char ch) {
    return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
}

}  // namespace

void ShortName::append(std::string_view text) {
    for (char ch : text) append(ch);
}

void ShortName::append(char ch) {
    // Keeps one place for the NUL; characters beyond that are dropped and the name stays
    // terminated.
    if (length_ + 1u >= text_.size()) return;
    text_[length_++] = ch;
    text_[length_] = '\0';
}

// Case makes no difference: 'c' and 'C' (0x43) both give var_at + 3, and '@' gives var_at itself.
// Other characters would land outside these cells.
std::uint16_t variable_address(char ch) {
    // The cells of @ and A..Z follow one another in character order from var_at.
    return static_cast<std::uint16_t>(target::var_at +
                                      (static_cast<unsigned char>(upper(ch)) - '@'));
}

ShortName variable_name(char ch) {
    ShortName name;
    name.append("var_");
    if (ch == '@') {
        name.append("at");
    } else {
        name.append(lower(ch));
    }
    return name;
}

ShortName label_name(std::uint8_t sigil, std::uint8_t second) {
    ShortName name;
    name.append("label_");
    // A character below '#' wraps to a large unsigned value, so the single test against 4 catches
    // both sides and gives '?'. '$' has index 1: the label $A becomes label_d_a, and #@ becomes
    // label_s_at.
    const unsigned index = static_cast<unsigned>(sigil - '#');
    name.append(index < 4 ? sigil_letters[index] : '?');
    name.append('_');
    for (const SignName& row : label_signs) {
        if (row.sign == static_cast<char>(second)) {
            name.append(row.name);
            return name;
        }
    }
    name.append(lower(static_cast<char>(second)));
    return name;
}

// Module ids index their names directly. Inline ids lose their flag and then count through the ALU
// operations first and the jumps next, so the enum must keep that order. An id beyond either range
// gives "?" rather than a read past a table.
const char* routine_name(RoutineId id) {
    if (!routine::is_inline(id))
        return id < module_names.size() ? module_names[id].text.data() : "?";
    // The mnemonics are string literals, so their views end in a NUL.
    const unsigned index = id - routine::inline_flag;
    if (index < std::size(listing_forms::alu_forms))
        return listing_forms::alu_forms[index].mnemonic.data();
    const std::size_t jump = index - std::size(listing_forms::alu_forms);
    return jump < std::size(jump_names) ? jump_names[jump] : "?";
}

}  // namespace tobz
