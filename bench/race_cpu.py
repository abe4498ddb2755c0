#!/usr/bin/env python3
"""The client's CPU while a race shows in a window, measured from outside:
the scripted race of the demo (game server with three bots, the lobby's
race-demo) and the client in its window on a private Xvfb. The main
thread's utime + stime (and each other thread's) come from /proc over a
stretch of the running race and a stretch of the static result table.

    bench/race_cpu.py [--game DIR] [--seconds N]

Goal: the main thread at most 20 % of one core while racing and on the
results. Run it on a quiet machine; the build must be staged (build/game),
or give --game another staged game directory (a copy is used)."""
import argparse
import glob
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "servers"))

import pdtest  # noqa: E402
from testclient import ServerProcess  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
# The race ends 30 s after its clock's start (the standings); the client
# shows its banner, then the result table, and leaves 12 s after the standings.
GAME = "race:bots=0+2+3,sync_ms=1000,race_ms=30000"
LOBBY = "race-demo:bots=2,race_end_ms=120000"


def threads(pid):
    """{tid: (name, cpu seconds)} of the process's threads."""
    out = {}
    for stat in glob.glob("/proc/%d/task/*/stat" % pid):
        try:
            with open(stat) as f:
                text = f.read()
        except OSError:
            continue
        name = text[text.index("(") + 1:text.rindex(")")]
        fields = text[text.rindex(")") + 2:].split()
        # utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
        out[int(stat.split("/")[4])] = (name, (int(fields[11]) + int(fields[12])) / TICKS)
    return out


def measure(pid, seconds):
    """Percent of one core over the stretch: the main thread's and the others'."""
    before, t0 = threads(pid), time.monotonic()
    time.sleep(seconds)
    after, t1 = threads(pid), time.monotonic()
    wall = t1 - t0
    used = {tid: (after[tid][0], after[tid][1] - before.get(tid, (None, 0.0))[1]) for tid in after}
    main = used.get(pid, ("", 0.0))[1] / wall * 100
    others = sorted(((cpu / wall * 100, name) for tid, (name, cpu) in used.items() if tid != pid), reverse=True)
    return main, others


def wait_file(pattern, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if glob.glob(pattern):
            return True
        time.sleep(0.1)
    return False


def report(label, main, others):
    busy = [o for o in others if o[0] >= 0.5]
    rest = sum(o[0] for o in others)
    print("%-10s main thread %5.1f %% of a core; other threads %5.1f %% in all%s" % (
        label, main, rest, "".join("; %s %.1f %%" % (n, c) for c, n in busy[:4])))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", default=os.path.join(SOURCE_DIR, "build", "game"))
    ap.add_argument("--seconds", type=float, default=8.0)
    args = ap.parse_args()
    if not (shutil.which("Xvfb") and os.path.exists(os.path.join(args.game, "pdrome.exe"))):
        print("needs Xvfb and a staged game directory (%s)" % args.game)
        return 1
    game = pdtest.temp_dir("pdcpu.")
    shutil.rmtree(game)
    shutil.copytree(args.game, game)
    shots = os.path.join(game, "shots")
    os.makedirs(shots)
    ini = os.path.join(game, "server.ini")
    servers, proc = [], None
    try:
        gs = ServerProcess("game_server.py", ["--ini", ini, "--scenario", GAME])
        servers.append(gs)
        lobby = ServerProcess("lobby_server.py", ["--ini", ini, "--scenario", LOBBY, "--game-port", str(gs.port)])
        servers.append(lobby)
        with pdtest.xvfb() as env:
            env["PDROME_SHOTS"] = shots
            env.pop("PDROME_TRACE", None)
            proc = subprocess.Popen([os.path.join(game, "pdrome.exe"), "BENCH,127.0.0.1,%d" % lobby.port], cwd=game,
                                    env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            # The "race" picture is taken 12 s after the race clock's start.
            if not wait_file(os.path.join(shots, "*_race.bmp"), 60):
                print("the race never ran")
                return 1
            report("racing", *measure(proc.pid, args.seconds))
            if not wait_file(os.path.join(shots, "*_results.bmp"), 60):
                print("no result table")
                return 1
            # The table shows from 7.5 s after the standings to the leave at 12 s.
            report("results", *measure(proc.pid, min(args.seconds, 3.5)))
    finally:
        if proc:
            pdtest.stop(proc)
        for s in servers:
            s.stop()
        shutil.rmtree(game, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
