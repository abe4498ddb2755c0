#!/usr/bin/env python3
"""Many races in one client process, and its resident memory after each:
the client (headless, from a copy of a staged game directory) against the
scripted game server and a lobby that starts the room's race again each
time the client is back in the room.

    bench/race_memory.py [--build DIR] [--races N] [--mode M]

Prints the resident set size (VmRSS) of the client after start-up, when it
first shows the room, and in the room after each race, of the game mode M
(0 race, 1 soccer, 2 battle). Goal: no growth from race to race (the first
race loads what every later one reuses). --build DIR runs DIR/game (build/
by default; build-san/ measures the sanitizer tree, whose memory is larger
by the sanitizers' own)."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "servers"))

import lobby_messages as lm  # noqa: E402
import lobby_server  # noqa: E402
import pdframe  # noqa: E402
import pdtest  # noqa: E402
import scripted  # noqa: E402
from testclient import ServerProcess  # noqa: E402


def client_pid(proc):
    """The client's own pid: the child of unshare when it runs in a namespace."""
    path = "/proc/%d/task/%d/children" % (proc.pid, proc.pid)
    for _ in range(100):
        try:
            with open(path) as f:
                children = f.read().split()
            if children:
                return int(children[0])
        except OSError:
            return proc.pid
        time.sleep(0.05)
    return proc.pid


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--build", default=os.path.join(SOURCE_DIR, "build"))
    p.add_argument("--races", type=int, default=15)
    p.add_argument("--mode", type=int, default=0)
    a = p.parse_args()
    tmp = tempfile.mkdtemp(prefix="pdracemem.")
    game = os.path.join(tmp, "game")
    shutil.copytree(os.path.join(os.path.abspath(a.build), "game"), game, symlinks=True)
    ini = os.path.join(game, "server.ini")
    game_server = ServerProcess("game_server.py", ["--ini", ini, "--scenario",
                                                   "race:mode=%d,bots=0+2+3,race_ms=8000,sync_ms=500,"
                                                   "kick_off_ms=2000" % a.mode])

    # The lobby runs here, so the bench starts each race itself.
    conn = {}

    def start_race(ctx):
        ctx.vars["lobby"].on_StartGameRequest(ctx, scripted.Request(0, "StartGameRequest", {}, b""))

    base = lobby_server.lobby_scenario({"rooms": "2", "users": "3", "bots": "2", "race_end_ms": "13000",
                                        "mode": str(a.mode)})
    handlers = dict(base.handlers)

    def on_connect(ctx):
        conn["ctx"] = ctx
        base.on_connect(ctx)
        lobby = ctx.vars["lobby"]
        lobby.hooks["ChannelListRequest"] = lambda: handlers["JoinChannelRequest"](
            ctx, scripted.Request(0, "JoinChannelRequest", {"channel": 0, "car": lobby.car}, b""))
        lobby.hooks["RoomListRequest"] = lambda: handlers["JoinRoomRequest"](
            ctx, scripted.Request(0, "JoinRoomRequest", {"channel": 0, "room": 0, "password": ""}, b""))
    scenario = scripted.Scenario(base.rules, base.timers, handlers, on_connect, base.variables)
    settings = pdframe.load_server_ini(ini)
    server = scripted.Server(settings, scenario, lm.REQUEST_TABLE, lm.MESSAGE_TABLE, scripted.Log(None), None,
                             {"game_host": "127.0.0.1", "game_port": game_server.port})
    threading.Thread(target=server.serve, daemon=True).start()

    trace = os.path.join(tmp, "trace.txt")
    env = dict(os.environ, PDROME_HEADLESS="1", PDROME_TRACE=trace)
    command = [os.path.join(game, "pdrome.exe"), "RACEMEM,127.0.0.1,%d" % server.port]
    if subprocess.run(["unshare", "-rpf", "--mount-proc", "true"], capture_output=True).returncode == 0:
        command = ["unshare", "-rpf", "--mount-proc", "--kill-child"] + command
    proc = subprocess.Popen(command, cwd=game, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    pid = client_pid(proc)
    def pages():
        return [e[1] for e in pdtest.read_trace(trace) if e and e[0] == "page"]

    def races_done():
        """Races that began (page 8) and came back to the room (page 4)."""
        p = pages()
        done, racing = 0, False
        for n in p:
            if n == "8":
                racing = True
            elif n == "4" and racing:
                done, racing = done + 1, False
        return done

    def car_lines():
        return sum(1 for e in pdtest.read_trace(trace) if e and e[0] == "car")

    figures = []
    try:
        time.sleep(0.5)
        figures.append(("started", pdtest.rss_kb(pid)))
        if not pdtest.wait_for(lambda: "4" in pages(), 30):
            sys.exit("the client never reached the room")
        time.sleep(1.0)
        figures.append(("in the room", pdtest.rss_kb(pid)))
        print("%-22s %8s" % ("", "VmRSS kB"))
        for label, kb in figures:
            print("%-22s %8d" % (label, kb), flush=True)
        for i in range(a.races):
            ctx = conn["ctx"]
            began = time.monotonic()
            lines = car_lines()
            ctx.post(0, lambda: start_race(ctx))
            if not pdtest.wait_for(lambda: races_done() >= i + 1, 60):
                sys.exit("race %d never came back to the room; trace %r" % (i + 1, pdtest.read_trace(trace)[-10:]))
            time.sleep(1.0)
            kb = pdtest.rss_kb(pid)
            figures.append(("after race %d" % (i + 1), kb))
            # The race ran: its frames were traced (a line per car every 250 frames).
            print("%-22s %8d   %4.1f s, %d car lines" % (figures[-1] + (time.monotonic() - began,
                                                                      car_lines() - lines)), flush=True)
            if proc.poll() is not None:
                sys.exit("the client ended with %d" % proc.returncode)
        after = [kb for label, kb in figures[2:]]
        print("after the races: min %d kB, max %d kB; the last race against the second %+d kB" % (
            min(after), max(after), after[-1] - after[min(1, len(after) - 1)]))
    finally:
        pdtest.stop(proc)
        server.stop()
        game_server.stop()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
