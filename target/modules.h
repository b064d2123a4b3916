// SPDX-License-Identifier: GPL-2.0-or-later
// The RuntimeModules: one list (TOBZ_RUNTIME_MODULES) of each module's name and the length its
// bytes must have, in id order (id 1 is the first row). The Module enum, the names, the lengths
// and the count all derive from it; the runtime build fails when an assembled
// runtime/modules/<name>.s differs from its length here.
#pragma once

#include <cstdint>
#include <iterator>
#include <string_view>

namespace tobz::target {

// X(identifier, length); the name is the identifier without a trailing '_' (int_ is "int").
// clang-format off
#define TOBZ_RUNTIME_MODULES(X) \
    X(abs, 9)           \
    X(aread, 19)        \
    X(array, 9)         \
    X(array_get, 9)     \
    X(array_set, 22)    \
    X(beep, 1)          \
    X(chr, 3)           \
    X(clear, 13)        \
    X(cls, 29)          \
    X(cos, 58)          \
    X(cursor, 4)        \
    X(deg, 15)          \
    X(dim, 19)          \
    X(div, 3)           \
    X(dms, 9)           \
    X(exp, 9)           \
    X(grad, 56)         \
    X(inkey, 87)        \
    X(input, 91)        \
    X(int_, 103)        \
    X(log, 10)          \
    X(lprint, 15)       \
    X(mod, 5)           \
    X(mul, 14)          \
    X(on, 8)            \
    X(pause, 9)         \
    X(peek, 3)          \
    X(pi, 15)           \
    X(poke, 3)          \
    X(print, 3)         \
    X(printstr, 17)     \
    X(read, 9)          \
    X(rnd, 26)          \
    X(sgn, 9)           \
    X(sin, 3)           \
    X(stop, 16)         \
    X(troff, 23)        \
    X(tron, 18)         \
    X(val, 18)          \
    X(wait, 3)
// clang-format on

// A module's id is its row number; 0 names no module.
#define TOBZ_MODULE_ENUMERATOR(id, length) id,
enum class Module : std::uint8_t { none, TOBZ_RUNTIME_MODULES(TOBZ_MODULE_ENUMERATOR) };
#undef TOBZ_MODULE_ENUMERATOR

struct ModuleSpec {
    std::string_view name;  // listing name and the file runtime/modules/<name>.s
    std::uint16_t length;
};

constexpr std::string_view module_name_from(std::string_view identifier) {
    return identifier.ends_with('_') ? identifier.substr(0, identifier.size() - 1) : identifier;
}

#define TOBZ_MODULE_ROW(id, length) {module_name_from(#id), length},
inline constexpr ModuleSpec module_specs[] = {TOBZ_RUNTIME_MODULES(TOBZ_MODULE_ROW)};
#undef TOBZ_MODULE_ROW

// Ids 1..module_count name a module.
inline constexpr int module_count = static_cast<int>(std::size(module_specs));

constexpr std::uint8_t module_id(Module module) {
    return static_cast<std::uint8_t>(module);
}
constexpr const ModuleSpec& module_spec(Module module) {
    return module_specs[module_id(module) - 1];
}

}  // namespace tobz::target
