// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/debug/dap.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "driver/compile_driver.h"
#include "fileio/hex_text.h"
#include "fileio/paths.h"
#include "sim/cli.h"
#include "sim/keys.h"
#include "sim/options.h"
#include "target/memory_map.h"

namespace tobz::sim::debug {

namespace {

using json = nlohmann::json;
using state::Reading;
using state::Subject;

// Serves the Debug Adapter Protocol: framed JSON requests come in, responses and events go out
// through one sink. handle checks a message and dispatch picks the method for it; launch creates
// the Session that the later requests need, and configurationDone starts the program. A request
// that runs the program does not return until the program stops, and report then turns the Stop
// into events. During such a run check_pause polls the input, answers what cannot wait and queues
// the rest in pending_, which handle works off afterwards.
constexpr int thread_id = 1;
constexpr std::size_t read_chunk = 65536;
constexpr int array_elements = 256;

// The scopes of every frame; the variables are the machine's, whichever frame is shown.
enum Scope : int { variables_scope = 1, array_scope = 2, machine_scope = 3, bank_scope = 4 };

bool ends_with(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Without a newline the whole text is returned, as find then gives npos.
std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// The request's seq in a text that is no JSON object, if it shows one.
std::optional<long long> readable_seq(const std::string& body) {
    // Fifteen digits always fit in a long long, so the sum below cannot overflow.
    constexpr std::size_t max_digits = 15;
    for (auto at = body.find("\"seq\""); at != std::string::npos;
         at = body.find("\"seq\"", at + 1)) {
        // Skips the five characters of the quoted word itself. For a text cut off after {"seq":
        // 12, the result is 12.
        std::size_t i = at + 5;
        while (i < body.size() && (body[i] == ' ' || body[i] == '\t')) ++i;
        // Here the word was a value and not a key, so the search goes on to the next occurrence.
        if (i >= body.size() || body[i] != ':') continue;
        ++i;
        while (i < body.size() && (body[i] == ' ' || body[i] == '\t')) ++i;
        long long seq = 0;
        std::size_t digits = 0;
        for (; i < body.size() && body[i] >= '0' && body[i] <= '9' && digits < max_digits;
             ++i, ++digits)
            seq = seq * 10 + (body[i] - '0');
        if (digits) return seq;
    }
    return std::nullopt;
}

// A variablesReference of 0 tells the client that the value has no children to expand.
json variable(const std::string& name, const std::string& value) {
    return {{"name", name}, {"value", value}, {"variablesReference", 0}};
}

// Keeps what follows the first equals sign, so "A=5" becomes "5". Without one, npos + 1 wraps to 0
// and the whole text is kept.
std::string text_of(const Reading& r, const Machine& m) {
    const std::string shown = show(r, m);
    return shown.substr(shown.find('=') + 1);
}

// The rows of the Machine scope: a register or a runtime cell each.
struct RegisterRow {
    const char* name;
    Reg reg;
};
constexpr RegisterRow register_rows[] = {
    {"PC", Reg::PC}, {"SP", Reg::SP}, {"AF", Reg::AF}, {"BC", Reg::BC},
    {"DE", Reg::DE}, {"HL", Reg::HL}, {"IX", Reg::IX}, {"IY", Reg::IY},
};
constexpr Subject cell_rows[] = {Subject::cursor, Subject::data_pointer, Subject::note_length,
                                 Subject::vstack};

}  // namespace

DapServer::DapServer(Sink sink, Poll poll) : sink_(std::move(sink)), poll_(std::move(poll)) {}

// --- messages out

void DapServer::send(json message) {
    // Responses and events share one counter, so every message leaves with its own number in
    // sending order.
    message["seq"] = seq_++;
    // The replace handler puts a substitute character for bytes that are not valid UTF-8, where
    // the default would throw. The length sent below counts the bytes of this final text.
    const std::string body = message.dump(-1, ' ', false, json::error_handler_t::replace);
    sink_("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

void DapServer::respond(const json& request, json body) {
    send({{"type", "response"},
          {"request_seq", request.value("seq", 0)},
          {"command", request.value("command", "")},
          {"success", true},
          {"body", std::move(body)}});
}

// Reads the fields as plain json values, because value() with a typed default throws when the
// field has another type. handle calls this from its catch block, where a second exception would
// escape.
void DapServer::refuse(const json& request, const std::string& message) {
    const json command = request.is_object() ? request.value("command", json("")) : json("");
    send({{"type", "response"},
          {"request_seq", request.is_object() ? request.value("seq", json(0)) : json(0)},
          {"command", command.is_string() ? command : json("")},
          {"success", false},
          {"message", message},
          {"body", {{"error", {{"id", 1}, {"format", message}}}}}});
}

void DapServer::event(const std::string& name, json body) {
    send({{"type", "event"}, {"event", name}, {"body", std::move(body)}});
}

void DapServer::output(const std::string& text, const std::string& category) {
    event("output",
          {{"category", category}, {"output", text + (ends_with(text, "\n") ? "" : "\n")}});
}

// --- messages in

void DapServer::handle(const lsp::ReadEvent& e) {
    // No body is at hand to take a request number from, so the problem is shown as output instead
    // of a response.
    if (e.kind == lsp::ReadEvent::Kind::too_large) {
        output("tobz-sim: skipped a message of " + std::to_string(e.declared) +
                   " bytes: the limit is " + std::to_string(lsp::max_body_bytes) + " bytes (1 MiB)",
               "stderr");
        return;
    }
    if (e.kind == lsp::ReadEvent::Kind::bad_header) {
        output("tobz-sim: skipped a message: " + e.problem, "stderr");
        return;
    }
    // The false turns exceptions off; broken text gives a discarded value, which the next line
    // tests.
    const json message = json::parse(e.body, nullptr, false);
    if (message.is_discarded() || !message.is_object()) {
        const std::string what = "malformed message: no JSON object";
        // With a number to refer to, the client gets a failed response and is not left waiting for
        // an answer.
        if (const auto seq = readable_seq(e.body))
            refuse(json{{"seq", *seq}, {"command", ""}}, what);
        else
            output("tobz-sim: skipped a " + what, "stderr");
        return;
    }
    if (message.value("type", json("")) != "request") return;  // responses, events: nothing to do
    try {
        dispatch(message);
    } catch (const json::exception& x) {
        refuse(message, std::string("bad arguments: ") + x.what());
    }
    // Works off the requests that check_pause set aside during the run that has just stopped,
    // oldest first. Once a queued request ends the session, the rest are dropped.
    while (!pending_.empty() && !done_) {
        const lsp::ReadEvent next = std::move(pending_.front());
        pending_.pop_front();
        handle(next);
    }
}

// The requests above the session_ test work without a program. Those below it may use session_
// without testing it again, so a new request that needs the session belongs below.
void DapServer::dispatch(const json& r) {
    const json command_field = r.value("command", json(""));
    const std::string command = command_field.is_string() ? command_field.get<std::string>() : "";
    if (command == "initialize") return initialize(r);
    if (command == "launch") return launch(r);
    if (command == "disconnect" || command == "terminate") {
        respond(r);
        if (command == "terminate") event("terminated");
        done_ = true;
        return;
    }
    if (command == "threads")
        return respond(r, {{"threads", json::array({{{"id", thread_id}, {"name", "program"}}})}});
    if (!session_) return refuse(r, "launch a program first");
    if (command == "setBreakpoints") return set_breakpoints(r);
    if (command == "setExceptionBreakpoints") return respond(r, {{"breakpoints", json::array()}});
    if (command == "configurationDone") return configuration_done(r);
    if (command == "stackTrace") return stack_trace(r);
    if (command == "scopes") return scopes(r);
    if (command == "variables") return variables(r);
    if (command == "setVariable") return set_variable(r);
    if (command == "evaluate") return evaluate(r);
    // A pause that gets here finds the program already stopped, since check_pause takes the ones
    // that arrive during a run. The client still expects a stopped event, so it is sent at once.
    if (command == "pause") {
        respond(r);
        return event("stopped", {{"reason", "pause"}, {"threadId", thread_id}});
    }
    struct Motion {
        const char* command;
        Stop (Session::*how)();
    };
    // The motions differ only in the Session method they call, so run handles them all through a
    // member pointer.
    static constexpr Motion motions[] = {
        {"continue", &Session::cont}, {"next", &Session::next},
        {"stepIn", &Session::step},   {"stepOut", &Session::finish},
        {"stepBack", &Session::back}, {"reverseContinue", &Session::reverse_continue},
    };
    for (const auto& m : motions)
        if (command == m.command) return run(r, m.how);
    refuse(r, "unknown request '" + command + "'");
}

void DapServer::initialize(const json& r) {
    respond(r, {{"supportsConfigurationDoneRequest", true},
                {"supportsConditionalBreakpoints", true},
                {"supportsStepBack", true},
                {"supportsSetVariable", true},
                {"supportsEvaluateForHovers", true},
                {"supportsTerminateRequest", true}});
    event("initialized");
}

// Compiles a .bas program first and then loads its image; a .ihx image is loaded as it is. The
// checks return before source_, image_ and session_ change, so a failed check leaves an earlier
// session as it was.
void DapServer::launch(const json& r) {
    const json args = r.value("arguments", json::object());
    const std::string program = args.value("program", "");
    Options o;
    std::string source;
    if (ends_with(program, ".bas")) {
        std::string out, err;
        const char* argv[] = {"tobz", program.c_str()};
        const int status = run_tobz(2, argv, out, err);
        if (!out.empty()) output(out);
        if (status != 0) {
            output(err, "stderr");
            return refuse(r, "the program does not compile: " + first_line(err));
        }
        o.image = fileio::beside(program, ".ihx");
        source = program;
    } else if (ends_with(program, ".ihx")) {
        o.image = program;
        source = args.value("source", fileio::beside(program, ".bas"));
    } else {
        return refuse(r, "launch needs a program: a .bas source or a .ihx image");
    }
    const int model = args.value("model", 0);
    // The value is checked as an int, because the 8-bit conversion below would turn 256 into 0
    // without notice.
    if (model < 0 || model > 255) return refuse(r, "model takes 0 to 255");
    o.model = static_cast<std::uint8_t>(model);
    if (args.contains("keys")) o.key_files.push_back(args.at("keys").get<std::string>());
    o.limit = args.contains("limit") ? args.at("limit").get<std::uint64_t>() : no_limit;
    RunInputs inputs;
    // read_inputs writes its message to a stream; it is collected here so that its first line can
    // become the refusal.
    std::ostringstream err;
    if (read_inputs(o, inputs, err) != exit_ended) {
        std::string message = err.str();
        // Ten is the length of the prefix "tobz-sim: ".
        if (message.rfind("tobz-sim: ", 0) == 0) message = message.substr(10);
        return refuse(r, first_line(message));
    }
    // read_inputs accepts an image without a listing, but breakpoints and frames are found through
    // the map.
    if (!inputs.have_map) return refuse(r, o.image + ": the debugger needs the listing beside it");
    source_ = SourceText{};
    // When the source cannot be read, its name is still kept, so stack frames can give the client
    // a path.
    if (!source_.read(source)) source_.set_name(source);
    image_ = o.image;
    session_ = std::make_unique<Session>(machine_config(o), inputs.image, std::move(inputs.map),
                                         std::move(inputs.keys), o.limit);
    // The callback holds this, so the server must stay at the same address as long as the session
    // exists.
    session_->set_pause_check([this] { return check_pause(); });
    stop_on_entry_ = args.value("stopOnEntry", false);
    // The program does not run yet: it waits for configurationDone, which leaves the client time
    // to set breakpoints.
    started_ = false;
    respond(r);
}

// Each request carries the complete set, so the old breakpoints are cleared first. The reply needs
// one row for each requested breakpoint in the same order, which is why a failed one also gets a
// row.
void DapServer::set_breakpoints(const json& r) {
    const json args = r.value("arguments", json::object());
    session_->clear_breakpoints();
    json result = json::array();
    for (const auto& b : args.value("breakpoints", json::array())) {
        const int line = b.value("line", 0);
        Breakpoint added;
        std::string error;
        if (!session_->break_at_line(line, b.value("condition", ""), added, error)) {
            result.push_back({{"verified", false}, {"line", line}, {"message", error}});
            continue;
        }
        json row = {{"id", added.id}, {"verified", added.verified()}};
        // A breakpoint may land on a later line than the one asked for; the reply gives the actual
        // line so that the client can move its marker.
        row["line"] = added.verified() ? added.line : line;
        if (!added.verified()) row["message"] = "no code on this line or below";
        result.push_back(row);
    }
    respond(r, {{"breakpoints", result}});
}

void DapServer::configuration_done(const json& r) {
    // Answered before the start, because start returns only when the program first stops.
    respond(r);
    // A repeated request is answered but does not start the program again.
    if (started_) return;
    started_ = true;
    report(session_->start(stop_on_entry_));
}

// The response goes out before the motion for the same reason as in configuration_done. Clearing
// pause_ keeps an earlier pause from stopping this run at once.
void DapServer::run(const json& r, Stop (Session::*how)()) {
    if (!started_) return refuse(r, "the program starts with configurationDone");
    respond(r, {{"allThreadsContinued", true}});
    pause_ = false;
    report(((*session_).*how)());
}

// The session calls this during a run, and true asks it to stop. The flag stays set until run
// clears it, so the answer remains true if it is asked again. Without a poll function a run cannot
// be paused.
bool DapServer::check_pause() {
    if (!poll_) return false;
    std::vector<lsp::ReadEvent> events;
    poll_(events);
    for (auto& e : events) {
        // Events that are not messages become a null value, match no command and go to pending_,
        // where handle reports them later.
        const json m =
            e.kind == lsp::ReadEvent::Kind::message ? json::parse(e.body, nullptr, false) : json();
        const std::string command =
            m.is_object() && m.value("command", json("")).is_string() ? m.value("command", "") : "";
        if (command == "pause") {
            respond(m);
            pause_ = true;
        } else if (command == "threads") {
            // The thread list is fixed and does not depend on the machine, so it can be answered
            // while the program runs.
            dispatch(m);
        } else {
            // Other requests wait until the program has stopped, so that they do not see or change
            // a machine in the middle of a run.
            pending_.push_back(std::move(e));
        }
    }
    return pause_;
}

// Sends the whole display again, but only when it differs from the one last sent, so stepping
// through lines that print nothing adds no output.
void DapServer::show_display() {
    const std::string art = session_->machine().screen_art();
    if (art == shown_display_) return;
    shown_display_ = art;
    output(art);
}

// Shows the display first, so the client has the program's output before it learns of the stop. A
// normal end and the limit send exited and then terminated; the other kinds send a stopped event
// and leave the session usable.
void DapServer::report(const Stop& stop) {
    show_display();
    const auto stopped = [&](const char* reason, const std::string& text = {}) {
        json body = {{"reason", reason}, {"threadId", thread_id}, {"allThreadsStopped", true}};
        if (!text.empty()) body["text"] = body["description"] = text;
        if (stop.kind == StopKind::breakpoint) body["hitBreakpointIds"] = {stop.breakpoint};
        event("stopped", body);
    };
    const Machine& m = session_->machine();
    switch (stop.kind) {
        case StopKind::entry:
            return stopped("entry");
        case StopKind::step:
            return stopped("step");
        case StopKind::breakpoint:
            return stopped("breakpoint");
        case StopKind::watch:
            return stopped("data breakpoint", stop.detail);
        case StopKind::pause:
            return stopped("pause");
        case StopKind::start:
            return stopped("step", "the start of the run");
        // Shown as a pause, as the program can go on: the user presses a key through evaluate and
        // then continues.
        case StopKind::key_wait:
            return stopped("pause", "the program waits for a key: evaluate key CHAR to press one");
        case StopKind::ended:
            output("The program ended: it returned to the system");
            event("exited", {{"exitCode", exit_ended}});
            return event("terminated");
        case StopKind::limit:
            output("tobz-sim: " + image_ + ": " + how_it_ended(m, stop.result), "stderr");
            event("exited", {{"exitCode", exit_limit}});
            return event("terminated");
        // A fault does not terminate the session, so the variables and registers can still be
        // looked at. The full text goes to the output and its first line to the event.
        case StopKind::fault: {
            std::string text;
            if (stop.result.reason == StopReason::stack_fault) {
                for (const auto& line : stack_fault_lines(m, stop.result, &session_->map(), image_))
                    text += "tobz-sim: " + line + "\n";
            } else {
                text = "tobz-sim: " + image_ + ": " + how_it_ended(m, stop.result) + "\n";
            }
            output(text, "stderr");
            return stopped("exception", first_line(text));
        }
    }
}

// --- what a stopped program shows

void DapServer::stack_trace(const json& r) {
    const json args = r.value("arguments", json::object());
    const auto lines = session_->frames();
    json frames = json::array();
    const auto frame = [&](int id, const SourceLine* line, const std::string& name) {
        json f = {{"id", id}, {"name", name}, {"line", line ? line->number : 0}, {"column", 1}};
        if (line)
            f["source"] = {{"name", fileio::beside(source_.name(), ".bas")},
                           {"path", source_.name()}};
        return f;
    };
    const int start = args.value("startFrame", 0);
    const int levels = args.value("levels", 0);
    // Frame 0 is the current line and frame i stands for the GOSUB in lines[i - 1], hence one more
    // than the GOSUB frames.
    const int total = static_cast<int>(lines.size()) + 1;
    // levels of 0 asks for all frames. A startFrame of 1 with levels 2 gives frames 1 and 2.
    for (int i = std::max(start, 0); i < total && (levels <= 0 || i < start + levels); ++i) {
        if (i == 0) {
            const SourceLine* here = session_->current_line();
            frames.push_back(frame(0, here, here ? source_.text(*here) : "(outside the lines)"));
            continue;
        }
        const SourceLine* line =
            session_->map().line_at(lines[static_cast<std::size_t>(i - 1)].call);
        frames.push_back(
            frame(i, line, "GOSUB at " + (line ? source_.text(*line) : std::string("?"))));
    }
    respond(r, {{"stackFrames", frames}, {"totalFrames", total}});
}

void DapServer::scopes(const json& r) {
    const auto scope = [](const char* name, int ref, bool expensive) {
        return json{{"name", name}, {"variablesReference", ref}, {"expensive", expensive}};
    };
    // Marked expensive so that a client need not fetch it at every stop; the element count lets it
    // ask for parts.
    json array = scope("Array", array_scope, true);
    array["indexedVariables"] = array_elements;
    respond(r, {{"scopes", json::array({scope("Variables", variables_scope, false),
                                        scope("Second bank (VAL)", bank_scope, false), array,
                                        scope("Machine", machine_scope, false)})}});
}

// The reference is one of the Scope values; another number gives an empty list.
void DapServer::variables(const json& r) {
    const json args = r.value("arguments", json::object());
    const int ref = args.value("variablesReference", 0);
    const Machine& m = session_->machine();
    json list = json::array();
    if (ref == variables_scope || ref == bank_scope) {
        const Subject subject = ref == bank_scope ? Subject::second_bank : Subject::variable;
        // '@' comes right before 'A' in ASCII, so the loop covers 27 names.
        for (char v = '@'; v <= 'Z'; ++v) {
            const Reading reading{subject, v, 0, 0};
            list.push_back(variable(state::name_of(reading), text_of(reading, m)));
        }
    } else if (ref == array_scope) {
        // The start is kept within 0 to 256, and the loop stops at the array's end: start 250 with
        // count 20 lists elements 250 to 255.
        const int first = std::clamp(args.value("start", 0), 0, array_elements);
        const int count = args.value("count", array_elements);
        for (int e = first; e < array_elements && e < first + count; ++e) {
            const Reading reading{Subject::array, 'A', static_cast<std::uint16_t>(e),
                                  static_cast<std::uint16_t>(e)};
            list.push_back(variable(state::name_of(reading), text_of(reading, m)));
        }
    } else if (ref == machine_scope) {
        for (const auto& row : register_rows)
            list.push_back(variable(row.name, fileio::hex_number(m.get(row.reg), 4)));
        for (const Subject s : cell_rows) {
            const Reading reading{s, 'A', 0, 0};
            list.push_back(variable(state::name_of(reading), text_of(reading, m)));
        }
        list.push_back(variable("T-states", std::to_string(m.tstates())));
        list.push_back(variable("GOSUB depth", std::to_string(session_->frames().size())));
    }
    respond(r, {{"variables", list}});
}

void DapServer::set_variable(const json& r) {
    const json args = r.value("arguments", json::object());
    const std::string name = args.value("name", "");
    const std::string value = args.value("value", "");
    std::string error;
    if (!session_->set(name + "=" + value, error)) return refuse(r, error);
    // The value is read back from the machine, so the client shows what was stored and not what
    // was typed. The name needs no second check, as set has accepted it.
    Reading reading;
    parse_number_reading(name, reading, error);
    respond(r, {{"value", text_of(reading, session_->machine())}});
}

// Text that begins with "key " presses a key; anything else is evaluated as an expression.
void DapServer::evaluate(const json& r) {
    const json args = r.value("arguments", json::object());
    const std::string expression = args.value("expression", "");
    if (expression.rfind("key ", 0) == 0) {
        const auto key = key_named(std::string_view(expression).substr(4));
        if (!key) return refuse(r, "key takes a character or a key code");
        session_->press_key(*key);
        return respond(r, {{"result", "key " + fileio::hex_number(*key, 2) + " pressed"},
                           {"variablesReference", 0}});
    }
    std::string shown;
    // shown holds the value on success and the error message on failure.
    if (!print_value(expression, session_->machine(), shown)) return refuse(r, shown);
    respond(r, {{"result", shown}, {"variablesReference", 0}});
}

int run_dap() {
    // The blocking loop and poll_input share this reader, so a message that arrives only in part
    // during a run is completed by later reads.
    lsp::MessageReader reader;
    const auto sink = [](const std::string& framed) {
        std::fwrite(framed.data(), 1, framed.size(), stdout);
        // stdout may be buffered, and the client waits for each message, so every one is flushed
        // at once.
        std::fflush(stdout);
    };
    std::vector<char> buffer(read_chunk);
    const auto poll_input = [&](std::vector<lsp::ReadEvent>& events) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        // The timeout of 0 makes poll return at once, so a running program is not held up when no
        // input waits.
        while (::poll(&input, 1, 0) > 0 && (input.revents & POLLIN)) {
            const ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
            // Leaves the loop at the end of input; the main loop meets the same end in its own
            // read.
            if (n <= 0) break;
            reader.feed({buffer.data(), static_cast<std::size_t>(n)});
        }
        while (auto e = reader.next()) events.push_back(std::move(*e));
    };
    DapServer server(sink, poll_input);
    while (!server.done()) {
        // One read can bring several messages. All complete ones are handled before the next
        // blocking read, or a request already received would wait for further input.
        while (!server.done()) {
            auto e = reader.next();
            if (!e) break;
            server.handle(*e);
        }
        if (server.done()) break;
        const ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        // A closed input ends the server even without a disconnect request.
        if (n <= 0) break;
        reader.feed({buffer.data(), static_cast<std::size_t>(n)});
    }
    return exit_ended;
}

}  // namespace tobz::sim::debug
