"""A small client of the frame for tests: starts a scripted server as a
process, sends requests by name and reads the answers decoded."""
import os
import socket
import subprocess
import sys
import time

import pdframe

HERE = os.path.dirname(os.path.abspath(__file__))


class ServerProcess:
    """A scripted server program run as a child; its port comes from the
    "PORT <n>" line."""

    def __init__(self, program, args=(), log=None):
        cmd = [sys.executable, os.path.join(HERE, program)] + list(args)
        if log:
            cmd += ["--log", log]
        self.proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        if not line.startswith("PORT "):
            self.proc.kill()
            err = self.proc.stderr.read()
            raise RuntimeError("%s did not start: %r %s" % (program, line, err))
        self.port = int(line.split()[1])

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.proc.stdout.close()
        self.proc.stderr.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


class FrameClient:
    """Speaks the frame with a request and a message table."""

    def __init__(self, port, keys, requests, messages, key_index=None, host="127.0.0.1"):
        self.sock = socket.create_connection((host, port), timeout=5)
        self.keys = keys
        self.requests = requests
        self.messages = messages
        self.key_index = key_index
        self.assembler = pdframe.FrameAssembler(keys)
        self.pending = []

    def send_raw(self, data):
        self.sock.sendall(data)

    def send(self, message_name, /, key_index=None, **fields):
        from lobby_messages import encode
        m = self.requests[message_name]
        payload = encode(m, fields)
        key = key_index if key_index is not None else self.key_index
        frame = pdframe.encode_frame(m.type, payload, self.keys, key)
        self.sock.sendall(frame)
        return frame

    def receive_frame(self, timeout=5.0):
        """(key, type, payload) of the next frame; None when the peer closed
        or nothing came in time."""
        deadline = time.monotonic() + timeout
        while not self.pending:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            self.sock.settimeout(left)
            try:
                data = self.sock.recv(65536)
            except socket.timeout:
                return None
            if not data:
                return None
            self.pending.extend(self.assembler.feed(data))
        return self.pending.pop(0)

    def receive(self, timeout=5.0):
        """(name, fields, key, type, payload) of the next message, or None."""
        from lobby_messages import decode
        got = self.receive_frame(timeout)
        if got is None:
            return None
        key, type_, payload = got
        m = self.messages.get(type_)
        if m is None:
            return None, {}, key, type_, payload
        fields, _ = decode(m, payload)
        return m.name, fields, key, type_, payload

    def expect(self, name, timeout=5.0):
        got = self.receive(timeout)
        if got is None or got[0] != name:
            raise AssertionError("expected %s, got %r" % (name, got and got[:2]))
        return got[1]

    def close(self):
        self.sock.close()
