#!/usr/bin/env python3
"""Start-up of the client, measured from outside: the time from starting
pdrome.exe (headless, in a copy of the staged game directory) to its whole
LoginRequest frame arriving at a listening socket, and its resident memory
300 ms after the scripted lobby server (scenario login) has answered it.

    bench/client_startup.py [--runs N]

Goals: under 300 ms to the login request, under 64 MB resident.
Run it on an idle machine; the build must be staged (build/game)."""
import argparse
import fcntl
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "servers"))

import pdtest  # noqa: E402
import scripted  # noqa: E402
from testclient import ServerProcess  # noqa: E402

LOGIN_FRAME = 2057


def start(game, port):
    env = dict(os.environ, PDROME_HEADLESS="1")
    env.pop("PDROME_TRACE", None)
    return subprocess.Popen([os.path.join(game, "pdrome.exe"), "TK,127.0.0.1,%d" % port], cwd=game, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def stop(proc):
    proc.terminate()
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def time_to_login(game):
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    t0 = time.perf_counter()
    proc = start(game, listener.getsockname()[1])
    try:
        listener.settimeout(10)
        conn, _ = listener.accept()
        got = 0
        conn.settimeout(10)
        while got < LOGIN_FRAME:
            data = conn.recv(LOGIN_FRAME - got)
            if not data:
                raise RuntimeError("the client closed before its login request was whole")
            got += len(data)
        elapsed = time.perf_counter() - t0
        conn.close()
        return elapsed
    finally:
        stop(proc)
        listener.close()


def memory_after_login(game, tmp):
    log = os.path.join(tmp, "lobby.log")
    with ServerProcess("lobby_server.py", ["--ini", os.path.join(game, "server.ini"), "--scenario", "login"],
                       log=log) as server:
        proc = start(game, server.port)
        try:
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                if any(r.get("name") == "LoginResult" and r.get("dir") == "out" for r in scripted.read_log(log)):
                    break
                time.sleep(0.02)
            else:
                raise RuntimeError("the server never answered the login")
            time.sleep(0.3)  # let the client take the last answers
            return pdtest.rss_kb(proc.pid)
        finally:
            stop(proc)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--runs", type=int, default=10)
    args = p.parse_args()
    # No other client may run meanwhile (the single-run guard).
    lock = open(os.path.join(tempfile.gettempdir(), "pdrome-e2e.lock"), "a")
    fcntl.flock(lock, fcntl.LOCK_EX)
    game = pdtest.game_copy()
    tmp = tempfile.mkdtemp(prefix="pdbench.")
    try:
        times = [time_to_login(game) * 1000.0 for _ in range(args.runs)]
        rss = memory_after_login(game, tmp) / 1024.0
    finally:
        shutil.rmtree(game, ignore_errors=True)
        shutil.rmtree(tmp, ignore_errors=True)
    print("start to LoginRequest: median %.1f ms, min %.1f ms, max %.1f ms over %d runs (goal < 300 ms)"
          % (statistics.median(times), min(times), max(times), len(times)))
    print("resident memory after login: %.1f MB (goal < 64 MB)" % rss)
    ok = statistics.median(times) < 300.0 and rss < 64.0
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
