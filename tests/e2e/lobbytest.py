"""Shared by the lobby tests: the client against the scripted lobby server
whose scenario plays the player (lobby_play.py), optionally with the
scripted game server; the trace's "line" events are the lines of the chat
panes, and its "screen" events the calls the lobby messages make on the
screens still to come."""
import os
import subprocess

import logintest
import pdtest
from logintest import TICKET, wait_for  # noqa: F401
from testclient import ServerProcess

HERE = os.path.dirname(os.path.abspath(__file__))


class LobbyCase(logintest.LoginCase):
    def start_play(self, args, steps, game=None):
        """Starts the game server (with that scenario), the lobby server
        playing the steps, and the client."""
        extra = []
        self.game_log = os.path.join(self.tmp, "game.log")
        if game:
            gs = ServerProcess("game_server.py", ["--ini", os.path.join(self.game, "server.ini"), "--scenario", game],
                               log=self.game_log)
            self.servers.append(gs)
            extra = ["--game-port", str(gs.port)]
        module = os.path.join(self.tmp, "play_scenario.py")
        with open(module, "w", encoding="utf-8") as f:
            f.write("import sys\nsys.path.insert(0, %r)\nimport lobby_play\n\n"
                    "def scenario(registry):\n    return lobby_play.play(registry, %r, %s)\n"
                    % (HERE, args, repr(steps)))
        self.log = os.path.join(self.tmp, "lobby.log")
        self.trace = os.path.join(self.tmp, "trace.txt")
        server = ServerProcess("lobby_server.py", ["--ini", os.path.join(self.game, "server.ini"),
                                                   "--scenario", module] + extra, log=self.log)
        self.servers.append(server)
        env = dict(os.environ)
        env["PDROME_HEADLESS"] = "1"
        env["PDROME_TRACE"] = self.trace
        env.pop("PDROME_ANSWERS", None)
        arg = b"%s,127.0.0.1,%d" % (TICKET, server.port)
        self.proc = subprocess.Popen([os.path.join(self.game, "pdrome.exe"), arg.decode()], cwd=self.game, env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(self.proc)

    def fields_of(self, name):
        """The decoded fields of every request of that name, in order."""
        import scripted
        return [r["fields"] for r in scripted.read_log(self.log) if r.get("dir") == "in" and r.get("name") == name]

    def game_requests(self):
        """What the client sent the game server (not the lobby server's watch)."""
        import scripted
        return [r for r in scripted.read_log(self.game_log)
                if r.get("dir") == "in" and "name" in r and r["name"] != "LobbyWatch"]

    def screen(self, op=None):
        """The "screen" events of the trace (op, page, fields...)."""
        return [e[1:] for e in self.events() if e and e[0] == "screen" and (op is None or e[1] == op)]

    def lines(self):
        """The chat and system lines the screens' chat panes showed."""
        return [e[1] for e in self.events() if e and e[0] == "line"]

    def boxes(self):
        return [e[1:] for e in self.events() if e and e[0] == "box"]

    def wait_until(self, predicate, what, seconds=30):
        self.assertTrue(wait_for(predicate, seconds), "%s; trace %r" % (what, self.events()[-30:]))

    def pages(self):
        return [int(e[1]) for e in self.events() if e and e[0] == "page"]

