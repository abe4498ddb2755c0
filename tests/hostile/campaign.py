#!/usr/bin/env python3
"""Hostile campaigns against the client, run by hand (not part of CTest):
many sessions of the real client, headless or in a window under Xvfb,
against the hostile servers of this folder; each session must end by
itself (the lobby closes the connection and the client ends on its box), with
no sanitizer report in its standard error and a clean exit.

    tests/hostile/campaign.py game   [--build DIR] [--sessions N] [--jobs J] [--kinds a,b]
    tests/hostile/campaign.py lobby  [--build DIR] [--sessions N] [--jobs J] [--kinds a,b] [--stages a,b]
    tests/hostile/campaign.py window [--build DIR] [--sessions N]
    tests/hostile/campaign.py sound  [--build DIR] [--sessions N] [--jobs J]

game     N sessions of each game-server kind (hostile_game_server.py), the
         race, soccer and battle in turn, each to the lobby's race end
lobby    N sessions of each lobby kind on each stage (hostile_lobby_server.py)
window   N sessions in a window: the player clicks through the channel list,
         the garage, the car shop, the emoticon shop, a channel's lobby and
         the item shop while the lobby sends hostile messages (Esc answers
         the boxes they bring before each click), then the lobby closes and
         Enter answers the boxes until the client ends
sound    N sessions of sound_restart_storm: the client in a window on the
         channel list with its music while its PulseAudio server (a null
         sink in a runtime directory of the session's) is killed and started
         again 20 times in about 8 s; the music must come back from the last
         server within 10 s and QUIT end the client cleanly (the e2e sound
         test's storm case, each session in namespaces of its own)

--build picks the tree whose staged game directory (DIR/game) runs: build/
by default, build-san/ for the sanitizer tree (whose reports then count).
A session counts as a report when its standard error holds a sanitizer
report or the client ended with another code than 0, and as a hang when it
did not end within its deadline (then it is killed). The summary prints the
sessions, reports and hangs; the folders of failed sessions are kept and
named. Exit code 0 when there were none."""
import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "servers"))

import pdtest  # noqa: E402
from testclient import ServerProcess  # noqa: E402

GAME_KINDS = ("nonfinite", "ids", "short", "garbled", "duplicates", "flood", "mixed")
LOBBY_KINDS = ("garbled", "short", "ids", "duplicates", "flood", "cut", "silent")
STAGES = ("login", "first_car", "channels", "lobby", "room", "race")
TICKET = "HOSTILE-TICKET"
KEEP = False  # --keep: every session's folder stays
SANITIZERS = {"ASAN_OPTIONS": "detect_leaks=1:abort_on_error=1",
              "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1",
              "LSAN_OPTIONS": 'suppressions="%s"' % os.path.join(SOURCE_DIR, "tests", "e2e", "lsan_system.supp")}


def namespaces():
    """Whether each client may run in a process namespace of its own, where
    the single-run guard sees no other client."""
    r = subprocess.run(["unshare", "-rpf", "--mount-proc", "true"], capture_output=True)
    return r.returncode == 0


class Session:
    """One client against its servers, in a copy of the game directory."""

    def __init__(self, build, name, lobby, game=None, deadline=120, display_env=None):
        self.build, self.name, self.lobby, self.game = build, name, lobby, game
        self.deadline = deadline
        self.display_env = display_env
        self.dir = tempfile.mkdtemp(prefix="pdhostile.")
        self.result = None

    def start(self, isolated):
        game_dir = os.path.join(self.dir, "game")
        shutil.copytree(os.path.join(self.build, "game"), game_dir, symlinks=True)
        ini = os.path.join(game_dir, "server.ini")
        self.servers = []
        args = ["--ini", ini, "--scenario", self.lobby]
        if self.game:
            gs = ServerProcess(os.path.join(HERE, "hostile_game_server.py"),
                               ["--ini", ini, "--scenario", self.game], log=os.path.join(self.dir, "game.log"))
            self.servers.append(gs)
            args += ["--game-port", str(gs.port)]
        ls = ServerProcess(os.path.join(HERE, "hostile_lobby_server.py"), args, log=os.path.join(self.dir, "lobby.log"))
        self.servers.append(ls)
        env = dict(self.display_env or os.environ)
        if self.display_env is None:
            env["PDROME_HEADLESS"] = "1"
        env["PDROME_TRACE"] = os.path.join(self.dir, "trace.txt")
        env.pop("PDROME_ANSWERS", None)
        env.pop("PDROME_SHOTS", None)
        for k, v in SANITIZERS.items():
            env.setdefault(k, v)
        command = [os.path.join(game_dir, "pdrome.exe"), "%s,127.0.0.1,%d" % (TICKET, ls.port)]
        if isolated:
            command = ["unshare", "-rpf", "--mount-proc", "--kill-child"] + command
        self.stderr = os.path.join(self.dir, "stderr.txt")
        with open(self.stderr, "wb") as err:
            self.proc = subprocess.Popen(command, cwd=game_dir, env=env, stdout=subprocess.DEVNULL, stderr=err)
        self.started = time.monotonic()

    def finish(self):
        """Waits for the end; the outcome as a dict."""
        hang = False
        try:
            code = self.proc.wait(max(1.0, self.deadline - (time.monotonic() - self.started)))
        except subprocess.TimeoutExpired:
            hang = True
            pdtest.stop(self.proc)
            code = None
        for s in self.servers:
            s.stop()
        reports = pdtest.sanitizer_reports(self.stderr)
        sent = 0
        for log in ("game.log", "lobby.log"):
            path = os.path.join(self.dir, log)
            if os.path.exists(path):
                with open(path, encoding="utf-8") as f:
                    sent += sum(1 for line in f if '"dir": "out"' in line)
        pages = [int(e[1]) for e in pdtest.read_trace(os.path.join(self.dir, "trace.txt")) if e[0] == "page"]
        self.result = {"name": self.name, "code": code, "hang": hang, "reports": reports,
                       "seconds": round(time.monotonic() - self.started, 1), "pages": sorted(set(pages)),
                       "dir": self.dir, "sent": sent}
        failed = hang or reports or code != 0
        self.result["failed"] = bool(failed)
        if failed or KEEP:
            shutil.rmtree(os.path.join(self.dir, "game"), ignore_errors=True)
        else:
            shutil.rmtree(self.dir, ignore_errors=True)
        return self.result

    def run(self, isolated):
        try:
            self.start(isolated)
        except Exception as e:  # a server that did not start is the campaign's fault, not the client's
            return {"name": self.name, "code": None, "hang": False, "reports": ["campaign: %s" % e],
                    "seconds": 0, "pages": [], "dir": self.dir, "failed": True}
        return self.finish()


def game_sessions(build, n, kinds):
    out = []
    for kind in kinds:
        for seed in range(1, n + 1):
            mode = seed % 3
            game = "hostile:kind=%s,seed=%d,mode=%d,bots=0+2+3,race_ms=12000,sync_ms=500,kick_off_ms=2000" % (
                kind, seed, mode)
            lobby = "hostile-lobby:kind=none,stage=race,seed=%d,mode=%d,bots=2,race_end_ms=16000,close_ms=2000" % (
                seed, mode)
            out.append(Session(build, "game %s seed %d mode %d" % (kind, seed, mode), lobby, game, deadline=150))
    return out


def lobby_sessions(build, n, kinds, stages):
    out = []
    for stage in stages:
        for kind in kinds:
            for seed in range(1, n + 1):
                lobby = "hostile-lobby:kind=%s,stage=%s,seed=%d,count=200,race_end_ms=12000" % (kind, stage, seed)
                game = "race:bots=0+2+3,race_ms=8000" if stage == "race" else None
                out.append(Session(build, "lobby %s on %s seed %d" % (kind, stage, seed), lobby, game, deadline=150))
    return out


# The window sessions' way through the screens: frame points (the middle of
# each control, as the e2e screen tests click them) and what each leads to.
CHANNEL_ROW0, CHANNEL_GARAGE, CHANNEL_CAR_SHOP, EMOTICON_SHOP = (60, 103), (302, 433), (403, 433), (490, 430)
ITEM_SHOP, EXIT = (365, 34), (598, 446)
WAY = [("click", CHANNEL_GARAGE), ("click", EXIT), ("click", CHANNEL_CAR_SHOP), ("click", EXIT),
       ("click", EMOTICON_SHOP), ("click", EXIT), ("double", CHANNEL_ROW0), ("click", ITEM_SHOP), ("click", EXIT)]


def window_session(build, seed, env):
    """One session in a window: clicks through the screens while the lobby
    sends a hostile message every 150 ms or so, then Enter until the end."""
    kind = ("garbled", "ids", "duplicates", "short")[seed % 4]
    # Without the messages whose refusals end the client at once (the login
    # answer, the car list, the play and level limits), so the player gets
    # through the screens while the rest come.
    lobby = ("hostile-lobby:kind=%s,stage=channels,seed=%d,count=120,close_ms=4000,spread_ms=150,"
             "exclude=2+52+62+70,rooms=4,users=6,worn=1" % (kind, seed))
    s = Session(build, "window %s seed %d" % (kind, seed), lobby, deadline=240, display_env=env)
    try:
        s.start(namespaces())
    except Exception as e:
        return {"name": s.name, "code": None, "hang": False, "reports": ["campaign: %s" % e], "seconds": 0,
                "pages": [], "dir": s.dir, "failed": True}

    def xdo(*args):
        return subprocess.run(["xdotool"] + list(args), env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              timeout=20).stdout.decode().split()

    found = pdtest.find_windows(env, "--name", "^Plinkerdrome$", alive=lambda: s.proc.poll() is None)
    window = found[0] if found else None
    trace = os.path.join(s.dir, "trace.txt")
    pdtest.wait_for(lambda: ["page", "2"] in pdtest.read_trace(trace) or s.proc.poll() is not None, 30)
    if window:
        for what, at in WAY:
            if s.proc.poll() is not None:
                break
            # A player answers the boxes the messages brought before going on:
            # Esc answers a system box and the frame's box, and pages ignore it.
            for _ in range(3):
                xdo("key", "Escape")
                time.sleep(0.2)
            geometry = dict(line.split("=", 1) for line in subprocess.run(
                ["xdotool", "getwindowgeometry", "--shell", window], env=env, stdout=subprocess.PIPE,
                stderr=subprocess.DEVNULL).stdout.decode().split())
            k = int(geometry.get("WIDTH", "640")) / 640.0
            xdo("mousemove", "--window", window, str(int(at[0] * k + k / 2)), str(int(at[1] * k + k / 2)))
            xdo("click", "--repeat", "2" if what == "double" else "1", "--delay", "80", "1")
            time.sleep(1.5)
    # The boxes of the hostile messages and the lost connection's: Enter
    # answers whichever box has the focus.
    while s.proc.poll() is None and time.monotonic() - s.started < s.deadline - 5:
        xdo("key", "Return")
        time.sleep(0.5)
    return s.finish()


def sound_session(build, n):
    """One sound_restart_storm: the e2e sound test's storm case, whose
    client standard error, trace and sound server's log stay in the
    session's folder when it fails."""
    name = "sound_restart_storm %d" % n
    d = tempfile.mkdtemp(prefix="pdhostile.")
    env = dict(os.environ, PD_SOURCE_DIR=SOURCE_DIR, PD_BINARY_DIR=build, PD_GAME_DIR=os.path.join(build, "game"),
               TMPDIR=d, PD_KEEP_GAME="1")
    for k, v in SANITIZERS.items():
        env.setdefault(k, v)
    started = time.monotonic()
    log = os.path.join(d, "test.log")
    with open(log, "wb") as out:
        try:
            code = subprocess.run([os.path.join(SOURCE_DIR, "scripts", "isolated"), "--net", "python3",
                                   os.path.join(SOURCE_DIR, "tests", "e2e", "test_sound_server_restart.py"), "storm"],
                                  env=env, cwd=d, stdout=out, stderr=subprocess.STDOUT, timeout=300).returncode
            hang = False
        except subprocess.TimeoutExpired:
            code, hang = None, True
    with open(log, encoding="utf-8", errors="replace") as f:
        said = f.read()
    reports = [line for line in said.splitlines() if "Error" in line or "Assertion" in line
               or any(m in line for m in pdtest.SANITIZER_MARKS)]
    failed = hang or code != 0
    if not failed and not KEEP:
        shutil.rmtree(d, ignore_errors=True)
    else:  # the session's files stay, not its copy of the game
        for copy in (f for f in os.listdir(d) if f.startswith("pd game.")):
            shutil.rmtree(os.path.join(d, copy), ignore_errors=True)
    return {"name": name, "code": code, "hang": hang, "reports": reports if failed else [],
            "seconds": round(time.monotonic() - started, 1), "pages": [2], "dir": d, "failed": failed}


def summary(results):
    failed = [r for r in results if r["failed"]]
    reports = [r for r in failed if r["reports"] or (r["code"] not in (0, None))]
    hangs = [r for r in failed if r["hang"]]
    for r in results if KEEP else failed:
        print("%s %s: code %s, hang %s, kept in %s" % ("FAILED" if r["failed"] else "kept", r["name"], r["code"],
                                                     r["hang"], r["dir"]))
        for line in r["reports"][:5]:
            print("    " + line)
    pages = sorted({p for r in results for p in r["pages"]})
    sent = sum(r.get("sent", 0) for r in results)
    print("%d sessions, %d messages sent, %d reports, %d hangs; pages reached: %s" % (
        len(results), sent, len(reports), len(hangs), pages))
    return 0 if not failed else 1


def run_parallel(sessions, jobs):
    isolated = namespaces()
    if not isolated and jobs > 1:
        print("no process namespaces here: the sessions take turns")
        jobs = 1
    results = []
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for r in pool.map(lambda s: s.run(isolated), sessions):
            print("%-40s %s %5.1f s %6d messages pages %s%s" % (
                r["name"], "FAIL" if r["failed"] else "ok  ", r["seconds"], r.get("sent", 0), r["pages"],
                " (hang)" if r["hang"] else ""), flush=True)
            results.append(r)
    return results


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("what", choices=("game", "lobby", "window", "sound"))
    p.add_argument("--build", default=os.path.join(SOURCE_DIR, "build"))
    p.add_argument("--sessions", type=int, default=3)
    p.add_argument("--jobs", type=int, default=3)
    p.add_argument("--kinds")
    p.add_argument("--stages")
    p.add_argument("--keep", action="store_true", help="keep every session's folder (trace, logs, standard error)")
    a = p.parse_args()
    global KEEP
    KEEP = a.keep
    build = os.path.abspath(a.build)
    if not os.path.exists(os.path.join(build, "game", "pdrome.exe")):
        sys.exit("no staged game directory in %s (build it first)" % build)
    if a.what == "game":
        kinds = a.kinds.split(",") if a.kinds else GAME_KINDS
        results = run_parallel(game_sessions(build, a.sessions, kinds), a.jobs)
    elif a.what == "lobby":
        kinds = a.kinds.split(",") if a.kinds else LOBBY_KINDS
        stages = a.stages.split(",") if a.stages else STAGES
        results = run_parallel(lobby_sessions(build, a.sessions, kinds, stages), a.jobs)
    elif a.what == "sound":
        with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
            results = []
            for r in pool.map(lambda n: sound_session(build, n), range(1, a.sessions + 1)):
                print("%-40s %s %5.1f s" % (r["name"], "FAIL" if r["failed"] else "ok  ", r["seconds"]), flush=True)
                results.append(r)
    else:
        for tool in ("Xvfb", "xdotool"):
            if not shutil.which(tool):
                sys.exit("the window sessions need %s (scripts/setup installs it)" % tool)
        results = []
        for seed in range(1, a.sessions + 1):
            with pdtest.xvfb() as env:
                r = window_session(build, seed, env)
            print("%-40s %s %5.1f s pages %s" % (r["name"], "FAIL" if r["failed"] else "ok  ", r["seconds"], r["pages"]),
                  flush=True)
            results.append(r)
    sys.exit(summary(results))


if __name__ == "__main__":
    main()
