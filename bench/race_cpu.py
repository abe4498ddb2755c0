#!/usr/bin/env python3
"""The client's CPU while a race shows in a window, measured from outside:
the scripted race of the demo (game server with three bots, the lobby's
race-demo) and the client in its window (2x on the 1280 x 1024 screen) on a
private Xvfb. The whole process's utime + stime (every thread's, those that
ended included), the main thread's and each other thread's come from /proc
over a stretch of the running race and a stretch of the static result table;
the X server's own, for reference.

    bench/race_cpu.py [--game DIR ...] [--rounds N] [--seconds N]

Goal: the whole process at most 20 % of one core while racing and at most
10 % on the results. The build must be staged (build/game), or give --game
another staged game directory (a copy is used); given several, each round
runs each of them in turn (a build before a change beside the build after
it, in the same session)."""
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


def process_cpu(pid):
    """The process's cpu seconds: all its threads, those that ended included."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            text = f.read()
    except OSError:
        return 0.0
    fields = text[text.rindex(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def x_server():
    """The pid of the Xvfb this script started (a child of this process)."""
    for stat in glob.glob("/proc/[0-9]*/stat"):
        try:
            with open(stat) as f:
                text = f.read()
        except OSError:
            continue
        if text[text.index("(") + 1:text.rindex(")")] == "Xvfb" and \
                int(text[text.rindex(")") + 2:].split()[1]) == os.getpid():
            return int(stat.split("/")[2])
    return None


def measure(pid, seconds, server):
    """Percent of one core over the stretch: the whole process's, the main
    thread's, the other threads' ((percent, name) each) and the X server's."""
    before, whole0, x0, t0 = threads(pid), process_cpu(pid), server and process_cpu(server), time.monotonic()
    time.sleep(seconds)
    after, whole1, x1, t1 = threads(pid), process_cpu(pid), server and process_cpu(server), time.monotonic()
    wall = t1 - t0
    used = {tid: (after[tid][0], after[tid][1] - before.get(tid, (None, 0.0))[1]) for tid in after}
    main = used.get(pid, ("", 0.0))[1] / wall * 100
    others = sorted(((cpu / wall * 100, name) for tid, (name, cpu) in used.items() if tid != pid), reverse=True)
    xs = (x1 - x0) / wall * 100 if server else None
    return (whole1 - whole0) / wall * 100, main, others, xs


def wait_file(pattern, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if glob.glob(pattern):
            return True
        time.sleep(0.1)
    return False


GOALS = {"racing": 20.0, "results": 10.0}


def report(label, whole, main, others, xs):
    busy = [o for o in others if o[0] >= 0.5]
    rest = sum(o[0] for o in others)
    print("  %-8s process %5.1f %% of a core (goal %g: %s); main thread %5.1f %%; other threads %5.1f %%%s; "
          "X server %s" % (label, whole, GOALS[label], "met" if whole <= GOALS[label] else "NOT met", main, rest,
                           "".join(" (%s %.1f %%)" % (n, c) for c, n in busy[:3]),
                           "%.1f %%" % xs if xs is not None else "?"), flush=True)


def run(build, seconds):
    """One race of the demo with the client of the staged directory 'build'."""
    game = pdtest.temp_dir("pdcpu.")
    shutil.rmtree(game)
    shutil.copytree(build, game)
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
            server = x_server()
            proc = subprocess.Popen([os.path.join(game, "pdrome.exe"), "BENCH,127.0.0.1,%d" % lobby.port], cwd=game,
                                    env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            # The "race" picture is taken 12 s after the race clock's start.
            if not wait_file(os.path.join(shots, "*_race.bmp"), 60):
                print("the race never ran")
                return False
            report("racing", *measure(proc.pid, seconds, server))
            if not wait_file(os.path.join(shots, "*_results.bmp"), 60):
                print("no result table")
                return False
            # The table shows from 7.5 s after the standings to the leave at 12 s.
            report("results", *measure(proc.pid, min(seconds, 3.5), server))
    finally:
        if proc:
            pdtest.stop(proc)
        for s in servers:
            s.stop()
        shutil.rmtree(game, ignore_errors=True)
    return True


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", action="append")
    ap.add_argument("--rounds", type=int, default=1)
    ap.add_argument("--seconds", type=float, default=8.0)
    args = ap.parse_args()
    builds = args.game or [os.path.join(SOURCE_DIR, "build", "game")]
    if not shutil.which("Xvfb"):
        print("needs Xvfb")
        return 1
    for build in builds:
        if not os.path.exists(os.path.join(build, "pdrome.exe")):
            print("needs a staged game directory (%s)" % build)
            return 1
    for n in range(args.rounds):
        for build in builds:
            print("round %d, %s" % (n + 1, build), flush=True)
            if not run(build, args.seconds):
                return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
