#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Drives tobz-lsp as an editor does, over its standard input and output: initialize, open,
change, diagnostics (with UTF-16 positions), hover, definition, references, symbols, completion,
then malformed and oversized messages, which must get an error and leave the server working, and
shutdown/exit. Usage: lsp_client.py <tobz-lsp>"""
import os
import signal
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from framed_stdio import FramedProcess  # noqa: E402

TIMEOUT = 10.0


class Client(FramedProcess):
    def __init__(self, command):
        super().__init__([command], "tobz-lsp", TIMEOUT)
        self.next_id = 1

    def request(self, method, params):
        request_id = self.next_id
        self.next_id += 1
        self.send({"jsonrpc": "2.0", "id": request_id, "method": method, "params": params})
        while True:
            message = self.receive()
            if message.get("id") == request_id:
                return message

    def notify(self, method, params):
        self.send({"jsonrpc": "2.0", "method": method, "params": params})

    def diagnostics(self):
        while True:
            message = self.receive()
            if message.get("method") == "textDocument/publishDiagnostics":
                return message["params"]


def check(condition, what):
    if not condition:
        raise AssertionError(what)
    print("ok:", what)


def utf16_length(text):
    return len(text.encode("utf-16-le")) // 2


def main():
    client = Client(sys.argv[1])
    try:
        run(client)
    finally:
        if client.proc.poll() is None:
            os.kill(client.proc.pid, signal.SIGKILL)
            client.proc.wait()


def run(client):
    reply = client.request("initialize", {"processId": None, "rootUri": None, "capabilities": {}})
    capabilities = reply["result"]["capabilities"]
    check(capabilities["hoverProvider"] and capabilities["definitionProvider"], "initialize")
    client.notify("initialized", {})

    uri = "file:///work/prog.bas"
    # A text with characters outside ASCII before the habit: positions count UTF-16 units.
    prefix = '"\u00e9\U0001F600": IF A=5 '
    source = prefix + "THEN PRINT A\n#L PRINT 1\nGOTO #L\n"
    client.notify("textDocument/didOpen", {"textDocument": {
        "uri": uri, "languageId": "tobz", "version": 1, "text": source}})
    published = client.diagnostics()
    check(published["uri"] == uri and published["version"] == 1, "diagnostics on open")
    warnings = [d for d in published["diagnostics"] if d.get("code") == "then"]
    check(len(warnings) == 1 and warnings[0]["severity"] == 2, "the THEN warning")
    start = warnings[0]["range"]["start"]
    check(start == {"line": 0, "character": utf16_length(prefix)},
          "its position in UTF-16 units: %s" % start)
    check("write" in warnings[0]["message"], "the warning gives the fix")

    changed = "10 PRINT\n#L PRINT 1\nGOTO #L\nGOTO #X\n"
    client.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": 2},
                                             "contentChanges": [{"text": changed}]})
    published = client.diagnostics()
    errors = [d for d in published["diagnostics"] if d["severity"] == 1]
    check(published["version"] == 2 and len(errors) == 1, "diagnostics on change")
    check(errors[0]["message"].startswith("syntax error\n"), "the error with its note")
    check(errors[0]["range"]["start"] == {"line": 0, "character": 8}, "the error's position")

    client.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": 3},
                                             "contentChanges": [{"range": {
                                                 "start": {"line": 0, "character": 8},
                                                 "end": {"line": 0, "character": 8}},
                                                 "text": " 5"}]})
    published = client.diagnostics()
    unknown = [d for d in published["diagnostics"] if d["severity"] == 1]
    check(len(unknown) == 1 and "#X" in unknown[0]["message"] and
          unknown[0]["range"]["start"] == {"line": 3, "character": 5},
          "an incremental change; the unknown label at its use")

    hover = client.request("textDocument/hover", {"textDocument": {"uri": uri},
                                                  "position": {"line": 0, "character": 5}})
    check("PRINT" in hover["result"]["contents"]["value"], "hover on PRINT")
    nothing = client.request("textDocument/hover", {"textDocument": {"uri": uri},
                                                    "position": {"line": 0, "character": 1}})
    check(nothing["result"] is None, "no hover on a line number")

    definition = client.request("textDocument/definition", {"textDocument": {"uri": uri},
                                                            "position": {"line": 2, "character": 6}})
    check(definition["result"]["range"]["start"] == {"line": 1, "character": 0}, "definition of #L")
    references = client.request("textDocument/references", {
        "textDocument": {"uri": uri}, "position": {"line": 1, "character": 0},
        "context": {"includeDeclaration": True}})
    check(sorted(r["range"]["start"]["line"] for r in references["result"]) == [1, 2],
          "references of #L")
    symbols = client.request("textDocument/documentSymbol", {"textDocument": {"uri": uri}})
    check([s["name"] for s in symbols["result"]] == ["#L"], "document symbols")
    completion = client.request("textDocument/completion", {"textDocument": {"uri": uri},
                                                            "position": {"line": 0, "character": 0}})
    labels = {item["label"] for item in completion["result"]}
    check({"GOTO", "PRINT", "INKEY$", "TROFF", "AND"} <= labels, "keyword completion")

    # Malformed and oversized input: an error each, and the server still answers.
    client.send_raw(b"Content-Length: 9\r\n\r\n{not json")
    check(client.receive()["error"]["code"] == -32700, "a body that is no JSON")
    client.send_raw(b"Content-Type: x\r\n\r\n")
    check(client.receive()["error"]["code"] == -32700, "headers without Content-Length")
    size = 2 * 1024 * 1024
    client.send_raw(b"Content-Length: %d\r\n\r\n" % size + b" " * size)
    error = client.receive()["error"]
    check(error["code"] == -32600 and "1048576" in error["message"], "a message over 1 MiB")
    client.send({"jsonrpc": "2.0", "id": 99, "method": "no/such/method"})
    check(client.receive()["error"]["code"] == -32601, "an unknown method")
    client.send({"jsonrpc": "2.0", "id": 100, "method": "textDocument/hover", "params": {"x": 1}})
    check(client.receive()["error"]["code"] == -32602, "bad parameters")
    client.send_raw(b"Content-Length: 2\r\n\r\n[]")
    check(client.receive()["error"]["code"] == -32600, "a message that is no object")
    hover = client.request("textDocument/hover", {"textDocument": {"uri": uri},
                                                  "position": {"line": 0, "character": 4}})
    check(hover["result"] is not None, "still answering after bad input")

    client.request("shutdown", None)
    client.notify("exit", None)
    check(client.proc.wait(timeout=TIMEOUT) == 0, "exit status 0 after shutdown and exit")


if __name__ == "__main__":
    main()
