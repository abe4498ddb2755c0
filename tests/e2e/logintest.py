"""Shared by the login tests: pdrome.exe started headless from a copy of the
staged game directory against the scripted lobby server, with its trace and
the server's log."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import pdtest

sys.path.insert(0, os.path.join(pdtest.SOURCE_DIR, "tests", "servers"))

import scripted  # noqa: E402
from testclient import ServerProcess  # noqa: E402

TICKET = b"LOGIN-TICKET-42"
# The login request: version 12, the ticket in 2048 bytes, the two refusal
# flags of drome.ini (none in the staged tree), the force flag.
LOGIN = b"\x0c\x00" + TICKET + bytes(2048 - len(TICKET)) + b"\x00\x00"


wait_for = pdtest.wait_for


class LoginCase(unittest.TestCase):
    def setUp(self):
        self.game = pdtest.game_copy()
        self.tmp = pdtest.temp_dir("pdlogin.")
        self.procs = []
        self.servers = []

    def tearDown(self):
        for p in self.procs:
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(pdtest.patience(5))
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        for s in self.servers:
            s.stop()
        if os.environ.get("PD_KEEP_GAME") != "1":  # kept for a post-mortem
            shutil.rmtree(self.game, ignore_errors=True)
            shutil.rmtree(self.tmp, ignore_errors=True)

    def text(self, key):
        """The text of a key in the game directory's text table, as traced."""
        return pdtest.text(self.game, key)

    def start(self, scenario, answers=None, display_env=None):
        """Starts the server with the scenario and the client against it:
        headless, or on the display of display_env (pdtest.xvfb)."""
        self.log = os.path.join(self.tmp, "lobby.log")
        self.trace = os.path.join(self.tmp, "trace.txt")
        server = ServerProcess("lobby_server.py", ["--ini", os.path.join(self.game, "server.ini"),
                                                   "--scenario", scenario], log=self.log)
        self.servers.append(server)
        env = dict(display_env or os.environ)
        if display_env is None:
            env["PDROME_HEADLESS"] = "1"
        env["PDROME_TRACE"] = self.trace
        env.pop("PDROME_ANSWERS", None)
        if answers is not None:
            env["PDROME_ANSWERS"] = answers
        arg = b"%s,127.0.0.1,%d" % (TICKET, server.port)
        self.proc = subprocess.Popen([os.path.join(self.game, "pdrome.exe"), arg.decode()], cwd=self.game, env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(self.proc)

    def events(self):
        return pdtest.read_trace(self.trace)

    def requests(self):
        """(name, payload bytes) of every request the server received, in order."""
        return [(r["name"], bytes.fromhex(r["payload"])) for r in scripted.read_log(self.log)
                if r.get("dir") == "in" and "name" in r]

    def wait_for_page(self, page, seconds=30):
        self.assertTrue(wait_for(lambda: ["page", str(page)] in self.events(), seconds),
                        "page %d never shown; trace %r" % (page, self.events()))

    def wait_for_request(self, name, count=1, seconds=30):
        self.assertTrue(wait_for(lambda: [n for n, _ in self.requests()].count(name) >= count, seconds),
                        "%s never came; got %r" % (name, [n for n, _ in self.requests()]))

    def wait_exit(self, seconds=30):
        return self.proc.wait(pdtest.patience(seconds))
