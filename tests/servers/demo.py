#!/usr/bin/env python3
"""The README demo: the client of the staged game directory against the
scripted lobby server in its demo mode (a login, a few channels, rooms and
users).

With a display, the client runs in a window until it is closed. Without one
it runs headless for a while, writes a picture of each page it reaches (and
of each message box) into build/demo-shots/, and says where."""
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
BUILD = os.path.join(ROOT, "build")
GAME = os.path.join(BUILD, "game")
SHOTS = os.path.join(BUILD, "demo-shots")

sys.path.insert(0, HERE)
from testclient import ServerProcess  # noqa: E402

TICKET = "DEMO-TICKET"


def read_trace(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n").split("\t") for line in f if line.strip()]


def main():
    client = os.path.join(GAME, "pdrome.exe")
    if not os.path.exists(client):
        print("demo: the client program is not built in", GAME)
        return 1
    windowed = bool(os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY")) and \
        os.environ.get("PDROME_HEADLESS") != "1"
    os.makedirs(SHOTS, exist_ok=True)
    trace = os.path.join(SHOTS, "trace.txt")
    if os.path.exists(trace):
        os.remove(trace)
    server = ServerProcess("lobby_server.py", ["--ini", os.path.join(GAME, "server.ini"), "--scenario", "demo",
                                               "--log", os.path.join(SHOTS, "lobby.log")])
    print("demo: scripted lobby server on 127.0.0.1:%d" % server.port)
    env = dict(os.environ)
    env["PDROME_TRACE"] = trace
    args = [client, "%s,127.0.0.1,%d" % (TICKET, server.port)] + sys.argv[1:]
    try:
        if windowed:
            print("demo: running the client in a window; close it to end the demo")
            return subprocess.call(args, cwd=GAME, env=env)
        for old in os.listdir(SHOTS):
            if old.endswith(".bmp"):
                os.remove(os.path.join(SHOTS, old))
        env["PDROME_HEADLESS"] = "1"
        env["PDROME_SHOTS"] = SHOTS
        print("demo: no display; running the client headless")
        proc = subprocess.Popen(args, cwd=GAME, env=env)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and proc.poll() is None:
            if ["page", "2"] in read_trace(trace):
                time.sleep(1.0)
                break
            time.sleep(0.05)
        if proc.poll() is None:
            proc.terminate()
            proc.wait(10)
        pages = [e[1] for e in read_trace(trace) if e[0] == "page"]
        print("demo: pages reached:", " ".join(pages) if pages else "none")
        shots = sorted(f for f in os.listdir(SHOTS) if f.endswith(".bmp"))
        print("demo: %d screenshots in %s" % (len(shots), SHOTS))
        for s in shots:
            print("  ", s)
        return 0 if "2" in pages else 1
    finally:
        server.stop()


if __name__ == "__main__":
    sys.exit(main())
