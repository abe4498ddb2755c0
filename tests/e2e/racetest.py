"""Shared by the race tests: the scripted game server with a race, one
scripted lobby server per client (race-demo: the server plays the way into
room 0 and starts the race), and the clients, headless or in a window on
Xvfb. The trace's `car` lines and the servers' logs are what the tests read.

Every wait is for an event (a log or trace line, a picture), with a deadline
only against a hang: the lobby ends the race when the test says so
(end_race, once the race's end has come on the game server), the controls
are on once a client wrote its first `car` line (frame 250), and a window's
picture of a moment is taken once the headless client pictured it."""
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


# The deadline of a wait for what a client does in the race: only a hang
# reaches it, however loaded the machine.
RACE_WAIT = 90

# The text keys of the chat lines of a battle hit that costs energy.
HIT_LINES = ("SYSTEM_BOMB_EXPLODE", "SYSTEM_MSL_EXPLODE", "SYSTEM_HOMING_MSL_EXPLODE", "SYSTEM_DUNG_EXPLODE")


class RaceCase(logintest.LoginCase):
    def setUp(self):
        super().setUp()
        self.copies = []
        self.traces = {}  # client name -> its trace
        self.race_over = os.path.join(self.tmp, "race-over")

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
        args = ",".join("%s=%s" % kv for kv in sorted(dict(lobby_args, nick=name,
                                                             race_end_file=self.race_over).items()))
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
            # The first client's single-run guard sees the processes of the
            # namespaces below its own: the second starts once the first has
            # passed it (its first trace event after the guard), or a loaded
            # machine lets the first find the second and end.
            for earlier in self.traces.values():
                if not wait_for(lambda: self.trace(earlier), RACE_WAIT):
                    self.fail_kept("a client wrote nothing to its trace")
            game = pdtest.game_copy()
            self.copies.append(game)
            command = ["unshare", "-rpf", "--mount-proc", "--kill-child", os.path.join(game, "pdrome.exe")]
        arg = b"%s,127.0.0.1,%d" % (TICKET, server.port)
        # Standard error is kept: a sanitizer tree reports there.
        self.stderr_paths = getattr(self, "stderr_paths", {})
        self.stderr_paths[name] = os.path.join(self.tmp, "stderr-%s.txt" % name)
        with open(self.stderr_paths[name], "wb") as err:
            proc = subprocess.Popen(command + [arg.decode()], cwd=game, env=env, stdout=subprocess.DEVNULL,
                                    stderr=err)
        self.procs.append(proc)
        self.traces[name] = trace
        self.lobby_logs = getattr(self, "lobby_logs", {})
        self.lobby_logs[name] = log
        return trace, proc

    def sanitizer_reports(self, name):
        """The sanitizer reports in a client's standard error (none outside a sanitizer tree)."""
        return pdtest.sanitizer_reports(self.stderr_paths[name])

    def focus_window(self, env, proc):
        """Waits for the client's window on the display of env and gives it
        the focus; returns its id."""
        window = pdtest.find_windows(env, "--pid", str(proc.pid), alive=lambda: proc.poll() is None)
        self.assertTrue(window, "no window")
        xdo(env, "windowfocus", "--sync", window[0])
        return window[0]

    def game_in(self, name=None):
        """What the clients sent the game server (not the lobby servers' watches)."""
        return [r for r in scripted.read_log(self.game_log)
                if r.get("dir") == "in" and r.get("name", "LobbyWatch") != "LobbyWatch" and
                (name is None or r["name"] == name)]

    @staticmethod
    def trace(path):
        return pdtest.read_trace(path)

    @staticmethod
    def car_lines(path):
        return [e for e in pdtest.read_trace(path) if e and e[0] == "car"]

    @staticmethod
    def sounds(path):
        return pdtest.sounds(pdtest.read_trace(path))

    def assert_car_lines_alike(self, alice, bob, least):
        """The two clients' `car` lines, as far as both have them, are the
        same (at least `least` of them); where they are not, the race's
        traces and logs are kept in build/race-failed/<test>/."""
        a, b = self.car_lines(alice), self.car_lines(bob)
        self.assertGreaterEqual(min(len(a), len(b)), least, (a, b))
        self.maxDiff = None
        if a[:len(b)] != b[:len(a)]:
            self.fail_kept("the car lines differ\n%s" % "\n".join(" ".join(x) for x in a + [["--"]] + b))
        return a

    def fail_kept(self, what):
        """Fails with what, the race's story as far as the servers' logs and
        the clients' traces and standard errors tell it, and the race's
        files kept in build/race-failed/<test>/ for a post-mortem."""
        kept = os.path.join(pdtest.BINARY_DIR, "race-failed", self.id().rsplit(".", 1)[-1])
        shutil.rmtree(kept, ignore_errors=True)
        shutil.copytree(self.tmp, kept, ignore_dangling_symlinks=True)
        story = ["the game server: " + ", ".join(
            "%s %s" % (r["conn"], " ".join(str(v) for k, v in sorted(r.items()) if k != "conn"))
            for r in scripted.read_log(self.game_log) if "event" in r)]
        for name, trace in sorted(self.traces.items()):
            events = [e for e in self.trace(trace) if e and e[0] not in ("car", "sound")]
            cars = self.car_lines(trace)
            with open(self.stderr_paths[name], "rb") as f:
                err = f.read().decode("utf-8", "replace").splitlines()
            story.append("%s: trace %s; last car line %s; stderr %s" % (
                name, events[-12:], " ".join(cars[-1]) if cars else "none", err[-10:]))
        self.fail("%s\n%s\n(the race's traces and logs: %s)" % (what, "\n".join(story), kept))

    def end_race(self):
        """Every client's lobby sends RaceEnded now."""
        open(self.race_over, "w").close()

    def wait_controls(self, trace):
        """Until the client has reached frame 250 (its first `car` line):
        its race controls are on."""
        if not wait_for(lambda: self.car_lines(trace), RACE_WAIT):
            self.fail_kept("no car line came")

    def wait_game_in(self, name, count=1, where=lambda r: True):
        """Until the game server has received count messages of that name
        (that fit where); returns them."""
        found = lambda: [r for r in self.game_in(name) if where(r)]  # noqa: E731
        if not wait_for(lambda: len(found()) >= count, RACE_WAIT):
            self.fail_kept("%d of the %d %s the game server waited for came; the last it had: %s" % (
                len(found()), count, name, self.game_in()[-8:]))
        return found()

    def press(self, env, key, until, what):
        """Presses and releases a key (held over a few steps) until the event
        comes, once more after each wait that saw nothing of it."""
        deadline = time.monotonic() + pdtest.patience(RACE_WAIT)
        while time.monotonic() < deadline:
            xdo(env, "keydown", key)
            time.sleep(0.2)
            xdo(env, "keyup", key)
            if wait_for(until, 3):
                return
        self.fail(what)


def xdo(env, *args):
    """xdotool on the display of env; its output's words."""
    return subprocess.run(["xdotool"] + list(args), env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          timeout=pdtest.patience(20)).stdout.decode().split()


class MatchCase(RaceCase):
    """A soccer or battle match of two clients: alice (slot 1, team 1) in a
    window on Xvfb, bob (slot 2, team 0) headless, writing the null display's
    pictures; the host (slot 0, team 0) is a car the game server keeps on its
    spot. Pictures go to build/race-shots/<name>-null/ and <name>-window/."""

    def start_match(self, name, game, lobby, env):
        """Starts both clients; returns alice's trace, her process and bob's
        trace once both are ready and alice's window has the focus."""
        self.null_shots = os.path.join(pdtest.BINARY_DIR, "race-shots", name + "-null")
        self.window_shots = os.path.join(pdtest.BINARY_DIR, "race-shots", name + "-window")
        for d in (self.null_shots, self.window_shots):
            shutil.rmtree(d, ignore_errors=True)
            os.makedirs(d)
        self.env = env
        port = self.start_game(game)
        alice, proc = self.start_client("alice", lobby, port, env_extra=env, headless=False)
        bob, _ = self.start_client("bob", lobby, port, env_extra=dict(os.environ, PDROME_SHOTS=self.null_shots))
        self.wait_game_in("GameReady", 2)
        self.window = self.focus_window(env, proc)
        return alice, proc, bob

    def frame_pixel(self, x, y):
        """What alice's window shows at the point (x, y) of its 640 x 480
        frame: (r, g, b)."""
        fields = dict(w.split("=", 1) for w in xdo(self.env, "getwindowgeometry", "--shell", self.window))
        k = int(fields["WIDTH"]) / 640.0
        px, py = int(fields["X"]) + int(x * k), int(fields["Y"]) + int(y * k)
        if not getattr(self, "x_server", None):
            self.x_server = pdtest.XServer(self.env["DISPLAY"])
        row = self.x_server.screenshot(px + 1, py + 1)[py]
        return tuple(row[3 * px:3 * px + 3])

    def window_shot(self, name, moment=None):
        """Alice's window as the screen shows it; with a moment, once bob's
        null display has pictured it (the two clients step alike)."""
        if moment:
            self.assertTrue(wait_for(lambda: glob.glob(os.path.join(self.null_shots, "*_%s.bmp" % moment)), RACE_WAIT),
                            os.listdir(self.null_shots))
        if not getattr(self, "x_server", None):
            self.x_server = pdtest.XServer(self.env["DISPLAY"])
        pdtest.write_bmp(os.path.join(self.window_shots, name), 1280, self.x_server.screenshot(1280, 1024))

    def game_out(self, name):
        return [r for r in scripted.read_log(self.game_log) if r.get("dir") == "out" and r.get("name") == name]

    def wait_standings_and_leaves(self, result_shot):
        """The standings, the window's result picture, and each client's one
        LeaveRace after them (when: the display tests); the standings'
        fields."""
        self.assertTrue(wait_for(lambda: self.game_out("ArenaStandings"), RACE_WAIT), "no standings")
        self.window_shot(result_shot, "results")
        leaves = self.wait_game_in("LeaveRace", 2)
        t0 = self.game_out("ArenaStandings")[0]["t_ms"]
        self.assertEqual(sorted(r["conn"] for r in leaves), sorted(r["conn"] for r in self.game_in("GameReady")))
        self.assertTrue(all(r["t_ms"] >= t0 for r in leaves), leaves)
        return self.game_out("ArenaStandings")[0]["fields"]

    def shown_scores(self, trace, teams, mode):
        """The two team scores a client's display showed at the match's end,
        from the chat lines it posted (teams: each car's nickname -> its
        team). Soccer: each goal line counts for the scorer's team, each
        own-goal line for the other. Battle: 3 for each car of a team, less
        one for each hit line of one of its cars still in the match (before
        its game-over line)."""
        said = {k: pdtest.text(self.game, k) for k in ("SYSTEM_GOAL_IN", "SYSTEM_SUICIDE_GOAL_IN",
                                                       "SYSTEM_BATTLE_GAMEOVER") + HIT_LINES}
        scores = [0, 0] if mode == 1 else [3 * list(teams.values()).count(t) for t in (0, 1)]
        out = set()
        for line in (e[1] for e in self.trace(trace) if e and e[0] == "line"):
            for name, team in teams.items():
                key = next((k for k, text in said.items() if line == text.replace("%s", name)), None)
                if mode == 1 and key in ("SYSTEM_GOAL_IN", "SYSTEM_SUICIDE_GOAL_IN"):
                    scores[team if key == "SYSTEM_GOAL_IN" else 1 - team] += 1
                elif mode == 2 and key in HIT_LINES and name not in out:
                    scores[team] -= 1
                elif mode == 2 and key == "SYSTEM_BATTLE_GAMEOVER":
                    out.add(name)
        return scores

    def assert_standings_as_shown(self, standings, traces, teams, mode):
        """Every client's display showed the scores the standings carry, and
        their winner (2 a draw)."""
        shown = [self.shown_scores(t, teams, mode) for t in traces]
        s0, s1 = shown[0]
        self.assertEqual(shown, [shown[0]] * len(traces))
        self.assertEqual((standings["score0"], standings["score1"], standings["team"]["winner"]),
                         (s0, s1, 0 if s0 > s1 else 1 if s1 > s0 else 2))
        return shown[0]

    def assert_moments(self, tags):
        """Bob's null display saved each moment of the match once."""
        saved = sorted(os.path.basename(p).split("_", 1)[1][:-4]
                       for p in glob.glob(os.path.join(self.null_shots, "*_*.bmp")))
        self.assertEqual([t for t in saved if not t.startswith("page")], sorted(tags))

