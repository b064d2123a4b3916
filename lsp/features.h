// SPDX-License-Identifier: GPL-2.0-or-later
// What the language server answers about one document, as protocol JSON: diagnostics from the
// compiler and the warnings, hover, labels (definition, references, symbols), keyword completion.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "lsp/document.h"

namespace tobz::lsp {

nlohmann::json diagnostics(const Document& document, const std::string& uri);
nlohmann::json hover(const Document& document, int line, int character);
nlohmann::json definition(const Document& document, const std::string& uri, int line,
                          int character);
nlohmann::json references(const Document& document, const std::string& uri, int line, int character,
                          bool include_declaration);
nlohmann::json document_symbols(const Document& document);
nlohmann::json completion_items();

}  // namespace tobz::lsp
