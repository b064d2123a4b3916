// SPDX-License-Identifier: GPL-2.0-or-later
#include "driver/command_options.h"

#include <string_view>

#include "lint/warning_kinds.h"

namespace tobz {

namespace {

// "no-then,no-constant": each kind named is switched off.
bool parse_warn_list(std::string_view list, CommandOptions& options) {
    // An empty list is accepted and switches nothing off. A trailing comma is accepted too, but an
    // empty item before a comma is an unknown kind.
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        // An item without "no-" takes the same error path as an unknown name.
        const auto kind =
            item.starts_with("no-") ? lint::warning_kind_named(item.substr(3)) : std::nullopt;
        if (!kind) {
            options.error = "tobz: --warn=" + std::string(item) +
                            ": unknown warning kind (write --warn=no-KIND, KIND one of";
            for (const lint::WarningKindRow& row : lint::warning_kinds()) {
                options.error += ' ';
                options.error += row.name;
            }
            options.error += ")\n";
            return false;
        }
        options.disabled_warnings |= lint::kind_bit(*kind);
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return true;
}

}  // namespace

CommandOptions parse_command_options(int argc, const char* const* argv) {
    CommandOptions options;
    int i = 1;
    for (; i < argc && argv[i] != nullptr; ++i) {
        const std::string_view argument = argv[i];
        // Steps past "--", so a source path may itself look like an option.
        if (argument == "--") {
            ++i;
            break;
        }
        if (argument == "--warn") {
            options.warn = true;
            continue;
        }
        // The first argument that is no known option ends the loop and is taken as the source
        // path, even if it starts with a dash.
        if (!argument.starts_with("--warn=")) break;
        options.warn = true;
        // After a bad list the index still points at the option, so callers must look at error
        // before using source_index.
        if (!parse_warn_list(argument.substr(7), options)) break;
    }
    options.source_index = i;
    return options;
}

}  // namespace tobz
