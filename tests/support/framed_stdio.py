# SPDX-License-Identifier: GPL-2.0-or-later
"""A server started as a child process and spoken to over its standard input and output in
messages framed by a Content-Length header, as editors speak to language servers and debug
adapters. The protocol clients of the suite build on it."""
import json
import os
import select
import subprocess
import time


class FramedProcess:
    def __init__(self, argv, name, timeout):
        self.proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.name = name
        self.timeout = timeout
        self.buffer = b""

    def send_raw(self, data):
        self.proc.stdin.write(data)
        self.proc.stdin.flush()

    def send(self, message):
        body = json.dumps(message).encode()
        self.send_raw(b"Content-Length: %d\r\n\r\n" % len(body) + body)

    def receive(self):
        deadline = time.monotonic() + self.timeout
        while True:
            end = self.buffer.find(b"\r\n\r\n")
            if end >= 0:
                headers = self.buffer[:end].decode()
                length = int(headers.split("Content-Length:")[1].split("\r\n")[0])
                if len(self.buffer) >= end + 4 + length:
                    body = self.buffer[end + 4:end + 4 + length]
                    self.buffer = self.buffer[end + 4 + length:]
                    return json.loads(body)
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("no message from %s within %s s" % (self.name, self.timeout))
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if ready:
                chunk = os.read(self.proc.stdout.fileno(), 65536)
                if not chunk:
                    raise AssertionError("%s closed its output (exit status %s)" %
                                         (self.name, self.proc.wait()))
                self.buffer += chunk
