// SPDX-License-Identifier: GPL-2.0-or-later
#include "lsp/server.h"

#include "lsp/features.h"

#ifndef TOBZ_VERSION
// Turns each reader event into the JSON-RPC texts to send back. handle() answers framing errors
// and unreadable JSON itself and passes the rest to handle_message(), which tells requests from
// notifications by the presence of an id. request() returns a result value that is wrapped into a
// response, while notification() updates documents_ and publishes diagnostics. After shutdown
// requests are refused but notifications still run, so exit gets through. The version here is a
// fallback for a build that defines none; initialize reports it.
#define TOBZ_VERSION "0"
#endif

namespace tobz::lsp {

namespace {

using nlohmann::json;

// The error codes of JSON-RPC 2.0. parse_error also answers bad message headers, and
// invalid_request also answers oversized messages and requests after shutdown.
constexpr int parse_error = -32700;
constexpr int invalid_request = -32600;
constexpr int method_not_found = -32601;
constexpr int invalid_params = -32602;

// Text from a document may be any bytes; what cannot be UTF-8 is replaced, never thrown about.
std::string text_of(const json& message) {
    return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string error_response(const json& id, int code, const std::string& message) {
    return text_of(
        {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

const json* member(const json& object, const char* name) {
    // Anything but an object counts as having no members, so lookups can be chained on unchecked
    // client input. The pointer returned points into the object and lives no longer than it does.
    if (!object.is_object()) return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

const std::string* string_member(const json& object, const char* name) {
    const json* value = member(object, name);
    return value != nullptr && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

std::optional<int> int_member(const json& object, const char* name) {
    const json* value = member(object, name);
    // A number written as 1.0 is stored as floating point and is refused here, as are strings and
    // null.
    if (value == nullptr || !value->is_number_integer()) return std::nullopt;
    const auto n = value->get<long long>();
    // The check comes before the narrowing, so the cast to int keeps the value. An unsigned number
    // too big for long long, such as 18446744073709551615, turns into -1 and is refused as
    // negative.
    if (n < 0 || n > 1'000'000'000) return std::nullopt;
    return static_cast<int>(n);
}

// The position of a text-document request: line and UTF-16 character.
bool position_of(const json& params, int& line, int& character) {
    const json* where = member(params, "position");
    if (where == nullptr) return false;
    const auto l = int_member(*where, "line");
    const auto c = int_member(*where, "character");
    if (!l || !c) return false;
    // The outputs are written after both numbers have passed, so a false return leaves them as
    // they were.
    line = *l;
    character = *c;
    return true;
}

const std::string* uri_of(const json& params) {
    const json* document = member(params, "textDocument");
    return document == nullptr ? nullptr : string_member(*document, "uri");
}

json capabilities() {
    // Change kind 1 asks clients for the full text on every change; apply_change() accepts ranges
    // as well. The empty completion object announces the feature without further options.
    return {{"positionEncoding", "utf-16"},
            {"textDocumentSync", {{"openClose", true}, {"change", 1}}},
            {"hoverProvider", true},
            {"definitionProvider", true},
            {"referencesProvider", true},
            {"documentSymbolProvider", true},
            {"completionProvider", json::object()}};
}

// A change with a range replaces that range; one without replaces the whole text.
bool apply_change(const Document& document, const json& change, std::string& text) {
    const std::string* replacement = string_member(change, "text");
    if (replacement == nullptr) return false;
    const json* where = member(change, "range");
    if (where == nullptr) {
        text = *replacement;
        return true;
    }
    const json* start = member(*where, "start");
    const json* end = member(*where, "end");
    if (start == nullptr || end == nullptr) return false;
    const auto sl = int_member(*start, "line"), sc = int_member(*start, "character");
    const auto el = int_member(*end, "line"), ec = int_member(*end, "character");
    if (!sl || !sc || !el || !ec) return false;
    const std::size_t from = document.offset_of(*sl, *sc);
    // An end before the start is pulled up to the start, which makes the change a plain insertion.
    // In "abcdef" with start 4 and end 2, replacing with "X" gives "abcdX" and then "ef"; without
    // the maximum, "cd" would appear twice.
    const std::size_t to = std::max(from, document.offset_of(*el, *ec));
    text = document.text().substr(0, from) + *replacement + document.text().substr(to);
    return true;
}

}  // namespace

std::string framed(const std::string& body) {
    // The length counts bytes, not characters, so text beyond ASCII is framed correctly: {"a":1}
    // is announced as 7, and a two-byte UTF-8 letter adds 2.
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::vector<std::string> Server::handle(const ReadEvent& event) {
    std::vector<std::string> out;
    switch (event.kind) {
        case ReadEvent::Kind::too_large:
            // No id could be read from a message that was not taken, so the answer carries a null
            // id.
            out.push_back(error_response(nullptr, invalid_request,
                                         "message of " + std::to_string(event.declared) +
                                             " bytes is over the limit of " +
                                             std::to_string(max_body_bytes) + " bytes"));
            return out;
        case ReadEvent::Kind::bad_header:
            out.push_back(
                error_response(nullptr, parse_error, "bad message header: " + event.problem));
            return out;
        case ReadEvent::Kind::message:
            break;
    }
    // The last argument turns exceptions off; malformed text comes back as a discarded value,
    // tested next.
    const json message = json::parse(event.body, nullptr, false);
    if (message.is_discarded()) {
        out.push_back(error_response(nullptr, parse_error, "the message is no JSON"));
        return out;
    }
    handle_message(message, out);
    return out;
}

// Sorts a message by its members: no method means a response or an error, a method without an id
// is a notification, and both together are a request. A JSON array has no members as seen by
// member(), so a batch is refused as lacking a method.
void Server::handle_message(const json& message, std::vector<std::string>& out) {
    const json* id = member(message, "id");
    const std::string* method = string_member(message, "method");
    // An id that is present but null or fractional is not the same as a missing one: such a
    // message gets an error instead of being treated as a notification.
    const bool id_ok = id != nullptr && (id->is_string() || id->is_number_integer());
    if (method == nullptr) {
        // A response to a request of ours (we send none) is dropped; anything else is refused.
        if (id_ok && (member(message, "result") != nullptr || member(message, "error") != nullptr))
            return;
        out.push_back(error_response(id_ok ? *id : json(nullptr), invalid_request,
                                     "a message needs a method"));
        return;
    }
    const json* params_member = member(message, "params");
    // Missing parameters become an empty object, so the handlers see them as absent members.
    const json params = params_member != nullptr ? *params_member : json::object();
    if (id == nullptr) {
        notification(*method, params, out);
        return;
    }
    if (!id_ok) {
        out.push_back(error_response(nullptr, invalid_request, "an id is a number or a string"));
        return;
    }
    // This stands after the notification branch so that exit is still accepted; a second shutdown
    // request is refused.
    if (shut_down_) {
        out.push_back(error_response(*id, invalid_request, "the server is shut down"));
        return;
    }
    bool known = true;
    json result = request(*method, params, known);
    // The unknown case has to be tested first, because request() then returns null, which is also
    // a valid result. A discarded value must not reach the response, since it has no JSON form.
    if (!known) {
        out.push_back(error_response(*id, method_not_found, "unknown method " + *method));
    } else if (result.is_discarded()) {
        out.push_back(error_response(*id, invalid_params, "bad parameters for " + *method));
    } else {
        out.push_back(text_of({{"jsonrpc", "2.0"}, {"id", *id}, {"result", result}}));
    }
}

// Returns null both for a missing URI and for a document that is not open; request() checks the
// URI separately to tell the two apart. The pointer goes into documents_ and is valid until that
// entry is erased.
const Document* Server::document_of(const json& params) const {
    const std::string* uri = uri_of(params);
    if (uri == nullptr) return nullptr;
    const auto it = documents_.find(*uri);
    return it == documents_.end() ? nullptr : &it->second;
}

// A discarded value means bad parameters.
json Server::request(const std::string& method, const json& params, bool& known) {
    const json bad = json(json::value_t::discarded);
    if (method == "initialize") {
        return {{"capabilities", capabilities()},
                {"serverInfo", {{"name", "tobz-lsp"}, {"version", TOBZ_VERSION}}}};
    }
    if (method == "shutdown") {
        shut_down_ = true;
        // A null result is the successful answer to shutdown, not an error.
        return nullptr;
    }
    if (method == "textDocument/completion") return completion_items();
    const bool positioned = method == "textDocument/hover" || method == "textDocument/definition" ||
                            method == "textDocument/references";
    if (!positioned && method != "textDocument/documentSymbol") {
        known = false;
        return nullptr;
    }
    // A missing URI is a bad parameter, while a URI that is not open gives a null result.
    if (uri_of(params) == nullptr) return bad;
    const Document* document = document_of(params);
    if (method == "textDocument/documentSymbol")
        return document == nullptr ? json(nullptr) : document_symbols(*document);
    int line = 0;
    int character = 0;
    // The position is checked before the document, so a malformed one is reported even when the
    // document is not open.
    if (!position_of(params, line, character)) return bad;
    if (document == nullptr) return nullptr;
    const std::string& uri = *uri_of(params);
    if (method == "textDocument/hover") return hover(*document, line, character);
    if (method == "textDocument/definition") return definition(*document, uri, line, character);
    const json* context = member(params, "context");
    const json* declaration = context == nullptr ? nullptr : member(*context, "includeDeclaration");
    // The declaration is left out unless the client sends a true boolean; a missing or mistyped
    // flag counts as false.
    return references(
        *document, uri, line, character,
        declaration != nullptr && declaration->is_boolean() && declaration->get<bool>());
}

// A notification gets no response, so malformed ones and unknown methods are dropped silently.
void Server::notification(const std::string& method, const json& params,
                          std::vector<std::string>& out) {
    if (method == "exit") {
        exited_ = true;
        return;
    }
    const std::string* uri = uri_of(params);
    if (uri == nullptr) return;
    const json* item = member(params, "textDocument");
    // item cannot be null here, because uri_of() has found the URI inside it. A missing or
    // negative version becomes 0.
    const auto version = int_member(*item, "version").value_or(0);
    if (method == "textDocument/didOpen") {
        const std::string* text = string_member(*item, "text");
        if (text == nullptr) return;
        // Opening a URI that is already open replaces its text and version.
        documents_.insert_or_assign(*uri, Document(*text, version));
        publish(*uri, out);
    } else if (method == "textDocument/didChange") {
        const auto it = documents_.find(*uri);
        const json* changes = member(params, "contentChanges");
        if (it == documents_.end() || changes == nullptr || !changes->is_array()) return;
        std::string text = it->second.text();
        for (const json& change : *changes) {
            // Each change is located in the text left by the one before it, so the order of the
            // array matters. Work is done on a copy: if one change is malformed, the stored
            // document keeps its old text and version and nothing is published.
            if (!apply_change(Document(text), change, text)) return;
        }
        it->second = Document(std::move(text), version);
        publish(*uri, out);
    } else if (method == "textDocument/didClose") {
        documents_.erase(*uri);
        // The empty list makes the client clear the diagnostics it still shows for the closed
        // document.
        out.push_back(text_of({{"jsonrpc", "2.0"},
                               {"method", "textDocument/publishDiagnostics"},
                               {"params", {{"uri", *uri}, {"diagnostics", json::array()}}}}));
    }
}

void Server::publish(const std::string& uri, std::vector<std::string>& out) {
    // The URI must already be in documents_, or at() throws; both callers store the document
    // first.
    const Document& document = documents_.at(uri);
    out.push_back(text_of({{"jsonrpc", "2.0"},
                           {"method", "textDocument/publishDiagnostics"},
                           {"params",
                            {{"uri", uri},
                             {"version", document.version()},
                             {"diagnostics", diagnostics(document, uri)}}}}));
}

}  // namespace tobz::lsp
