// SPDX-License-Identifier: GPL-2.0-or-later
// The end of a compilation: each runtime module the program calls is appended once, in the order
// of first call, which resolves every call to it; then every symbol is listed.
#pragma once

#include "codegen/symbol_table.h"

namespace tobz {

struct Compilation;

struct LinkFailure {
    SymbolKey label{0, 0};  // the first label (in table order) used but never defined
};

// 0; unknown_label (failure.label says which); program_too_large when a module does not fit.
int link_modules_and_list_symbols(Compilation& compilation, LinkFailure& failure);

}  // namespace tobz
