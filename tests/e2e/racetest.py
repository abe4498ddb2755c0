"""Shared by the race tests: the scripted game server with a race, one
scripted lobby server per client (race-demo: the server plays the way into
room 0 and starts the race), and the clients, headless or in a window on
Xvfb. The trace's `car` lines and the servers' logs are what the tests read."""
import os
import subprocess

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
        import shutil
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

    def game_in(self, name=None):
        return [r for r in scripted.read_log(self.game_log)
                if r.get("dir") == "in" and "name" in r and (name is None or r["name"] == name)]

    @staticmethod
    def trace(path):
        return pdtest.read_trace(path)

    @staticmethod
    def car_lines(path):
        return [e for e in pdtest.read_trace(path) if e and e[0] == "car"]
