// SPDX-License-Identifier: GPL-2.0-or-later
// tobz-sim --dap: the Debug Adapter Protocol over the debugging core, one program per session.
// Messages are framed as tobz-lsp frames them (lsp/message_reader.h: Content-Length headers, at
// most 1 MiB a body). A message that is no JSON object gets an error response when its "seq" can
// be read, else an output event, and is skipped; nothing a client sends ends the server but
// disconnect and terminate.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "lsp/message_reader.h"
#include "sim/debug/session.h"
#include "sim/debug/source_text.h"

namespace tobz::sim::debug {

class DapServer {
  public:
    using Sink = std::function<void(const std::string& framed)>;
    // Hands over what the client has sent since, without waiting: asked while a program runs,
    // so that a pause request is seen.
    using Poll = std::function<void(std::vector<lsp::ReadEvent>& events)>;

    explicit DapServer(Sink sink, Poll poll = {});
    void handle(const lsp::ReadEvent& event);
    bool done() const { return done_; }

  private:
    using json = nlohmann::json;
    void dispatch(const json& request);
    void respond(const json& request, json body = json::object());
    void refuse(const json& request, const std::string& message);
    void event(const std::string& name, json body = json::object());
    void output(const std::string& text, const std::string& category = "console");
    void send(json message);

    void initialize(const json& r);
    void launch(const json& r);
    void set_breakpoints(const json& r);
    void configuration_done(const json& r);
    void stack_trace(const json& r);
    void scopes(const json& r);
    void variables(const json& r);
    void set_variable(const json& r);
    void evaluate(const json& r);
    void run(const json& r, Stop (Session::*how)());
    void report(const Stop& stop);
    void show_display();
    bool check_pause();

    Sink sink_;
    Poll poll_;
    int seq_ = 1;
    bool done_ = false;
    bool stop_on_entry_ = false;
    bool started_ = false;
    bool pause_ = false;
    std::unique_ptr<Session> session_;
    SourceText source_;
    std::string image_;
    std::string shown_display_;
    std::deque<lsp::ReadEvent> pending_;
};

// Serves on file descriptors 0 and 1 until disconnect or the end of the input; returns 0.
int run_dap();

}  // namespace tobz::sim::debug
