#!/usr/bin/env python3
"""The README demo: the client of the staged game directory against the
scripted lobby server in its demo mode (a login, a few channels, rooms and
users) and the scripted game server.

    demo.py [--game DIR] [--out DIR] [--race-seconds N]
            [race | soccer | battle | first-car | launcher] [client arguments...]

The demo runs in a process namespace of its own (scripts/isolated), so
the client's single-run guard sees only the demo's own programs: a
pdrome.exe running elsewhere on the machine does not stop it. The network,
/tmp and the display stay the machine's.

Plain, the player logs in to the demo lobby; a guest comes into a room the
player makes, and its start button starts a race on the generated track
against the guest's car, which the game server drives; the race ends when
the player has driven its three laps, or four minutes after the race
clock's start: the standings, the finish banner and the results, then the
client leaves the race and the lobby returns it to the room.

With "race", the lobby server plays the way into a room with the host and
two bot cars and starts the race: the player drives with the arrow keys (Z
and X also throttle and brake) against the three cars the game server
drives from scripted inputs; the race ends as above. "soccer" and "battle"
play a match on the generated arena the same way, in a team room: the game
server announces goals and kicks off again, counts battle hits and ends the
match after its three minutes (a battle also when a team is out).

With "first-car", the player owns no car yet: the login leads to the
first-car page, and the chosen car to the channel list.

With a display, the client runs in a window until it is closed. Without one
it runs headless, writes a picture of each page it reaches (and of each
message box) into build/demo-shots/, and says where: until the channel list
(first-car: after the first-car page), or in the race demos until the client
is back in the room after a race cut short to 25 s (a match to 30 s), with
the pictures of the race's moments and the cars' positions the client traced.
As nobody plays there, the server's cars do: in soccer they score three
goals, one of them an own goal; in battle they fire three missiles from
their spots in the countdown, two at the other team's bots and one at the
player.

With "launcher", the launcher of the staged game directory runs from a
copy of it (launcher-game/ in the output directory) against the scripted
patch server serving the demo's patch site (launcher-site/, written by
patch_site.py) on a free loopback address: it fetches a file, fetches and
unpacks an archive and shows the site's news page (served on the patch
server's web port); the news page's close button starts the client, with
the launcher's argument the demo's login, which logs in to the demo lobby.
Headless the news page closes by itself a moment after it opened (it is
not drawn there), and the demo says what was fetched and unpacked, which
news page the launcher named and the pages the client reached.

--game runs another staged game directory, --out writes the pictures, the
trace and the servers' logs elsewhere, --race-seconds ends every race that
long after its clock's start (the end-to-end tests use them)."""
import ctypes
import math
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
BUILD = os.path.join(ROOT, "build")

sys.path.insert(0, HERE)
from scripted import read_log  # noqa: E402
from testclient import ServerProcess  # noqa: E402

TICKET = "DEMO-TICKET"

# A race's (a match's) length from its clock's start to the standings: in a
# window, and headless, where nobody drives and the demo waits for the end.
# A match lasts its 180 s after the 9-s countdown.
RACE_MS = {"plain": (240000, 25000), "race": (240000, 25000), "soccer": (189000, 30000), "battle": (189000, 30000)}

# The game server's and the lobby's scenarios of each demo (race_ms added).
# The game server plays each race in the mode of the room it starts in and
# drives the cars of the room's members but the player's (room=1: the lobby
# names them): the host and the bots of the room the race demos play into,
# the guest who comes into a room the player makes. Battle item boxes grant
# bombs, missiles and dung in turn.
SCENARIOS = {
    "plain": ("race:room=1,sync_ms=1000", "demo"),
    "first-car": ("race:room=1,sync_ms=1000", "demo:cars="),
    "race": ("race:room=1,sync_ms=1000", "race-demo:bots=2,items=own:2.5.131.132"),
    "soccer": ("race:room=1,sync_ms=1000", "race-demo:bots=2,mode=1"),
    "battle": ("race:room=1,sync_ms=1000,grant=1+2+128", "race-demo:bots=2,mode=2"),
    "launcher": ("race:room=1,sync_ms=1000", "demo"),
}

# Headless, where nobody plays, what the server's cars do besides driving,
# added to the game server's scenario. Soccer: host1 (car 0, team 0)
# scores, bot2 (team 0) scores an own goal, bot3 (team 1) scores: 1 : 2.
# Battle: bot3 (team 1) hits host1 and bot2, and host1 hits the player (car
# 1, team 1), before the cars leave their spots at the countdown's end: 4 : 5.
ARENA_SPOTS = {0: (0.0, -1500.0), 1: (0.0, 1500.0), 2: (-600.0, -900.0), 3: (600.0, 900.0)}


def missile(frame, car, slot, target):
    """A missile that fills a car's item slot (as a box's does, injected),
    and the car's reports of it (bot_items): fired from the car's spot at
    frame at the car on the target's spot, and its hit when the missile,
    240 units a frame, reaches the target's circle (the car's radius 48 and
    the missile's 30)."""
    (x, z), (tx, tz) = ARENA_SPOTS[car], ARENA_SPOTS[target]
    dx, dz = tx - x, tz - z
    reach = math.hypot(dx, dz) - 78.0
    k = reach / math.hypot(dx, dz)
    heading = math.atan2(dx, dz)
    item = 8 + 4 * car + slot
    grant = "%d:29:%02x%02x0200%s" % (frame - 5, car, item, struct.pack("<I", frame - 5).hex())
    reports = "%d:%d:14:255:%.1f:%.1f:%.5f/%d:%d:19:%d:%.1f:%.1f:%.5f" % (
        frame, item, x, z, heading, frame + math.ceil(reach / 240.0), item, target, x + k * dx, z + k * dz, heading)
    return grant, reports


SHOTS = [missile(200, 3, 0, 0), missile(215, 3, 1, 2), missile(230, 0, 0, 1)]
HEADLESS_PLAYS = {
    "soccer": ",bot_goals=270:0:0/420:2:1/570:3:1",
    "battle": ",inject=%s,bot_items=%s" % ("/".join(g for g, _ in SHOTS), "/".join(r for _, r in SHOTS)),
}

# The lobby's own end of a race whose client never left it: this long after
# the standings were due.
LOBBY_GRACE_MS = 60000

# How many times its time at rest a headless demo waits for its end: the
# end-to-end tests that run the demo on a loaded machine give it theirs.
PATIENCE = float(os.environ.get("PD_E2E_PATIENCE", "1"))


def read_trace(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n").split("\t") for line in f if line.strip()]


def pictured(out, events):
    """Whether each page the trace switched to has its picture in out,
    written whole (its header's size is its length): one a switch, where
    a switch to the page shown already makes none."""
    traced = [e[1] for e in events if e[0] == "page"]
    switches = [p for i, p in enumerate(traced) if i == 0 or traced[i - 1] != p]
    shots = sorted(n for n in os.listdir(out) if re.fullmatch(r"\d+_page\d+\.bmp", n))
    if len(shots) < len(switches):
        return False
    for name in shots:
        try:
            with open(os.path.join(out, name), "rb") as f:
                head = f.read(6)
            if len(head) < 6 or head[:2] != b"BM" or struct.unpack_from("<I", head, 2)[0] != os.path.getsize(
                    os.path.join(out, name)):
                return False
        except OSError:
            return False
    return True


def parse(argv):
    """(options, demo, client arguments) from the command line."""
    options = {"game": os.path.join(BUILD, "game"), "out": os.path.join(BUILD, "demo-shots"), "race_ms": None}
    while len(argv) >= 2 and argv[0] in ("--game", "--out", "--race-seconds"):
        if argv[0] == "--race-seconds":
            options["race_ms"] = int(float(argv[1]) * 1000)
        else:
            options[argv[0][2:]] = os.path.abspath(argv[1])
        argv = argv[2:]
    demo = argv[0] if argv and argv[0] in SCENARIOS else "plain"
    if demo != "plain":
        argv = argv[1:]
    return options, demo, argv


def back_in_room(events):
    """The race page came and then the room page again."""
    pages = [e[1] for e in events if e[0] == "page"]
    return "8" in pages and "4" in pages[pages.index("8"):]


def own_namespace(argv):
    """Runs this demo again under scripts/isolated, once."""
    if os.environ.get("PD_DEMO_ISOLATED") == "1":
        return
    script = os.path.join(ROOT, "scripts", "isolated")
    sys.stdout.flush()
    os.execve(script, [script, sys.executable, os.path.abspath(__file__)] + argv,
              dict(os.environ, PD_DEMO_ISOLATED="1"))


# The launcher demo ------------------------------------------------------

# The ports the launcher asks on its PATCH_HOST: the locator's, then the
# patch server's it falls back to.
PATCH_PORTS = (15200, 10028)
# Headless, the news page's closing, this many milliseconds after it
# opened: a close while the files are still coming is answered with a box
# and counts for nothing, so the later ones give a slow machine its time.
NEWS_CLOSE = "1500,5000,15000,40000"


def programs(game):
    """Pids of the programs running from the game directory (the launcher,
    its copy, the client). This demo is their reaper: an orphan comes to it
    and is reaped here."""
    try:
        while os.waitpid(-1, os.WNOHANG)[0] > 0:
            pass
    except ChildProcessError:
        pass
    pids = []
    for p in os.listdir("/proc"):
        try:
            if p.isdigit() and os.readlink("/proc/%s/exe" % p).startswith(os.path.realpath(game) + os.sep):
                pids.append(int(p))
        except OSError:
            pass
    return pids


def end(game):
    """Ends the programs of the game directory: terminated, killed after
    10 s."""
    deadline = time.monotonic() + 10
    for sig in (signal.SIGTERM, signal.SIGKILL):
        for pid in programs(game):
            try:
                os.kill(pid, sig)
            except OSError:
                pass
        while programs(game) and time.monotonic() < deadline:
            time.sleep(0.05)


def patch_server(site, out):
    """The patch server on the demo's site, on the first loopback address
    whose locator and patch ports are free (another run of this demo, or a
    patch server of the machine's, may hold 127.0.0.1's):
    (process, host, web port)."""
    ready = os.path.join(out, "patch.ready")
    for n in range(1, 40):
        host = "127.0.0.1" if n == 1 else "127.%d.%d.1" % (0x5d, n)
        if os.path.exists(ready):
            os.remove(ready)
        proc = subprocess.Popen([sys.executable, os.path.join(HERE, "patch_server.py"), "--demo-site", site,
                                 "--host", host, "--web-port", "0", "--log", os.path.join(out, "patch.log"),
                                 "--ready", ready], stderr=subprocess.DEVNULL)
        while not os.path.exists(ready) and proc.poll() is None:
            time.sleep(0.05)
        if os.path.exists(ready):
            with open(ready) as f:
                return proc, host, int(f.read().split()[2])
    raise RuntimeError("no loopback address has the ports %d and %d free" % PATCH_PORTS)


def launcher_game(game_dir, out, host):
    """A copy of the staged game directory for the launcher to patch, its
    PATCH_HOST the demo's patch server."""
    game = os.path.join(out, "launcher-game")
    shutil.rmtree(game, ignore_errors=True)
    shutil.copytree(game_dir, game, symlinks=True, ignore=shutil.ignore_patterns("capture", "temp", "recent.nt?"))
    ini = os.path.join(game, "server.ini")
    with open(ini) as f:
        lines = [line for line in f if not line.split("=")[0].strip() == "PATCH_HOST"]
    with open(ini, "w") as f:
        f.writelines(lines + ["PATCH_HOST = %s\n" % host])
    return game


def patched(game, site):
    """What the launcher brought: (fetched, unpacked) file names, each as
    the site has it."""
    def same(name, data):
        path = os.path.join(game, *name.split("/"))
        if not os.path.isfile(path):
            return False
        with open(path, "rb") as f:
            return f.read() == data
    with open(os.path.join(site, "patch", "patched", "readme.txt"), "rb") as f:
        fetched = [n for n in ["patched/readme.txt"] if same(n, f.read())]
    with zipfile.ZipFile(os.path.join(site, "patch", "patched", "pack.zip")) as z:
        unpacked = ["patched/" + i.filename for i in z.infolist() if same("patched/" + i.filename, z.read(i))]
        whole = len(unpacked) == len(z.infolist()) and not os.path.exists(os.path.join(game, "patched", "pack.zip"))
    return fetched, unpacked if whole else []


def launcher_demo(options, windowed, env, login, client_args):
    out = options["out"]
    if not os.path.exists(os.path.join(options["game"], "launcher.exe")):
        print("demo: the launcher is not built in", options["game"])
        return 1
    # Orphans of the launcher (its copy, the client it starts) come to this
    # process, which waits for them.
    ctypes.CDLL(None, use_errno=True).prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER
    site = os.path.join(out, "launcher-site")
    for old in ("patch.log",):
        if os.path.exists(os.path.join(out, old)):
            os.remove(os.path.join(out, old))
    server, host, web_port = patch_server(site, out)
    try:
        game = launcher_game(options["game"], out, host)
        print("demo: scripted patch server on %s (locator %d, patch %d, news page on port %d), serving %s" %
              ((host,) + PATCH_PORTS + (web_port, site)))
        args = [os.path.join(game, "launcher.exe"), login] + client_args
        if windowed:
            print("demo: running the launcher in a window: it fetches the site's files and shows its news page;")
            print("demo: the news page's close button (top right) starts the game; close the game to end the demo")
        else:
            env = dict(env, PDROME_HEADLESS="1", PDROME_SHOTS=out, PDROME_NEWS_CLOSE=NEWS_CLOSE)
            print("demo: no display; running the launcher headless, then the client it starts, "
                  "until the channel list")
        subprocess.Popen(args, cwd=game, env=env)
        trace = env["PDROME_TRACE"]
        deadline = time.monotonic() + 60 * PATIENCE
        while programs(game):
            if not windowed:
                events = read_trace(trace)
                if ["page", "2"] in events and pictured(out, events) or time.monotonic() > deadline:
                    break
            time.sleep(0.1)
        end(game)
    finally:
        server.terminate()
        server.wait()
    events = read_trace(trace)
    fetched, unpacked = patched(game, site)
    print("demo: fetched:", " ".join(fetched) or "nothing")
    print("demo: unpacked:", " ".join(unpacked) or "nothing")
    with open(os.path.join(site, "patch", "recent.ntc")) as f:
        url = f.readline().strip()
    named = [e[1] for e in events if e[0] == "news"]
    asked = [r["path"] for r in read_log(os.path.join(out, "patch.log")) if r["port"] == "web"]
    if windowed:
        print("demo: news page requests:", " ".join(asked) or "none")
    else:
        print("demo: news page named:", " ".join(named) or "none")
    pages = [e[1] for e in events if e[0] == "page"]
    print("demo: pages reached:", " ".join(pages) if pages else "none")
    if not windowed:
        shots = sorted(f for f in os.listdir(out) if f.endswith(".bmp"))
        print("demo: %d screenshots in %s" % (len(shots), out))
        for name in shots:
            print("  ", name)
    news = url in (named if not windowed else [url] if asked else [])
    return 0 if fetched and unpacked and news and "0" in pages else 1


def main(argv):
    own_namespace(argv)
    if os.environ.get("PD_ISOLATED"):
        print("demo: in a process namespace of its own")
    options, demo, client_args = parse(argv)
    game_dir, out = options["game"], options["out"]
    client = os.path.join(game_dir, "pdrome.exe")
    if not os.path.exists(client):
        print("demo: the client program is not built in", game_dir)
        return 1
    windowed = bool(os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY")) and \
        os.environ.get("PDROME_HEADLESS") != "1"
    racing = demo in ("race", "soccer", "battle")
    os.makedirs(out, exist_ok=True)
    trace = os.path.join(out, "trace.txt")
    if os.path.exists(trace):
        os.remove(trace)
    race_ms = options["race_ms"] or RACE_MS.get(demo, RACE_MS["plain"])[0 if windowed else 1]
    game_scenario, lobby_scenario = SCENARIOS[demo]
    if not windowed:
        game_scenario += HEADLESS_PLAYS.get(demo, "")
    game_scenario += ",race_ms=%d" % race_ms
    lobby_scenario += ("," if ":" in lobby_scenario else ":") + "race_end_ms=%d" % (race_ms + LOBBY_GRACE_MS)
    ini = os.path.join(game_dir, "server.ini")
    servers = []
    env = dict(os.environ)
    env["PDROME_TRACE"] = trace
    args = [client]
    try:
        # The game server a room's start button leads to; in the race demos it
        # also drives the bots.
        game = ServerProcess("game_server.py", ["--ini", ini, "--scenario", game_scenario,
                                                "--log", os.path.join(out, "game.log")])
        servers.append(game)
        print("demo: scripted game server on 127.0.0.1:%d" % game.port)
        server = ServerProcess("lobby_server.py", ["--ini", ini, "--scenario", lobby_scenario,
                                                   "--game-port", str(game.port),
                                                   "--log", os.path.join(out, "lobby.log")])
        servers.append(server)
        print("demo: scripted lobby server on 127.0.0.1:%d" % server.port)
        login = "%s,127.0.0.1,%d" % (TICKET, server.port)
        if demo == "launcher":
            for old in os.listdir(out):
                if old.endswith(".bmp"):
                    os.remove(os.path.join(out, old))
            return launcher_demo(options, windowed, env, login, client_args)
        args += [login] + client_args
        if windowed:
            if racing:
                print("demo: the race starts by itself; the arrow keys drive once the countdown ends")
            print("demo: running the client in a window; close it to end the demo")
            return subprocess.call(args, cwd=game_dir, env=env)
        for old in os.listdir(out):
            if old.endswith(".bmp"):
                os.remove(os.path.join(out, old))
        env["PDROME_HEADLESS"] = "1"
        env["PDROME_SHOTS"] = out
        if racing:
            print("demo: no display; running the client headless until it is back in the room "
                  "(the %s ends %d s after its start)" % ("race" if demo == "race" else "match", race_ms // 1000))
        else:
            print("demo: no display; running the client headless")
        proc = subprocess.Popen(args, cwd=game_dir, env=env)
        # The race demos: the race, its end and the way back into the room;
        # the others: the channel list, or the first-car page of a new player.
        wait = (race_ms + LOBBY_GRACE_MS) / 1000.0 + 60 if racing else 20
        deadline = time.monotonic() + wait * PATIENCE
        page = "1" if demo == "first-car" else "2"
        want = back_in_room if racing else lambda events: ["page", page] in events
        # Ended once there, and once every page it switched to has its
        # picture: a page's picture waits for its first whole frame, later on
        # a busy machine.
        while time.monotonic() < deadline and proc.poll() is None:
            events = read_trace(trace)
            if want(events) and pictured(out, events):
                break
            time.sleep(0.1)
        if proc.poll() is None:
            proc.terminate()
            proc.wait(10)
        events = read_trace(trace)
        pages = [e[1] for e in events if e[0] == "page"]
        print("demo: pages reached:", " ".join(pages) if pages else "none")
        shots = sorted(f for f in os.listdir(out) if f.endswith(".bmp"))
        print("demo: %d screenshots in %s" % (len(shots), out))
        for s in shots:
            print("  ", s)
        if racing:
            cars = [e for e in events if e[0] == "car"]
            for e in cars:
                print("demo: frame %s car %s at x %.1f z %.1f" % (e[1], e[2], float.fromhex(e[3]), float.fromhex(e[4])))
            return 0 if cars and back_in_room(events) else 1
        return 0 if page in pages else 1
    finally:
        for s in servers:
            s.stop()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
