"""Shared by the race tests: the scripted game server with a race, one
scripted lobby server per client (race-demo: the server plays the way into
room 0 and starts the race), and the clients, headless or in a window on
Xvfb. The trace's `car` lines and the servers' logs are what the tests read."""
import glob
import os
import shutil
import subprocess
import time

import logintest
import pdtest
import scripted
from logintest import TICKET, wait_for  # noqa: F401
from testclient import ServerProcess


class RaceCase(logintest.LoginCase):
    def setUp(self):
        super().setUp()
        self.copies = []

    def tearDown(self):
        super().tearDown()
        for d in self.copies:
            shutil.rmtree(d, ignore_errors=True)

    def start_game(self, scenario):
        self.game_log = os.path.join(self.tmp, "game.log")
        gs = ServerProcess("game_server.py", ["--ini", os.path.join(self.game, "server.ini"), "--scenario", scenario],
                           log=self.game_log)
        self.servers.append(gs)
        return gs.port

    def start_client(self, name, lobby_args, game_port, env_extra=None, headless=True):
        """A lobby server for this client and the client; returns its trace path."""
        log = os.path.join(self.tmp, "lobby-%s.log" % name)
        trace = os.path.join(self.tmp, "trace-%s.txt" % name)
        args = ",".join("%s=%s" % kv for kv in sorted(dict(lobby_args, nick=name).items()))
        server = ServerProcess("lobby_server.py", ["--ini", os.path.join(self.game, "server.ini"),
                                                   "--scenario", "race-demo:" + args,
                                                   "--game-port", str(game_port)], log=log)
        self.servers.append(server)
        env = dict(env_extra or os.environ)
        if headless:
            env["PDROME_HEADLESS"] = "1"
        env["PDROME_TRACE"] = trace
        env.pop("PDROME_ANSWERS", None)
        # A second client runs from its own copy (drome.ini is written beside
        # it) and in a process namespace of its own, where the single-run
        # guard, which looks for the program's file name, cannot see the first.
        game = self.game
        command = [os.path.join(game, "pdrome.exe")]
        if self.procs:
            game = pdtest.game_copy()
            self.copies.append(game)
            command = ["unshare", "-rpf", "--mount-proc", "--kill-child", os.path.join(game, "pdrome.exe")]
        arg = b"%s,127.0.0.1,%d" % (TICKET, server.port)
        proc = subprocess.Popen(command + [arg.decode()], cwd=game, env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        self.procs.append(proc)
        self.lobby_logs = getattr(self, "lobby_logs", {})
        self.lobby_logs[name] = log
        return trace, proc

    def focus_window(self, env, proc):
        """Waits for the client's window on the display of env and gives it the focus."""
        window = xdo(env, "search", "--sync", "--onlyvisible", "--pid", str(proc.pid))
        self.assertTrue(window, "no window")
        xdo(env, "windowfocus", "--sync", window[0])

    def game_in(self, name=None):
        return [r for r in scripted.read_log(self.game_log)
                if r.get("dir") == "in" and "name" in r and (name is None or r["name"] == name)]

    @staticmethod
    def trace(path):
        return pdtest.read_trace(path)

    @staticmethod
    def car_lines(path):
        return [e for e in pdtest.read_trace(path) if e and e[0] == "car"]


def xdo(env, *args):
    """xdotool on the display of env; its output's words."""
    return subprocess.run(["xdotool"] + list(args), env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          timeout=20).stdout.decode().split()


class MatchCase(RaceCase):
    """A soccer or battle match of two clients: alice (slot 1, team 1) in a
    window on Xvfb, bob (slot 2, team 0) headless, writing the null display's
    pictures; the host (slot 0, team 0) is a car the game server keeps on its
    spot. Pictures go to build/race-shots/<name>-null/ and <name>-window/."""

    def start_match(self, name, game, lobby, env):
        """Starts both clients; returns alice's trace, her process, bob's trace
        and at(seconds), which waits until that long after the clock's start."""
        self.null_shots = os.path.join(pdtest.BINARY_DIR, "race-shots", name + "-null")
        self.window_shots = os.path.join(pdtest.BINARY_DIR, "race-shots", name + "-window")
        for d in (self.null_shots, self.window_shots):
            shutil.rmtree(d, ignore_errors=True)
            os.makedirs(d)
        self.env = env
        port = self.start_game(game)
        alice, proc = self.start_client("alice", lobby, port, env_extra=env, headless=False)
        bob, _ = self.start_client("bob", lobby, port, env_extra=dict(os.environ, PDROME_SHOTS=self.null_shots))
        self.assertTrue(wait_for(lambda: len(self.game_in("GameReady")) == 2, 25), "no match")
        start = time.monotonic() + 0.2  # the clock starts 200 ms after the last GameReady
        self.focus_window(env, proc)

        def at(seconds):
            time.sleep(max(0.0, start + seconds - time.monotonic()))
        return alice, proc, bob, at

    def window_shot(self, name):
        pdtest.write_bmp(os.path.join(self.window_shots, name), 1280,
                         pdtest.XServer(self.env["DISPLAY"]).screenshot(1280, 1024))

    def game_out(self, name):
        return [r for r in scripted.read_log(self.game_log) if r.get("dir") == "out" and r.get("name") == name]

    def wait_standings_and_leaves(self, result_shot):
        """The standings, the window's result picture 4 s later, and each
        client's one LeaveRace 8 s after the standings; the standings' fields."""
        self.assertTrue(wait_for(lambda: self.game_out("ArenaStandings"), 25), "no standings")
        time.sleep(4.0)
        self.window_shot(result_shot)
        self.assertTrue(wait_for(lambda: len(self.game_in("LeaveRace")) == 2, 12), self.game_in("LeaveRace"))
        standings = self.game_out("ArenaStandings")
        t0 = standings[0]["t_ms"]
        late = [r["t_ms"] - t0 for r in self.game_in("LeaveRace")]
        # 8 s of match after the standings, told apart from the race's 12 s;
        # wide, because a client that stalled under load catches its steps up
        # at once and so leaves early by the wall clock.
        self.assertTrue(all(6500 <= t <= 10500 for t in late), late)
        return standings[0]["fields"]

    def assert_moments(self, tags):
        """Bob's null display saved each moment of the match once."""
        saved = sorted(os.path.basename(p).split("_", 1)[1][:-4]
                       for p in glob.glob(os.path.join(self.null_shots, "*_*.bmp")))
        self.assertEqual([t for t in saved if not t.startswith("page")], sorted(tags))

    def assert_car_lines_alike(self, alice, bob, least):
        a, b = self.car_lines(alice), self.car_lines(bob)
        self.assertGreaterEqual(min(len(a), len(b)), least, (a, b))
        self.maxDiff = None
        self.assertEqual(a[:len(b)], b[:len(a)], "\n".join(" ".join(x) for x in a + [["--"]] + b))
        return a
