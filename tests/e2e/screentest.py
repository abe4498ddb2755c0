"""Shared by the tests that use the screens as a player does: the real
client in a window of the SDL backend under its own Xvfb (with -fbdir, so
the X screen can be read back from outside the program), real X mouse
clicks and keys from xdotool on points of the 640 x 480 frame mapped to the
window's geometry, the trace and the scripted lobby server's log.

    def play(p):
        p.wait("the channel list", lambda: ["page", "2"] in p.events("page"))
        p.click(490, 430)
        p.shot("page9.bmp")

    sys.exit(screentest.main("e2e-shops", play, lobby=["--scenario", "demo"]))
"""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdtest  # noqa: E402

sys.path.insert(0, os.path.join(pdtest.SOURCE_DIR, "tests", "servers"))
import scripted  # noqa: E402
from testclient import ServerProcess  # noqa: E402


class Player:
    """One client in its window, the servers it talks to and xdotool."""

    def __init__(self, env, game, tmp, fbdir, out, lobby_args, game_scenario=None, ticket="SCREENS"):
        self.env, self.game, self.tmp, self.fbdir, self.out = env, game, tmp, fbdir, out
        self.trace = os.path.join(tmp, "trace.txt")
        self.log = os.path.join(tmp, "lobby.log")
        # The client's own pictures of each page and popup (PDROME_SHOTS).
        self.shots = os.path.join(tmp, "shots")
        ini = os.path.join(game, "server.ini")
        self.servers = []
        extra = []
        if game_scenario:
            self.servers.append(ServerProcess("game_server.py", ["--ini", ini, "--scenario", game_scenario],
                                              log=os.path.join(tmp, "game.log")))
            extra = ["--game-port", str(self.servers[0].port)]
        self.server = ServerProcess("lobby_server.py", ["--ini", ini] + list(lobby_args) + extra, log=self.log)
        self.servers.append(self.server)
        env = dict(env)
        env["PDROME_TRACE"] = self.trace
        env["PDROME_SHOTS"] = self.shots
        env.pop("PDROME_ANSWERS", None)
        self.proc = subprocess.Popen([os.path.join(game, "pdrome.exe"), "%s,127.0.0.1,%d" % (ticket, self.server.port)],
                                     cwd=game, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = self.xdo("search", "--sync", "--onlyvisible", "--name", "^Plinkerdrome$", timeout=20).split()[0]

    def stop(self):
        pdtest.stop(self.proc)
        for server in self.servers:
            server.stop()

    def xdo(self, *args, timeout=10):
        r = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=timeout)
        assert r.returncode == 0, (args, r.stderr)
        return r.stdout.decode()

    def geometry(self):
        g = dict(line.split("=", 1) for line in self.xdo("getwindowgeometry", "--shell", self.window).split())
        return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])

    def at(self, x, y):
        """A frame point in the window's coordinates (the window may be scaled)."""
        _, _, w, h = self.geometry()
        return x * w // 640 + w // 1280, y * h // 480 + h // 960

    def click(self, x, y, double=False):
        wx, wy = self.at(x, y)
        self.xdo("mousemove", "--window", self.window, wx, wy)
        time.sleep(0.05)
        self.xdo("click", "--repeat", 2 if double else 1, "--delay", 80, 1)
        time.sleep(0.25)

    def key(self, *keys):
        self.xdo("windowfocus", self.window)
        self.xdo("key", "--delay", 30, *keys)
        time.sleep(0.25)

    def type(self, text):
        self.xdo("type", "--delay", 30, text)
        time.sleep(0.2)

    def shot(self, name):
        """The window as the X screen shows it, as the 640 x 480 frame, in out/name."""
        time.sleep(0.3)
        x, y, w, h = self.geometry()
        pdtest.capture_window(self.fbdir, x, y, w, h, os.path.join(self.out, name))

    def events(self, kind):
        return [e for e in pdtest.read_trace(self.trace) if e and e[0] == kind]

    def requests(self, name):
        return [r for r in scripted.read_log(self.log) if r.get("dir") == "in" and r.get("name") == name]

    def sent(self, name):
        return [r for r in scripted.read_log(self.log) if r.get("dir") == "out" and r.get("name") == name]

    def wait(self, what, predicate, seconds=10):
        assert pdtest.wait_for(predicate, seconds), "%s; trace %r" % (what, pdtest.read_trace(self.trace)[-20:])


def main(out_name, play, lobby, game_scenario=None, player=Player):
    """Runs play(player) on a fresh Xvfb with a copy of the staged game, the
    lobby server started with the arguments lobby (or lobby(tmp) when it is
    a function of the test's scratch directory) and, with a game scenario,
    the game server; the pictures go to build/<out_name>/. Skips without
    Xvfb or xdotool."""
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print("SKIP: no %s (scripts/setup installs it)" % tool)
            return 0
    out = os.path.join(pdtest.BINARY_DIR, out_name)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    game = pdtest.game_copy()
    tmp = pdtest.temp_dir("pdscreens.")
    fbdir = os.path.join(tmp, "fb")
    os.makedirs(fbdir)
    try:
        with pdtest.xvfb(1024, 768, extra=["-fbdir", fbdir]) as env:
            p = player(env, game, tmp, fbdir, out, lobby(tmp) if callable(lobby) else lobby, game_scenario)
            try:
                play(p)
                assert p.proc.poll() is None, "the client ended"
            finally:
                p.stop()
        print("pictures saved in", out, sorted(os.listdir(out)))
        return 0
    finally:
        shutil.rmtree(game, ignore_errors=True)
        shutil.rmtree(tmp, ignore_errors=True)
