// SPDX-License-Identifier: GPL-2.0-or-later
// The 40 RuntimeModules in RoutineId order (id 1 is the first row), with the length each must
// have. The runtime build fails when an assembled module differs from its length here.
#pragma once

#include <cstdint>
#include <string_view>

namespace tobz::runtime {

struct ModuleSpec {
    std::string_view name;  // listing name and the file runtime/modules/<name>.s
    std::uint16_t length;
};

inline constexpr ModuleSpec module_specs[] = {
    {"abs", 9},       {"aread", 19},  {"array", 9},  {"array_get", 9}, {"array_set", 22},
    {"beep", 1},      {"chr", 3},     {"clear", 13}, {"cls", 29},      {"cos", 58},
    {"cursor", 4},    {"deg", 15},    {"dim", 19},   {"div", 3},       {"dms", 9},
    {"exp", 9},       {"grad", 56},   {"inkey", 87}, {"input", 91},    {"int", 103},
    {"log", 10},      {"lprint", 15}, {"mod", 5},    {"mul", 14},      {"on", 8},
    {"pause", 9},     {"peek", 3},    {"pi", 15},    {"poke", 3},      {"print", 3},
    {"printstr", 17}, {"read", 9},    {"rnd", 26},   {"sgn", 9},       {"sin", 3},
    {"stop", 16},     {"troff", 23},  {"tron", 18},  {"val", 18},      {"wait", 3},
};

static_assert(sizeof(module_specs) / sizeof(module_specs[0]) == 40);

}  // namespace tobz::runtime
