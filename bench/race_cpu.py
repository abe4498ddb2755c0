#!/usr/bin/env python3
"""The client's CPU in a window, measured from outside: the client in its
window (2x on the 1280 x 1024 screen) on a private Xvfb, idle in the lobby
of the demo's world, then in the scripted race of the demo (game server
with three bots, the lobby's race-demo). The whole process's utime + stime
(every thread's, those that ended included), the main thread's and each
other thread's come from /proc over a stretch of the lobby and of the
running race, each shown and then unmapped (xdotool windowunmap: the
window is not shown, the client goes on), and over a stretch of the static
result table; the X server's own, for reference.

    bench/race_cpu.py [--game DIR ...] [--way 0|1 ...] [--rounds N] [--seconds N]
                      [--screen WxH] [--full-screen] [--wm COMMAND]

Goal: the whole process at most 20 % of one core while racing and at most
10 % on the results; unmapped, the lobby and the race cost what the client's
own work costs, nothing of presenting. --way chooses how the frame reaches
the window (SDL_FRAMEBUFFER_ACCELERATION: 0 the window's own picture, 1 the
renderer; by default the display chooses); given both, each is measured.
The build must be staged (build/game), or give --game another staged game
directory (a copy is used); given several, each round runs each of them in
turn (a build before a change beside the build after it, in the same
session). --screen sizes the Xvfb (1280x1024 by default; the window is 2x
on both it and 1920x1080), --full-screen starts the client in full screen
(its drome.ini), and --wm runs a window manager on the display, whose CPU is
reported beside the X server's (a compositing one, such as
"xfwm4 --compositor=on", redraws what the client puts on its window)."""
import argparse
import contextlib
import glob
import os
import shlex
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
# The race ends 40 s after its clock's start (the standings), time for both
# stretches from its picture at 12 s; the client shows its banner, then the
# result table, and leaves 12 s after the standings.
GAME = "race:bots=0+2+3,sync_ms=1000,race_ms=40000"
LOBBY = "race-demo:bots=2,race_end_ms=120000"
CHANNEL_ROW0 = (60, 103)  # the channel list's first row, in the frame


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


# The settings of the run: the screen, full screen or not, the window manager.
SCREEN = (1280, 1024)
FULL_SCREEN = False
WM = None
WM_PID = None


def measure(pid, seconds, server):
    """Percent of one core over the stretch: the whole process's, the main
    thread's, the other threads' ((percent, name) each), the X server's and
    the window manager's (None without one)."""
    wm = WM_PID
    before, whole0, t0 = threads(pid), process_cpu(pid), time.monotonic()
    x0, w0 = server and process_cpu(server), wm and process_cpu(wm)
    time.sleep(seconds)
    after, whole1, t1 = threads(pid), process_cpu(pid), time.monotonic()
    x1, w1 = server and process_cpu(server), wm and process_cpu(wm)
    wall = t1 - t0
    used = {tid: (after[tid][0], after[tid][1] - before.get(tid, (None, 0.0))[1]) for tid in after}
    main = used.get(pid, ("", 0.0))[1] / wall * 100
    others = sorted(((cpu / wall * 100, name) for tid, (name, cpu) in used.items() if tid != pid), reverse=True)
    xs = (x1 - x0) / wall * 100 if server else None
    wms = (w1 - w0) / wall * 100 if wm else None
    return (whole1 - whole0) / wall * 100, main, others, xs, wms


def wait_file(pattern, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if glob.glob(pattern):
            return True
        time.sleep(0.1)
    return False


GOALS = {"racing": 20.0, "results": 10.0}


def report(label, whole, main, others, xs, wms):
    busy = [o for o in others if o[0] >= 0.5]
    rest = sum(o[0] for o in others)
    goal = GOALS.get(label.split()[0])
    print("  %-15s process %5.1f %% of a core%s; main thread %5.1f %%; other threads %5.1f %%%s; "
          "X server %s%s" % (label, whole, " (goal %g: %s)" % (goal, "met" if whole <= goal else "NOT met")
                             if goal and label == label.split()[0] else "", main, rest,
                             "".join(" (%s %.1f %%)" % (n, c) for c, n in busy[:3]),
                             "%.1f %%" % xs if xs is not None else "?",
                             "; window manager %.1f %%" % wms if wms is not None else ""), flush=True)


def xdo(env, *args):
    return subprocess.run(["xdotool"] + list(args), env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          check=True).stdout.decode().split()


def shown_and_hidden(label, env, pid, seconds, server):
    """A stretch with the window shown, then one with it unmapped; mapped again after."""
    window = xdo(env, "search", "--sync", "--onlyvisible", "--pid", str(pid))[0]
    report(label, *measure(pid, seconds, server))
    xdo(env, "windowunmap", "--sync", window)
    report(label + " unmapped", *measure(pid, seconds, server))
    xdo(env, "windowmap", "--sync", window)


def staged(build):
    """A copy of the staged game directory, with a directory for the pictures
    (and, for --full-screen, settings that start it in full screen)."""
    game = pdtest.temp_dir("pdcpu.")
    shutil.rmtree(game)
    shutil.copytree(build, game)
    os.makedirs(os.path.join(game, "shots"))
    if FULL_SCREEN:
        with open(os.path.join(game, "data", "local", "austr", "info", "drome.ini"), "w") as f:
            f.write("WINDOW_SCREEN = 0\r\n")
    return game


@contextlib.contextmanager
def display():
    """The run's Xvfb, with its window manager (--wm) where one is asked."""
    global WM_PID
    with pdtest.xvfb(*SCREEN) as env:
        wm = WM and subprocess.Popen(shlex.split(WM), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        WM_PID = wm.pid if wm else None
        try:
            if wm:
                # Managing the root once it has selected its events there.
                pdtest.wait_for(lambda: root_managed(env), 30)
            yield env
        finally:
            if wm:
                wm.terminate()
                wm.wait()
            WM_PID = None


def root_managed(env):
    x = pdtest.XServer(env["DISPLAY"])
    try:
        import ctypes
        x.x11.XGetSelectionOwner.restype = ctypes.c_ulong
        x.x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.x11.XInternAtom.restype = ctypes.c_ulong
        x.x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        return x.x11.XGetSelectionOwner(x.dpy, x.x11.XInternAtom(x.dpy, b"WM_S0", 0)) != 0
    finally:
        x.close()


def frame_point(env, window, at):
    """A point of the 640 x 480 frame in the window, as the display lays the frame out."""
    g = dict(f.split("=") for f in xdo(env, "getwindowgeometry", "--shell", window))
    w, h = int(g["WIDTH"]), int(g["HEIGHT"])
    k = min(w / 640.0, h / 480.0) if FULL_SCREEN else max(1, min(w // 640, h // 480))
    return str(int((w - 640 * k) / 2 + (at[0] + 0.5) * k)), str(int((h - 480 * k) / 2 + (at[1] + 0.5) * k))


def start(game, env, lobby_port, trace=None):
    env = dict(env, PDROME_SHOTS=os.path.join(game, "shots"))
    env.pop("PDROME_TRACE", None)
    if trace:
        env["PDROME_TRACE"] = trace
    return subprocess.Popen([os.path.join(game, "pdrome.exe"), "BENCH,127.0.0.1,%d" % lobby_port], cwd=game,
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def lobby_run(build, seconds, way):
    """The client idle in a channel's lobby of the demo's world."""
    game = staged(build)
    trace = os.path.join(game, "trace.txt")
    page = lambda n: ["page", str(n)] in pdtest.read_trace(trace)  # noqa: E731
    server, proc = None, None
    try:
        server = ServerProcess("lobby_server.py", ["--ini", os.path.join(game, "server.ini"), "--scenario", "demo"])
        with display() as env:
            if way is not None:
                env["SDL_FRAMEBUFFER_ACCELERATION"] = way
            proc = start(game, env, server.port, trace)
            if not pdtest.wait_for(lambda: page(2), 60):
                print("no channel list")
                return False
            window = xdo(env, "search", "--sync", "--onlyvisible", "--pid", str(proc.pid))[0]
            xdo(env, "mousemove", "--window", window, *frame_point(env, window, CHANNEL_ROW0))
            xdo(env, "click", "--repeat", "2", "--delay", "80", "1")
            # The pointer off the frame (in full screen, a bar): no hover lights anything up.
            xdo(env, "mousemove", str(SCREEN[0] - 1), str(SCREEN[1] - 1))
            if not pdtest.wait_for(lambda: page(3), 60):
                print("no lobby")
                return False
            shown_and_hidden("lobby", env, proc.pid, seconds, x_server())
    finally:
        if proc:
            pdtest.stop(proc)
        if server:
            server.stop()
        shutil.rmtree(game, ignore_errors=True)
    return True


def race_run(build, seconds, way):
    """One race of the demo with the client of the staged directory 'build'."""
    game = staged(build)
    shots = os.path.join(game, "shots")
    ini = os.path.join(game, "server.ini")
    servers, proc = [], None
    try:
        gs = ServerProcess("game_server.py", ["--ini", ini, "--scenario", GAME])
        servers.append(gs)
        lobby = ServerProcess("lobby_server.py", ["--ini", ini, "--scenario", LOBBY, "--game-port", str(gs.port)])
        servers.append(lobby)
        with display() as env:
            if way is not None:
                env["SDL_FRAMEBUFFER_ACCELERATION"] = way
            server = x_server()
            proc = start(game, env, lobby.port)
            # The "race" picture is taken 12 s after the race clock's start.
            if not wait_file(os.path.join(shots, "*_race.bmp"), 60):
                print("the race never ran")
                return False
            shown_and_hidden("racing", env, proc.pid, seconds, server)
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


def run(build, seconds, way):
    return lobby_run(build, seconds, way) and race_run(build, seconds, way)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", action="append")
    ap.add_argument("--way", action="append", choices=("0", "1"))
    ap.add_argument("--rounds", type=int, default=1)
    ap.add_argument("--seconds", type=float, default=8.0)
    ap.add_argument("--screen", default="1280x1024")
    ap.add_argument("--full-screen", action="store_true")
    ap.add_argument("--wm")
    args = ap.parse_args()
    global SCREEN, FULL_SCREEN, WM
    SCREEN = tuple(int(v) for v in args.screen.split("x"))
    FULL_SCREEN, WM = args.full_screen, args.wm
    if WM and not shutil.which(shlex.split(WM)[0]):
        print("needs %s" % shlex.split(WM)[0])
        return 1
    builds = args.game or [os.path.join(SOURCE_DIR, "build", "game")]
    if not shutil.which("Xvfb"):
        print("needs Xvfb")
        return 1
    for build in builds:
        if not os.path.exists(os.path.join(build, "pdrome.exe")):
            print("needs a staged game directory (%s)" % build)
            return 1
    for n in range(args.rounds):
        for way in args.way or [None]:
            for build in builds:
                print("round %d, %s%s" % (n + 1, build, "" if way is None else ", way %s" % way), flush=True)
                if not run(build, args.seconds, way):
                    return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
