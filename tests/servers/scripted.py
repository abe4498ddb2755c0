"""What the scripted lobby and game servers share: the listening socket, one
thread per connection, the JSON-lines log, and the script engine.

A scenario is a list of rules and timers (from JSON or Python) in front of an
optional Python handler per request name:

    rule   {"on": "ChatRequest", "match": {"kind": 0}, "times": 1,
            "reply": [item, ...], "action": "close" | "ignore"}
    timer  {"after_ms": 500, "reply": [item, ...]}     from the connection's start
    item   {"send": "ChatMessage", "fields": {...}, "delay_ms": 0}
           {"raw_type": 27, "payload": "hex"}          any bytes under a type
           {"raw_frame": "hex"}                        bytes as they go on the wire
           {"close": true}

String field values "$name" take the request's field of that name, or else
the connection variable of that name ("$$" starts a literal "$"). The first
rule whose name, match and remaining times fit answers; then the Python
handler of the request's name, when there is one; else the request is logged
as unanswered.
"""
import argparse
import heapq
import itertools
import json
import os
import select
import socket
import sys
import threading
import time

import pdframe


class Log:
    """One JSON object per line, flushed at once so tests can read it live."""

    def __init__(self, path):
        self.lock = threading.Lock()
        self.start = time.monotonic()
        self.f = open(path, "a", encoding="utf-8") if path else None

    def write(self, record):
        if not self.f:
            return
        record = dict(record)
        record["t_ms"] = int((time.monotonic() - self.start) * 1000)
        line = json.dumps(record, ensure_ascii=True, sort_keys=True)
        with self.lock:
            self.f.write(line + "\n")
            self.f.flush()


def read_log(path):
    """The log as a list of dicts (for tests). Read while the server writes
    it, the last line may not be whole yet: a line counts once its newline
    is there."""
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [json.loads(line) for line in f if line.endswith("\n") and line.strip()]


class Request:
    def __init__(self, type_, name, fields, payload):
        self.type = type_
        self.name = name
        self.fields = fields
        self.payload = payload

    def __getitem__(self, key):
        return self.fields[key]

    def get(self, key, default=None):
        return self.fields.get(key, default)


def substitute(value, req_fields, variables):
    if isinstance(value, str) and value.startswith("$"):
        if value.startswith("$$"):
            return value[1:]
        key = value[1:]
        if req_fields is not None and key in req_fields:
            return req_fields[key]
        if key in variables:
            return variables[key]
        raise ValueError("script names %s, which neither the request nor the variables hold" % value)
    if isinstance(value, dict):
        return {k: substitute(v, req_fields, variables) for k, v in value.items()}
    if isinstance(value, list):
        return [substitute(v, req_fields, variables) for v in value]
    return value


class Scenario:
    """Rules and timers, plus Python handlers by request name.

    handlers: name -> fn(ctx, req); on_connect and on_close: fn(ctx) or None."""

    def __init__(self, rules=(), timers=(), handlers=None, on_connect=None, variables=None, on_close=None):
        self.on_close = on_close
        self.rules = [dict(r) for r in rules]
        self.timers = [dict(t) for t in timers]
        self.handlers = dict(handlers or {})
        self.on_connect = on_connect
        self.variables = dict(variables or {})

    def extended_by(self, rules=(), timers=(), variables=None):
        """This scenario with rules that take precedence and more timers."""
        s = Scenario(list(rules) + self.rules, self.timers + list(timers), self.handlers, self.on_connect,
                     dict(self.variables, **(variables or {})), self.on_close)
        return s


def parse_scenario_name(text):
    """"name" or "name:positional" or "name:k=v,k=v" -> (name, args dict).
    A positional argument is stored under "arg"."""
    name, _, rest = text.partition(":")
    args = {}
    if rest:
        for part in rest.split(","):
            if "=" in part:
                k, v = part.split("=", 1)
                args[k.strip()] = v.strip()
            elif part:
                args["arg"] = part.strip()
    return name, args


def when_file(ctx, path, fn):
    """fn() on the connection's thread once path exists (looked for every 50
    ms while the connection is open): a test's signal to a server. Called on
    that thread."""
    def look():
        if os.path.exists(path):
            fn()
        elif not ctx.closed:
            ctx.later(50, look)
    look()


def int_arg(args, key, default):
    v = args.get(key)
    if v is None or v == "":
        return default
    return int(v, 0)


def list_arg(args, key, default):
    """Integers separated by '+' (commas separate the arguments)."""
    v = args.get(key)
    if v is None:
        return list(default)
    return [int(x, 0) for x in v.split("+") if x]


def load_scenario(text, registry):
    """A built-in name (with arguments), a .json file or a .py module."""
    if text.endswith(".json") and os.path.exists(text):
        with open(text, encoding="utf-8") as f:
            doc = json.load(f)
        base = Scenario()
        if doc.get("extends"):
            base = load_scenario(doc["extends"], registry)
        return base.extended_by(doc.get("rules", []), doc.get("timers", []), doc.get("vars"))
    if text.endswith(".py") and os.path.exists(text):
        import importlib.util
        found = importlib.util.spec_from_file_location("pd_scenario", text)
        module = importlib.util.module_from_spec(found)
        found.loader.exec_module(module)
        if hasattr(module, "scenario"):
            return module.scenario(registry)
        return module.SCENARIO
    name, args = parse_scenario_name(text)
    if name not in registry:
        raise ValueError("no scenario %r (built in: %s)" % (name, ", ".join(sorted(registry))))
    return registry[name](args)


class Connection:
    """One accepted peer, served on its own thread."""

    ids = itertools.count(1)

    def __init__(self, server, sock, peer):
        self.server = server
        self.sock = sock
        self.peer = peer
        self.id = next(Connection.ids)
        self.assembler = pdframe.FrameAssembler(server.settings.packet_keys)
        self.timers = []
        self.timer_seq = itertools.count()
        self.closed = False
        self.scenario = server.scenario
        self.vars = dict(server.variables)
        self.vars.update(self.scenario.variables)
        self.rule_uses = {}
        self.start = time.monotonic()
        # Work handed over from other connections' threads (post), and the
        # socket pair that wakes this thread's select for it.
        self.posted = []
        self.posted_lock = threading.Lock()
        self.wake_r, self.wake_w = socket.socketpair()
        self.wake_w.setblocking(False)

    # -- what scenarios call
    def send(self, message_name, /, **fields):
        """One message by name; the values are taken as they are."""
        if self.closed:
            return
        from lobby_messages import decode, encode
        message = self.server.messages[message_name]
        payload = encode(message, fields)
        # The log shows every field as it went out, defaults included.
        self._send_frame(message.type, payload, message_name, decode(message, payload)[0])

    def send_item(self, item, req_fields=None):
        delay = item.get("delay_ms", 0)
        if delay:
            item = dict(item)
            del item["delay_ms"]
            self.later(delay, lambda: self.send_item(item, req_fields))
            return
        if item.get("close"):
            self.close("script")
            return
        if self.closed:
            return
        if "raw_frame" in item:
            data = bytes.fromhex(item["raw_frame"])
            self.log({"dir": "out", "raw_frame": data.hex()})
            self._write(data)
            return
        if "raw_type" in item:
            type_ = int(item["raw_type"])
            payload = bytes.fromhex(item.get("payload", ""))
            self._send_frame(type_, payload, None, {})
            return
        self.send(item["send"], **substitute(item.get("fields", {}), req_fields, self.vars))

    def later(self, ms, fn):
        """fn() or a list of items, ms milliseconds from now."""
        self._at(time.monotonic() + ms / 1000.0, fn)

    def _at(self, due, fn):
        if isinstance(fn, list):
            items = fn
            fn = lambda: [self.send_item(i) for i in items]  # noqa: E731
        heapq.heappush(self.timers, (due, next(self.timer_seq), fn))

    def post(self, ms, fn):
        """later(), callable from any thread: fn runs on this connection's own,
        ms from the call (not from when this thread takes it: on a loaded
        machine that can be later, and messages posted from two threads
        would go out in the wrong order)."""
        due = time.monotonic() + ms / 1000.0
        with self.posted_lock:
            first = not self.posted
            self.posted.append((due, fn))
        # One wake byte per batch: the pair's buffer is small.
        if first:
            try:
                self.wake_w.send(b"x")
            except OSError:
                pass

    def _take_posted(self):
        with self.posted_lock:
            posted, self.posted = self.posted, []
        for due, fn in posted:
            self._at(due, fn)

    def close(self, reason="script"):
        if not self.closed:
            self.closed = True
            self.log({"event": "close", "reason": reason})
            try:
                self.sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            self.sock.close()

    def log(self, record):
        record = dict(record)
        record["conn"] = self.id
        self.server.log.write(record)

    def elapsed_ms(self):
        return int((time.monotonic() - self.start) * 1000)

    # -- inner working
    def _send_frame(self, type_, payload, name, fields):
        key = self.server.pick_key()
        frame = pdframe.encode_frame(type_, payload, self.server.settings.packet_keys, key)
        record = {"dir": "out", "type": type_, "key": key, "payload": payload.hex()}
        if name:
            record["name"] = name
            record["fields"] = fields
        self.log(record)
        self._write(frame)

    def _write(self, data):
        try:
            self.sock.sendall(data)
        except OSError as e:
            self.close("send failed: %s" % e.strerror)

    def run(self):
        self.log({"event": "connect", "peer": "%s:%d" % self.peer})
        if self.scenario.on_connect:
            self._guard(lambda: self.scenario.on_connect(self))
        for t in self.scenario.timers:
            items = t.get("reply", [])
            self.later(int(t.get("after_ms", 0)), lambda items=items: [self.send_item(i) for i in items])
        while not self.closed:
            timeout = None
            if self.timers:
                timeout = max(0.0, self.timers[0][0] - time.monotonic())
            try:
                ready, _, _ = select.select([self.sock, self.wake_r], [], [], timeout)
            except (OSError, ValueError):
                break
            if self.wake_r in ready:
                try:
                    self.wake_r.recv(4096)
                except OSError:
                    pass
                self._take_posted()
                ready = [r for r in ready if r is not self.wake_r]
                if not self.timers or self.timers[0][0] > time.monotonic():
                    continue
            if ready:
                try:
                    data = self.sock.recv(65536)
                except OSError as e:
                    self.close("receive failed: %s" % e.strerror)
                    break
                if not data:
                    self.close("peer closed")
                    break
                invalid = None
                try:
                    frames = self.assembler.feed(data)
                except pdframe.FrameError as e:
                    frames, invalid = e.frames, e
                for key, type_, payload in frames:
                    self._on_frame(key, type_, payload)
                    if self.closed:
                        break
                if invalid is not None:
                    self.log({"event": "invalid_frame", "error": str(invalid)})
                    self.close("invalid frame")
                    break
            now = time.monotonic()
            while self.timers and self.timers[0][0] <= now and not self.closed:
                _, _, fn = heapq.heappop(self.timers)
                self._guard(fn)
        self.close("ended")
        if self.scenario.on_close:
            self._guard(lambda: self.scenario.on_close(self))
        for s in (self.wake_r, self.wake_w):
            s.close()

    def _guard(self, fn):
        try:
            fn()
        except Exception as e:  # a script fault must show in the log, not kill the server silently
            self.log({"event": "script_error", "error": "%s: %s" % (type(e).__name__, e)})
            print("script error: %s: %s" % (type(e).__name__, e), file=sys.stderr)

    def _on_frame(self, key, type_, payload):
        from lobby_messages import decode
        message = self.server.requests.get(type_)
        record = {"dir": "in", "type": type_, "key": key, "payload": payload.hex()}
        fields = {}
        name = None
        if message is None:
            record["event"] = "unknown_type"
        else:
            name = message.name
            record["name"] = name
            try:
                fields, extra = decode(message, payload)
                record["fields"] = fields
                if extra:
                    record["extra"] = extra.hex()
            except ValueError as e:
                record["error"] = str(e)
                self.log(record)
                return
        self.log(record)
        if name is not None:
            self._guard(lambda: self._answer(Request(type_, name, fields, payload)))

    def _answer(self, req):
        for i, rule in enumerate(self.scenario.rules):
            if rule.get("on") != req.name:
                continue
            match = rule.get("match", {})
            if callable(match):
                if not match(req):
                    continue
            elif any(req.fields.get(k) != v for k, v in match.items()):
                continue
            times = rule.get("times")
            if times is not None and self.rule_uses.get(i, 0) >= times:
                continue
            self.rule_uses[i] = self.rule_uses.get(i, 0) + 1
            reply = rule.get("reply", [])
            if callable(reply):
                reply(self, req)
            else:
                for item in reply:
                    self.send_item(item, req.fields)
            if rule.get("action") == "close":
                self.close("script")
            return
        handler = self.scenario.handlers.get(req.name)
        if handler:
            handler(self, req)
            return
        self.log({"event": "unanswered", "name": req.name})


class Server:
    def __init__(self, settings, scenario, requests, messages, log, key_index=None, variables=None, host="127.0.0.1",
                 port=0):
        self.settings = settings
        self.scenario = scenario
        self.requests = requests
        self.messages = messages
        self.log = log
        self.key_index = key_index
        self.variables = dict(variables or {})
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind((host, port))
        self.listener.listen(8)
        self.port = self.listener.getsockname()[1]
        self.threads = []

    def pick_key(self):
        return pdframe.new_key_index() if self.key_index is None else self.key_index

    def serve(self, once=False):
        while True:
            try:
                sock, peer = self.listener.accept()
            except OSError:
                return
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            conn = Connection(self, sock, peer)
            t = threading.Thread(target=conn.run, daemon=True)
            t.start()
            self.threads.append(t)
            if once:
                t.join()
                return

    def start_background(self):
        """Serves on a daemon thread (for tests that run a server in-process)."""
        t = threading.Thread(target=self.serve, daemon=True)
        t.start()
        return t

    def stop(self):
        try:
            self.listener.close()
        except OSError:
            pass


def common_arguments(description):
    p = argparse.ArgumentParser(description=description)
    p.add_argument("--ini", default=pdframe.DEFAULT_INI,
                   help="server.ini with PACKET_KEYS (default: the repository's config/server.ini)")
    p.add_argument("--port", type=int, default=0, help="TCP port on 127.0.0.1; 0 picks a free one")
    p.add_argument("--port-file", help="also write the port number into this file")
    p.add_argument("--log", help="JSON-lines log of every request and answer")
    p.add_argument("--key-index", type=int, default=None,
                   help="key index 0..99 for every frame sent (default: the client's rule, second %% 99 + 1)")
    p.add_argument("--once", action="store_true", help="exit when the first connection ends")
    return p


def run_main(args, registry, requests, messages, variables):
    try:
        settings = pdframe.load_server_ini(args.ini)
    except (OSError, ValueError) as e:
        print("error: cannot read %s: %s" % (args.ini, e), file=sys.stderr)
        return 2
    if args.key_index is not None and not 0 <= args.key_index <= 99:
        print("error: --key-index must be 0..99", file=sys.stderr)
        return 2
    try:
        scenario = load_scenario(args.scenario, registry)
    except (OSError, ValueError) as e:
        print("error: %s" % e, file=sys.stderr)
        return 2
    server = Server(settings, scenario, requests, messages, Log(args.log), args.key_index, variables, port=args.port)
    print("PORT %d" % server.port, flush=True)
    if args.port_file:
        tmp = args.port_file + ".tmp"
        with open(tmp, "w") as f:
            f.write("%d\n" % server.port)
        os.replace(tmp, args.port_file)
    try:
        server.serve(once=args.once)
    except KeyboardInterrupt:
        pass
    return 0
