#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Drives tobz-sim --dap as an editor does, over its standard input and output: launch a .bas
(compiled in process), a breakpoint, the stack, the variables, setting one, a step, a step back,
continue to the end and its exit code; pause during a run; then malformed and oversized messages,
which must be answered or reported and leave the server working.
Usage: dap_client.py <tobz-sim>"""
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from framed_stdio import FramedProcess  # noqa: E402

TIMEOUT = 20.0

CALLS = ("10 A=1\n20 GOSUB #S\n30 A=A+10: PRINT A\n40 END\n"
         "50 #S A=A+1\n60 B=A*2: RETURN\n")


def check(condition, what):
    if not condition:
        raise AssertionError(what)


class Client(FramedProcess):
    def __init__(self, sim):
        super().__init__([sim, "--dap"], "tobz-sim", TIMEOUT)
        self.seq = 1
        self.events = []

    def request(self, command, arguments=None, ok=True):
        seq = self.seq
        self.seq += 1
        self.send({"seq": seq, "type": "request", "command": command,
                   "arguments": arguments or {}})
        while True:
            message = self.receive()
            if message["type"] == "event":
                self.events.append(message)
            elif message.get("request_seq") == seq:
                check(message["success"] == ok, "%s: %s" % (command, message))
                return message

    def wait_event(self, name):
        for i, e in enumerate(self.events):
            if e["event"] == name:
                return self.events.pop(i)
        while True:
            message = self.receive()
            if message["type"] == "event" and message["event"] == name:
                return message
            self.events.append(message)

    def output(self):
        return "".join(e["body"]["output"] for e in self.events if e["event"] == "output")

    def finish(self):
        self.request("disconnect")
        self.proc.stdin.close()
        status = self.proc.wait(timeout=TIMEOUT)
        check(status == 0, "tobz-sim --dap ended with status %d" % status)


def top_line(client):
    frames = client.request("stackTrace", {"threadId": 1})["body"]["stackFrames"]
    return [f["line"] for f in frames]


def variables(client, ref):
    listed = client.request("variables", {"variablesReference": ref})["body"]["variables"]
    return {v["name"]: v["value"] for v in listed}


def debug_a_program(sim, folder):
    source = os.path.join(folder, "calls.bas")
    with open(source, "w") as f:
        f.write(CALLS)
    c = Client(sim)
    caps = c.request("initialize", {"adapterID": "tobz", "linesStartAt1": True})["body"]
    check(caps["supportsStepBack"], "step back is offered")
    c.wait_event("initialized")
    c.request("launch", {"program": source})
    check(os.path.exists(os.path.join(folder, "calls.ihx")), "launch wrote the image")
    check(os.path.exists(os.path.join(folder, "calls.asm")), "launch wrote the listing")
    placed = c.request("setBreakpoints", {"source": {"path": source},
                                          "breakpoints": [{"line": 5}, {"line": 9}]})
    marks = placed["body"]["breakpoints"]
    check(marks[0]["verified"] and marks[0]["line"] == 5, "line 5 has code: %s" % marks)
    check(not marks[1]["verified"], "line 9 lies past the program: %s" % marks)
    c.request("configurationDone")
    stopped = c.wait_event("stopped")["body"]
    check(stopped["reason"] == "breakpoint", "stopped at the breakpoint: %s" % stopped)
    check(c.request("threads")["body"]["threads"][0]["id"] == 1, "one thread")
    check(top_line(c) == [5, 2], "the GOSUB stack: %s" % top_line(c))
    scopes = c.request("scopes", {"frameId": 0})["body"]["scopes"]
    check([s["name"] for s in scopes][0] == "Variables", "the scopes: %s" % scopes)
    check(variables(c, scopes[0]["variablesReference"])["A"] == "1", "A is 1")
    check(c.request("evaluate", {"expression": "A"})["body"]["result"] == "A=1", "evaluate A")
    check(c.request("evaluate", {"expression": "mem 0x0114"})["body"]["result"] ==
          "mem 0x0114=1", "evaluate mem")
    check(c.request("evaluate", {"expression": "PEEK 0"})["body"]["result"] == "PEEK 0=0",
          "evaluate PEEK")
    c.request("evaluate", {"expression": "Q Q"}, ok=False)
    set_to = c.request("setVariable", {"variablesReference": 1, "name": "A", "value": "7"})
    check(set_to["body"]["value"] == "7", "A set: %s" % set_to)
    c.request("setVariable", {"variablesReference": 1, "name": "A", "value": "300"}, ok=False)
    c.request("next", {"threadId": 1})
    check(c.wait_event("stopped")["body"]["reason"] == "step", "a step")
    check(top_line(c)[0] == 6 and variables(c, 1)["A"] == "8", "line 6 with A=8")
    c.request("stepBack", {"threadId": 1})
    c.wait_event("stopped")
    check(top_line(c)[0] == 5 and variables(c, 1)["A"] == "7", "back on line 5 with A=7")
    c.request("stepOut", {"threadId": 1})
    c.wait_event("stopped")
    check(top_line(c) == [3], "out of the subroutine: %s" % top_line(c))
    c.request("continue", {"threadId": 1})
    exited = c.wait_event("exited")["body"]
    check(exited["exitCode"] == 0, "the program ended: %s" % exited)
    c.wait_event("terminated")
    check("\u2502" in c.output(), "the display came as output")
    c.finish()


def pause_a_run(sim, folder):
    source = os.path.join(folder, "spin.bas")
    with open(source, "w") as f:
        f.write("10 #A I=I+1: GOTO #A\n")
    c = Client(sim)
    c.request("initialize", {"adapterID": "tobz"})
    c.request("launch", {"program": source, "stopOnEntry": True})
    c.request("configurationDone")
    check(c.wait_event("stopped")["body"]["reason"] == "entry", "stopped on entry")
    c.request("continue", {"threadId": 1})
    time.sleep(0.2)
    c.request("pause", {"threadId": 1})
    check(c.wait_event("stopped")["body"]["reason"] == "pause", "paused")
    check(top_line(c) == [1], "paused in the loop")
    c.request("reverseContinue", {"threadId": 1})
    check(c.wait_event("stopped")["body"]["description"] == "the start of the run",
          "back to the start")
    c.finish()


def bad_messages(sim, folder):
    c = Client(sim)
    c.request("initialize", {"adapterID": "tobz"})
    body = b'{"seq": 41, "type": "request", "comm'
    c.send_raw(b"Content-Length: %d\r\n\r\n" % len(body) + body)
    reply = c.receive()
    while reply["type"] == "event":
        reply = c.receive()
    check(reply["type"] == "response" and reply["request_seq"] == 41 and not reply["success"],
          "an error for a readable seq: %s" % reply)
    c.send_raw(b"Content-Length: 3\r\n\r\nxyz")
    check("malformed" in c.wait_event("output")["body"]["output"], "no seq: an output event")
    big = 2 * 1024 * 1024
    c.send_raw(b"Content-Length: %d\r\n\r\n" % big + b" " * big)
    check("limit" in c.wait_event("output")["body"]["output"], "oversized: an output event")
    c.send_raw(b"Nonsense\r\n\r\n")
    check("skipped" in c.wait_event("output")["body"]["output"], "a bad header is reported")
    c.request("threads")
    c.request("variables", {"variablesReference": 1}, ok=False)  # nothing launched
    c.request("launch", {"program": os.path.join(folder, "missing.ihx")}, ok=False)
    wrong = os.path.join(folder, "wrong.bas")
    with open(wrong, "w") as f:
        f.write("10 PRINT\n")
    refused = c.request("launch", {"program": wrong}, ok=False)
    check("does not compile" in refused["message"], "a compile error: %s" % refused)
    check("syntax error" in c.output(), "the compiler's message came as output")
    c.request("launch", {"program": wrong, "model": "x"}, ok=False)
    c.request("frobnicate", ok=False)
    c.finish()


def main():
    sim = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        debug_a_program(sim, folder)
        pause_a_run(sim, folder)
        bad_messages(sim, folder)
    print("dap_client: all checks passed")


if __name__ == "__main__":
    main()
