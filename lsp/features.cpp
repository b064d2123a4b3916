// SPDX-License-Identifier: GPL-2.0-or-later
#include "lsp/features.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>

#include "codegen/keyword_tables.h"
#include "driver/compile_driver.h"
#include "lint/keyword_reference.h"
#include "lint/warning_report.h"

namespace tobz::lsp {

namespace {

using nlohmann::json;

// The name the compiler is given; it appears only inside its own messages, which are read back.
constexpr std::string_view compiled_as = "document.bas";

// The client reads these values by the enumerations of the language server protocol, so they
// cannot be renumbered.
constexpr int severity_error = 1;
constexpr int severity_warning = 2;
constexpr int symbol_kind_function = 12;
constexpr int completion_kind_keyword = 14;

// The protocol counts lines from 0 and characters in UTF-16 units, so the line must already be
// 0-based here, while the byte offset is converted.
json position(const Document& document, int line, int byte_offset) {
    return {{"line", line}, {"character", document.utf16_of(line, byte_offset)}};
}

// The end is exclusive, as the protocol has it: bytes 2 to 4 cover two bytes.
json range(const Document& document, int line, int first_byte, int end_byte) {
    return {{"start", position(document, line, first_byte)},
            {"end", position(document, line, end_byte)}};
}

// The extent of what a message is about: the word or sign at the place, at least one character.
json range_at(const Document& document, lint::Site site) {
    const int line = site.line - 1;
    const std::string_view text = document.line(line);
    // A site can lie past the last character, for instance where an operand was expected at the
    // end of a line. It is then held at the line's end, where the range stays empty.
    const int start = std::min(site.column - 1, static_cast<int>(text.size()));
    int end = start;
    while (end < static_cast<int>(text.size()) &&
           (std::isalnum(static_cast<unsigned char>(text[static_cast<std::size_t>(end)])) != 0 ||
            text[static_cast<std::size_t>(end)] == '$'))
        ++end;
    // A sign such as ( is no word character, so it is taken on its own.
    if (end == start && end < static_cast<int>(text.size())) ++end;
    return range(document, line, start, end);
}

// A label is two bytes, the sigil and the name: column 3 gives the bytes 2 up to, but not
// including, 4.
json label_range(const Document& document, const lint::LabelSite& label) {
    const int line = label.site.line - 1;
    return range(document, line, label.site.column - 1, label.site.column + 1);
}

// The code member is left out when empty. Errors pass none, while warnings pass the name of their
// kind, the same one that a "warn=no-NAME" marker uses.
json diagnostic(json where, int severity, std::string message, std::string_view code) {
    json d = {{"range", std::move(where)},
              {"severity", severity},
              {"source", "tobz"},
              {"message", std::move(message)}};
    if (!code.empty()) d["code"] = code;
    return d;
}

json location(const Document& document, const std::string& uri, const lint::LabelSite& label) {
    return {{"uri", uri}, {"range", label_range(document, label)}};
}

void add_error(json& out, const Document& document, const std::string& uri,
               const lint::CompilerError& error) {
    const std::vector<lint::Note> notes = lint::error_notes(document.facts(), error);
    if (!error.site) {
        // An error with neither place nor label still has to be shown somewhere, so it gets an
        // empty range at the start of the document.
        if (error.label[0] == 0) {
            out.push_back(diagnostic(range(document, 0, 0, 0), severity_error, error.message, {}));
            return;
        }
        // The compiler names the label but not where it is used, so the places come from the
        // second reading, with one diagnostic for each use.
        for (const lint::LabelSite& use : document.facts().uses) {
            if (use.sigil != error.label[0] || use.name != error.label[1]) continue;
            out.push_back(diagnostic(label_range(document, use), severity_error,
                                     std::string{use.sigil, use.name} + ": unknown label", {}));
        }
        return;
    }
    std::string message = error.message;
    json related = json::array();
    // Notes at the error's own place are added to its message. The others, such as the first
    // definition of a duplicate label, have a place of their own and become related information
    // that a client can link to.
    for (const lint::Note& note : notes) {
        if (note.site == *error.site) {
            message += "\n" + note.text;
            continue;
        }
        related.push_back({{"location", {{"uri", uri}, {"range", range_at(document, note.site)}}},
                           {"message", note.text}});
    }
    json d = diagnostic(range_at(document, *error.site), severity_error, message, {});
    if (!related.empty()) d["relatedInformation"] = related;
    out.push_back(d);
}

// Keyword words at a byte offset of a line: the longest keyword of the reference at each place,
// from the start of the run of capitals the offset is in, as the compiler's prefix matches read it.
const lint::KeywordReference* keyword_at(std::string_view line, int offset, int& first, int& end) {
    const auto is_word_char = [&](int i) {
        const char ch = line[static_cast<std::size_t>(i)];
        return (ch >= 'A' && ch <= 'Z') || ch == '$';
    };
    // The end of the line is no valid offset, so a cursor after the last character finds nothing.
    // first and end are left unchanged in that case.
    if (offset < 0 || offset >= static_cast<int>(line.size()) || !is_word_char(offset))
        return nullptr;
    // Keywords may be written without blanks between them, so the cut has to start at the
    // beginning of the run and not at the cursor. Where the reference has END and GOTO, offset 4
    // in ENDGOTO first takes END as bytes 0 to 3, then returns GOTO with first 3 and end 7.
    int i = offset;
    while (i > 0 && is_word_char(i - 1)) --i;
    while (i <= offset) {
        const lint::KeywordReference* best = nullptr;
        // The longest match wins, whatever the order of the reference, so a short keyword cannot
        // hide a longer one that begins with it. Rows that start with a sign are passed over.
        for (const lint::KeywordReference& row : lint::keyword_reference()) {
            if (!std::isalpha(static_cast<unsigned char>(row.word[0]))) continue;
            if (line.substr(static_cast<std::size_t>(i)).starts_with(row.word) &&
                (best == nullptr || row.word.size() > best->word.size()))
                best = &row;
        }
        // Where no keyword starts, one character is skipped and the next place is tried. If that
        // character is the one asked for, the result is null although first and end are set, so
        // callers must test the pointer first.
        const int length = best == nullptr ? 1 : static_cast<int>(best->word.size());
        if (offset < i + length) {
            first = i;
            end = i + length;
            return best;
        }
        i += length;
    }
    return nullptr;
}

// Takes a 0-based line and byte offset, and looks through the definitions before the uses. The
// nullopt result is what sends hover on to the keywords.
std::optional<lint::LabelSite> label_at(const Document& document, int line, int offset) {
    const lint::SourceFacts& facts = document.facts();
    for (const auto* list : {&facts.definitions, &facts.uses}) {
        for (const lint::LabelSite& label : *list) {
            if (label.site.line != line + 1) continue;
            // Both bytes of the label count: a label at column 5 is found at offsets 4 and 5.
            if (offset == label.site.column - 1 || offset == label.site.column) return label;
        }
    }
    return std::nullopt;
}

// Compares the label and not its place; the same name with another sigil is a different label.
bool same_label(const lint::LabelSite& a, const lint::LabelSite& b) {
    return a.sigil == b.sigil && a.name == b.name;
}

}  // namespace

// Compiles the whole text on each call, while the warnings come from the facts the document
// collected when it was built. The error goes first. Unlike warning_report, this keeps the
// warnings after the error's line, since each one is shown at its own place.
json diagnostics(const Document& document, const std::string& uri) {
    json out = json::array();
    const CompileOutcome outcome = compile_text(document.text(), compiled_as);
    const std::optional<lint::CompilerError> error =
        lint::parse_compiler_error(outcome.err, compiled_as);
    if (error) add_error(out, document, uri, *error);
    // The mask 0 switches no kind off, so only the markers in REMs silence warnings here.
    for (const lint::Warning& warning : lint::active_warnings(document.facts(), 0)) {
        if (error && warning.kind == lint::WarningKind::unused_label) continue;
        out.push_back(diagnostic(range_at(document, warning.site), severity_warning,
                                 warning.message, lint::warning_kind_name(warning.kind)));
    }
    return out;
}

// Labels are tried before keywords. The result is JSON null, the protocol's answer for nothing to
// show, when the position holds neither.
json hover(const Document& document, int line, int character) {
    const int offset = document.byte_of(line, character);
    if (const auto label = label_at(document, line, offset)) {
        const auto& definitions = document.facts().definitions;
        // With duplicate definitions the first one listed is reported, the same one that
        // definition jumps to.
        const auto defined = std::find_if(definitions.begin(), definitions.end(),
                                          [&](const auto& d) { return same_label(d, *label); });
        const std::string name{label->sigil, label->name};
        const std::string text =
            defined == definitions.end()
                ? "label `" + name + "`: defined nowhere"
                : "label `" + name + "`: defined on line " + std::to_string(defined->site.line);
        return {{"contents", {{"kind", "markdown"}, {"value", text}}},
                {"range", label_range(document, *label)}};
    }
    int first = 0;
    int end = 0;
    const lint::KeywordReference* keyword = keyword_at(document.line(line), offset, first, end);
    if (keyword == nullptr) return nullptr;
    std::string text =
        "**" + std::string(keyword->word) + "** (" + std::string(lint::kind_text(keyword->kind));
    if (!keyword->operands.empty()) text += ", operands: " + std::string(keyword->operands);
    text += ")\n\n" + std::string(keyword->summary);
    return {{"contents", {{"kind", "markdown"}, {"value", text}}},
            {"range", range(document, line, first, end)}};
}

// Works from a use and from the definition itself, as label_at finds both. A label that is used
// but defined nowhere gives null.
json definition(const Document& document, const std::string& uri, int line, int character) {
    const auto label = label_at(document, line, document.byte_of(line, character));
    if (!label) return nullptr;
    for (const lint::LabelSite& d : document.facts().definitions) {
        if (same_label(d, *label)) return location(document, uri, d);
    }
    return nullptr;
}

// No label at the position gives null. A label whose only mention is its definition gives an empty
// array when include_declaration is false.
json references(const Document& document, const std::string& uri, int line, int character,
                bool include_declaration) {
    const auto label = label_at(document, line, document.byte_of(line, character));
    if (!label) return nullptr;
    json out = json::array();
    if (include_declaration) {
        // All matching definitions are listed, so duplicates show up too, and they come before the
        // uses.
        for (const lint::LabelSite& d : document.facts().definitions) {
            if (same_label(d, *label)) out.push_back(location(document, uri, d));
        }
    }
    for (const lint::LabelSite& use : document.facts().uses) {
        if (same_label(use, *label)) out.push_back(location(document, uri, use));
    }
    return out;
}

json document_symbols(const Document& document) {
    json out = json::array();
    for (const lint::LabelSite& d : document.facts().definitions) {
        const json where = label_range(document, d);
        const int line = d.site.line - 1;
        // The protocol requires selectionRange to lie inside range. The whole line is the range,
        // and the two bytes of the label are what gets selected.
        out.push_back(
            {{"name", std::string{d.sigil, d.name}},
             {"kind", symbol_kind_function},
             {"range", range(document, line, 0, static_cast<int>(document.line(line).size()))},
             {"selectionRange", where}});
    }
    return out;
}

// The words the compiler's keyword tables match; the control words, which the statement loop
// matches one by one, come from the keyword reference.
json completion_items() {
    static constexpr const KeywordTable* tables[] = {
        &zero_operand_statements, &one_operand_statements, &two_operand_statements,
        &hex_data_statements,     &zero_operand_functions, &one_operand_functions,
        &two_operand_functions,   &expression_operators,
    };
    // The set drops words found both in a table and in the reference, and returns them in sorted
    // order.
    std::set<std::string> words;
    for (const KeywordTable* table : tables) {
        // A table has no stored length here; a row with null text marks its end. Rows that start
        // with a sign, such as an operator, are not offered.
        for (const KeywordEntry* row = table->rows(); row->text != nullptr; ++row) {
            if (std::isalpha(static_cast<unsigned char>(row->text[0]))) words.insert(row->text);
        }
    }
    for (const lint::KeywordReference& row : lint::keyword_reference()) {
        if (std::isalpha(static_cast<unsigned char>(row.word[0])))
            words.insert(std::string(row.word));
    }
    json out = json::array();
    for (const std::string& word : words) {
        json item = {{"label", word}, {"kind", completion_kind_keyword}};
        // A word from the tables without a row in the reference is still offered, just without
        // detail and documentation.
        if (const lint::KeywordReference* row = lint::find_keyword(word)) {
            item["detail"] = std::string(lint::kind_text(row->kind));
            item["documentation"] = std::string(row->summary);
        }
        out.push_back(item);
    }
    return out;
}

}  // namespace tobz::lsp
