#!/usr/bin/env python3
"""The README demo: the client of the staged game directory against the
scripted lobby server in its demo mode (a login, a few channels, rooms and
users).

    demo.py [race | soccer | battle | first-car] [client arguments...]

With "race", the scripted game server runs a race too, and the lobby server
plays the way into a room with the host and two bot cars and starts it: the
player drives on the generated track with the arrow keys (Z and X also
throttle and brake) against the three cars the game server drives from
scripted inputs; the lobby's race end comes four minutes after the start.
"soccer" and "battle" play a match on the generated arena the same way, in
a team room: the game server announces goals and kicks off again, counts
battle hits and ends the match after its three minutes.

With "first-car", the player owns no car yet: the login leads to the
first-car page, and the chosen car to the channel list.

With a display, the client runs in a window until it is closed. Without one
it runs headless for a while, writes a picture of each page it reaches (and
of each message box) into build/demo-shots/, and says where; in the race,
it also reports the cars' positions the client traced."""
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

# The game server's and the lobby's scenarios of each race-like demo. A match
# lasts its 180 s after the 9-s countdown; battle item boxes grant bombs,
# missiles and dung in turn.
RACES = {
    "race": ("race:bots=0+2+3,sync_ms=1000", "race-demo:bots=2,items=1:2.5.131.132"),
    "soccer": ("race:mode=1,bots=0+2+3,sync_ms=1000,race_ms=189000", "race-demo:bots=2,mode=1"),
    "battle": ("race:mode=2,bots=0+2+3,sync_ms=1000,race_ms=189000,grant=1+2+128", "race-demo:bots=2,mode=2"),
}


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
    argv = sys.argv[1:]
    race = RACES.get(argv[0]) if argv else None
    first_car = bool(argv) and argv[0] == "first-car"
    if race or first_car:
        argv = argv[1:]
    ini = os.path.join(GAME, "server.ini")
    servers = []
    # The game server a room's start button leads to; in the race demo it
    # also drives the bots. first-car: a new player, whose empty car list
    # leads to the first-car page.
    game = ServerProcess("game_server.py", ["--ini", ini, "--scenario",
                                            race[0] if race else "race",
                                            "--log", os.path.join(SHOTS, "game.log")])
    servers.append(game)
    print("demo: scripted game server on 127.0.0.1:%d" % game.port)
    scenario = race[1] if race else "demo:cars=" if first_car else "demo"
    lobby_args = ["--ini", ini, "--scenario", scenario, "--game-port", str(game.port),
                  "--log", os.path.join(SHOTS, "lobby.log")]
    server = ServerProcess("lobby_server.py", lobby_args)
    servers.append(server)
    print("demo: scripted lobby server on 127.0.0.1:%d" % server.port)
    env = dict(os.environ)
    env["PDROME_TRACE"] = trace
    args = [client, "%s,127.0.0.1,%d" % (TICKET, server.port)] + argv
    try:
        if windowed:
            if race:
                print("demo: the race starts by itself; the arrow keys drive once the countdown ends")
            print("demo: running the client in a window; close it to end the demo")
            return subprocess.call(args, cwd=GAME, env=env)
        for old in os.listdir(SHOTS):
            if old.endswith(".bmp"):
                os.remove(os.path.join(SHOTS, old))
        env["PDROME_HEADLESS"] = "1"
        env["PDROME_SHOTS"] = SHOTS
        print("demo: no display; running the client headless")
        proc = subprocess.Popen(args, cwd=GAME, env=env)
        deadline = time.monotonic() + (30 if race else 20)
        while time.monotonic() < deadline and proc.poll() is None:
            events = read_trace(trace)
            if (any(e[0] == "car" for e in events) if race else ["page", "2"] in events):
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
        if race:
            cars = [e for e in read_trace(trace) if e[0] == "car"]
            for e in cars:
                print("demo: frame %s car %s at x %.1f z %.1f" % (e[1], e[2], float.fromhex(e[3]), float.fromhex(e[4])))
            return 0 if cars else 1
        return 0 if "2" in pages else 1
    finally:
        for s in servers:
            s.stop()


if __name__ == "__main__":
    sys.exit(main())
