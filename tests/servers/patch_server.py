#!/usr/bin/env python3
"""A scripted locator and patch server for the launcher's tests and demo.

    patch_server.py --root DIR [--web WEBDIR] [options]
    patch_server.py --demo-site DIR [options]

The directory (--root) is the patch site: the files the launcher brings
into its game directory, at the same relative paths (a file of DIR/data/x
becomes data/x there; the launcher matches names ignoring case; the list
below says which), and recent.ntc, which the launcher fetches at every
start: its first line is the news page's address (http:// or https://, no
blanks). The launcher shows that page in its window when the fetched
recent.ntc's time differs from the time of the one it showed last (kept as
recent.ntd), and then starts the client when that window is closed; listed
with its time, the page shows once for each new recent.ntc; unlisted, it
keeps the time of its fetch and shows at every start. Without recent.ntc
(or with another first line) the window shows only its bars, and the
client starts once the files are fetched; with an empty directory nothing
is fetched and the client starts at once. --web serves WEBDIR over HTTP on --web-port of --host,
so recent.ntc may name a page there (http://127.0.0.1:10080/news.html).
--demo-site writes the launcher demo's site into DIR (tests/servers/
patch_site.py: a file, an archive and a news page with pictures) and serves
it: its patch files, its web folder and its list.

Serves the directory over the patch protocol: every packet is an 8-byte
header (u16 total length, u16 0, u16 0, u16 command; little-endian) and a
payload.

  locator (default port 15200): LOCATOR_QUERY (229, "1") is answered with
      LOCATOR_ANSWER (228, "host<TAB>port,"); LOCATOR_BYE (230, "1") ends it.
  patch (default port 10028):
      PATCH_HELLO (0, 64 bytes)        -> u32 status
      PATCH_GET_FILE (2, path)         -> u32 status, u16 block, u32 size, data
      PATCH_RESUME_FILE (16, "p=o;")   -> u32 status, u16 block, u32 size,
                                          u32 start, data from start
  Data packets carry at most one block each.

The file list ("filelist") is generated from the directory: one line per
file, ending CR LF, of five fields separated by the byte 3:

    local<3>stamp<3>size<3>value<3>download

"local" the file the launcher compares, ".\\" and its path with
backslashes; "stamp" its last-write time as local time "YYYYMMDDhhmmss";
"size" its size in bytes; "value" a number the launcher reads and does not
use (0); "download" the file it fetches, the same as local for a plain
file. The launcher fetches an entry when its local file is missing or
differs in time or size, and gives the fetched file the listed time (a name
ending .exe is made executable). A download that is not the local file is a
zip archive: it is unpacked into the download's folder (each entry with its
own time) and deleted, and local names one of the files it holds. A
generated list makes every file of the directory a plain one; an archive
needs a script's "list". A script (JSON, --script) may replace or extend it:

  "list": [[local, stamp, size, value, download], ...]   the list as given
  "list_text": "..."                                      the list's raw text
  "extra": [[local, stamp, size, value, download], ...]   lines added
  "locator": "answer" | "silent" | "other" | "raw"        (default answer)
  "locator_text": "host\\tport,"                          answer text
  "patch_port_answer": n                                  port in the answer
  "hello_status": n                  status of the hello reply
  "refuse": {"path": status}         a non-zero status for a file request
  "close_after_packets": n           close after n data packets (all files)
  "close_in": {"path": n}            close after n data packets of that file
  "start_offset": {"path": n}        the start offset a resume reply names
  "oversize": ["path"]               the first data packet is a block too long
  "block": n                         block size (default 4096)
  "block_for": {"path": n}           block size for one file
  "drip": {"path": s}                the reply and data of that path sent one
                                     byte every s seconds
  "hold": {"path": "release file"}   the last data packet of that path waits
                                     until the release file exists, HOLD_MAX
                                     seconds at most (the launcher gives a
                                     packet 9.9 s)
  "pace": {"path": "release file"}   the data packets of that path sent one
                                     every PACE_GAP seconds until the release
                                     file exists, then at once: a download
                                     that lasts as long as a test needs

Every packet received is logged as a JSON line {"port": ..., "hex": ...} to
--log, every web request as {"port": "web", "hex": "", "path": ...,
"status": n}, the end of a drip as {"port": "drip", "hex": "", "sent": n,
"total": n}, the start of a hold as {"port": "hold", "hex": "", "path": ...}
and its end as the same with "released": true (false: the bound passed).
When both ports are bound, their numbers are written to --ready (and the
web port's after them, with --web).
"""
import argparse
import functools
import http.server
import json
import os
import socket
import struct
import sys
import threading
import time

LOCATOR_ANSWER, LOCATOR_QUERY, LOCATOR_BYE = 228, 229, 230
PATCH_HELLO, PATCH_GET_FILE, PATCH_RESUME_FILE = 0, 2, 16
# A held packet comes well within the launcher's time for it.
HOLD_MAX = 6.0
# Well inside the launcher's 9.9 s for a packet.
PACE_GAP = 0.5

log_lock = threading.Lock()


def packet(command, payload=b""):
    return struct.pack("<HHHH", len(payload) + 8, 0, 0, command) + payload


def recv_exact(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def recv_packet(conn):
    head = recv_exact(conn, 8)
    if head is None:
        return None, None, None
    length, _, _, command = struct.unpack("<HHHH", head)
    if length < 8:
        return None, None, None
    payload = recv_exact(conn, length - 8)
    if payload is None:
        return None, None, None
    return command, payload, head + payload


def local_stamp(path):
    t = time.localtime(os.stat(path).st_mtime)
    return time.strftime("%Y%m%d%H%M%S", t)


class Server:
    def __init__(self, root, host, script, log):
        self.root = root
        self.host = host
        self.script = script
        self.log_path = log
        self.packets_sent = 0
        self.patch_port = 0

    def log(self, port_name, raw, **more):
        if not self.log_path:
            return
        with log_lock, open(self.log_path, "a") as f:
            f.write(json.dumps(dict({"port": port_name, "hex": raw.hex()}, **more)) + "\n")

    # The list -------------------------------------------------------------
    def list_text(self):
        s = self.script
        if "list_text" in s:
            return s["list_text"].encode("latin-1")
        lines = []
        if "list" in s:
            rows = s["list"]
        else:
            rows = []
            for dirpath, _, files in os.walk(self.root):
                for name in sorted(files):
                    full = os.path.join(dirpath, name)
                    rel = os.path.relpath(full, self.root).replace("/", "\\")
                    rows.append([".\\" + rel, local_stamp(full), os.path.getsize(full), 0, ".\\" + rel])
            rows.sort()
        rows = rows + s.get("extra", [])
        for r in rows:
            lines.append("\x03".join(str(x) for x in r))
        return ("\r\n".join(lines) + "\r\n").encode("latin-1")

    def file_bytes(self, path):
        """The bytes served for a requested path, or None."""
        if path == b"filelist":
            return self.list_text()
        name = path.decode("latin-1")
        if name.startswith(".\\"):
            name = name[2:]
        parts = name.replace("\\", "/").split("/")
        if any(p in ("", ".", "..") for p in parts):
            return None
        full = self.root
        for part in parts:  # names are matched ignoring case, as Windows does
            if not os.path.isdir(full):
                return None
            match = [n for n in sorted(os.listdir(full)) if n.lower() == part.lower()]
            if not match:
                return None
            full = os.path.join(full, part if part in match else match[0])
        if not os.path.isfile(full):
            return None
        with open(full, "rb") as f:
            return f.read()

    # Locator --------------------------------------------------------------
    def serve_locator(self, conn):
        with conn:
            while True:
                command, payload, raw = recv_packet(conn)
                if command is None:
                    return
                self.log("locator", raw)
                if command == LOCATOR_QUERY:
                    mode = self.script.get("locator", "answer")
                    if mode == "silent":
                        continue
                    if mode == "other":
                        conn.sendall(packet(LOCATOR_BYE, b"1"))
                        continue
                    port = self.script.get("patch_port_answer", self.patch_port)
                    text = self.script.get("locator_text", "%s\t%d," % (self.host, port))
                    conn.sendall(packet(LOCATOR_ANSWER, text.encode("latin-1")))
                elif command == LOCATOR_BYE:
                    return

    # Patch ----------------------------------------------------------------
    def serve_patch(self, conn):
        s = self.script
        with conn:
            while True:
                command, payload, raw = recv_packet(conn)
                if command is None:
                    return
                self.log("patch", raw)
                if command == PATCH_HELLO:
                    conn.sendall(packet(PATCH_HELLO, struct.pack("<I", s.get("hello_status", 0))))
                    continue
                if command == PATCH_GET_FILE:
                    path, offset = payload, None
                elif command == PATCH_RESUME_FILE:
                    text = payload.rstrip(b";")
                    path, _, off = text.rpartition(b"=")
                    offset = int(off or b"0")
                else:
                    return
                key = path.decode("latin-1")
                data = self.file_bytes(path)
                status = s.get("refuse", {}).get(key, 0)
                if data is None and status == 0:
                    status = 2
                block = s.get("block_for", {}).get(key, s.get("block", 4096))
                if status:
                    reply = struct.pack("<IHI", status, block, 0)
                    if offset is not None:
                        reply += struct.pack("<I", 0)
                    conn.sendall(packet(command, reply))
                    continue
                start = 0
                if offset is not None:
                    start = s.get("start_offset", {}).get(key, min(offset, len(data)))
                    reply = packet(command, struct.pack("<IHII", 0, block, len(data), start))
                else:
                    reply = packet(command, struct.pack("<IHI", 0, block, len(data)))
                if key in s.get("drip", {}):
                    self.drip(conn, reply + b"".join(packet(0, data[i:i + block])
                                                     for i in range(start, len(data), max(block, 1))),
                              s["drip"][key])
                    return
                conn.sendall(reply)
                if not self.send_data(conn, key, data[start:], block):
                    return

    def drip(self, conn, data, gap):
        """A peer that is slow but never silent long enough for a time-out.
        When it ends (the peer gone, or every byte sent) the log gets
        {"port": "drip", "sent": bytes sent, "total": bytes to send}."""
        sent = 0
        try:
            for i in range(len(data)):
                conn.sendall(data[i:i + 1])
                sent = i + 1
                time.sleep(gap)
        except OSError:
            pass
        self.log("drip", b"", sent=sent, total=len(data))

    def hold(self, key, release):
        """Waits until the release file exists or HOLD_MAX seconds pass."""
        self.log("hold", b"", path=key)
        deadline = time.monotonic() + HOLD_MAX
        while not os.path.exists(release) and time.monotonic() < deadline:
            time.sleep(0.01)
        self.log("hold", b"", path=key, released=os.path.exists(release))

    def send_data(self, conn, key, data, block):
        s = self.script
        limit_all = s.get("close_after_packets")
        limit_file = s.get("close_in", {}).get(key)
        oversize = key in s.get("oversize", [])
        release = s.get("hold", {}).get(key)
        pace = s.get("pace", {}).get(key)
        sent_here = 0
        if block <= 0:
            return True
        for i in range(0, len(data), block):
            if limit_all is not None and self.packets_sent >= limit_all:
                return False
            if limit_file is not None and sent_here >= limit_file:
                return False
            piece = data[i:i + block]
            if oversize and sent_here == 0:
                piece = (data[i:i + block + 1] + b"\0")[:block + 1]
            if release is not None and i + block >= len(data):
                self.hold(key, release)
            if pace is not None and not os.path.exists(pace):
                time.sleep(PACE_GAP)
            conn.sendall(packet(0, piece))
            self.packets_sent += 1
            sent_here += 1
        return True


def serve(listener, handler):
    while True:
        try:
            conn, _ = listener.accept()
        except OSError:
            return
        threading.Thread(target=quietly, args=(handler, conn), daemon=True).start()


def quietly(handler, conn):
    """A peer that goes away is part of the tests, not an error here."""
    try:
        handler(conn)
    except OSError:
        pass


class WebFiles(http.server.SimpleHTTPRequestHandler):
    """The web folder's files, each request logged."""
    server_log = None

    def log_message(self, *a):
        pass

    def log_request(self, code="-", size="-"):
        if self.server_log:
            self.server_log.log("web", b"", path=self.path, status=int(code) if str(code).isdigit() else 0)


def serve_web(host, port, folder, srv):
    handler = functools.partial(type("Web", (WebFiles,), {"server_log": srv}), directory=folder)
    web = http.server.ThreadingHTTPServer((host, port), handler)
    web.daemon_threads = True
    threading.Thread(target=web.serve_forever, daemon=True).start()
    return web.server_address[1]


def free_port(host):
    """A port free on host now (the demo site's page names it before the
    server binds it)."""
    with socket.socket() as s:
        s.bind((host, 0))
        return s.getsockname()[1]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--root", help="the patch directory served")
    ap.add_argument("--demo-site", metavar="DIR", help="write the launcher demo's site into DIR and serve it")
    ap.add_argument("--web", metavar="WEBDIR", help="also serve WEBDIR over HTTP (the news page)")
    ap.add_argument("--web-port", type=int, default=10080, help="the web port (0: a free one)")
    ap.add_argument("--host", default="127.0.0.1", help="the address served, also the locator's answer")
    ap.add_argument("--locator-port", type=int, default=15200)
    ap.add_argument("--patch-port", type=int, default=10028)
    ap.add_argument("--no-locator", action="store_true")
    ap.add_argument("--script", default=None, help="the JSON script (above)")
    ap.add_argument("--log", default=None, help="the JSON-lines log of every packet and request")
    ap.add_argument("--ready", default=None, help="a file the bound ports are written to")
    a = ap.parse_args()
    if a.demo_site:
        import patch_site
        port = a.web_port or free_port(a.host)
        a.root, a.web, a.script = patch_site.build(a.demo_site, "http://%s:%d/news/index.html" % (a.host, port))
        a.web_port = port
    if not a.root:
        ap.error("--root or --demo-site is required")
    script = {}
    if a.script:
        with open(a.script) as f:
            script = json.load(f)
    srv = Server(a.root, a.host, script, a.log)

    patch = socket.socket()
    patch.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    patch.bind((a.host, a.patch_port))
    patch.listen(8)
    srv.patch_port = patch.getsockname()[1]
    threads = [threading.Thread(target=serve, args=(patch, srv.serve_patch), daemon=True)]
    locator_port = 0
    if not a.no_locator:
        loc = socket.socket()
        loc.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        loc.bind((a.host, a.locator_port))
        loc.listen(8)
        locator_port = loc.getsockname()[1]
        threads.append(threading.Thread(target=serve, args=(loc, srv.serve_locator), daemon=True))
    for t in threads:
        t.start()
    ports = [locator_port, srv.patch_port]
    if a.web:
        ports.append(serve_web(a.host, a.web_port, a.web, srv))
    if a.ready:
        with open(a.ready + ".tmp", "w") as f:
            f.write(" ".join(str(p) for p in ports) + "\n")
        os.rename(a.ready + ".tmp", a.ready)
    try:
        while True:
            time.sleep(3600)
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
