// SPDX-License-Identifier: GPL-2.0-or-later
// The language server's state and its answers: open documents by URI, the protocol's lifecycle,
// and one handler per method. It never touches the file system.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lsp/document.h"
#include "lsp/message_reader.h"

namespace tobz::lsp {

class Server {
  public:
    // The messages to send (JSON texts) for one event of the reader.
    std::vector<std::string> handle(const ReadEvent& event);
    bool exited() const { return exited_; }
    // As the protocol wants: 0 after shutdown and exit, 1 for an exit without shutdown.
    int exit_status() const { return shut_down_ ? 0 : 1; }

  private:
    void handle_message(const nlohmann::json& message, std::vector<std::string>& out);
    nlohmann::json request(const std::string& method, const nlohmann::json& params, bool& known);
    void notification(const std::string& method, const nlohmann::json& params,
                      std::vector<std::string>& out);
    void publish(const std::string& uri, std::vector<std::string>& out);
    const Document* document_of(const nlohmann::json& params) const;

    std::map<std::string, Document> documents_;
    bool shut_down_ = false;
    bool exited_ = false;
};

// A message in its framing: "Content-Length: N\r\n\r\n" and the text.
std::string framed(const std::string& body);

}  // namespace tobz::lsp
