"""The client's start-up road from outside: headless, from a copy of the
staged game directory, against the scripted lobby server."""
import fcntl
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import pdtest

sys.path.insert(0, os.path.join(pdtest.SOURCE_DIR, "tests", "servers"))

import scripted  # noqa: E402
from testclient import ServerProcess  # noqa: E402

PORTAL_TEXT = "This program runs properly only in Lumenport web.\\n Would you like to move to Lumenport web? "


class Client:
    """pdrome.exe started headless in a game directory, with its trace."""

    def __init__(self, game, args, answers=None):
        self.trace = os.path.join(game, "trace-%d.txt" % time.monotonic_ns())
        env = dict(os.environ)
        env["PDROME_HEADLESS"] = "1"
        env["PDROME_TRACE"] = self.trace
        if answers is not None:
            env["PDROME_ANSWERS"] = answers
        else:
            env.pop("PDROME_ANSWERS", None)
        self.proc = subprocess.Popen([os.path.join(game, "pdrome.exe")] + list(args), cwd=game, env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def wait(self, seconds=10):
        return self.proc.wait(seconds)

    def stop(self):
        pdtest.stop(self.proc, 5)
        self.proc.stderr.close()

    def events(self):
        return pdtest.read_trace(self.trace)

    def boxes(self):
        return [e[1:] for e in self.events() if e and e[0] == "box"]


def open_sockets(pid):
    """The sockets a process holds open (the lobby connection, and the
    friend list's messenger only if something connected it)."""
    fd_dir = "/proc/%d/fd" % pid
    count = 0
    for fd in os.listdir(fd_dir):
        try:
            if os.readlink(os.path.join(fd_dir, fd)).startswith("socket:"):
                count += 1
        except OSError:
            pass
    return count


def requests(log, name):
    return [r for r in scripted.read_log(log) if r.get("dir") == "in" and r.get("name") == name]


# The client's single-run guard sees every pdrome.exe of the machine, also
# those of test runs in other build trees; this lock keeps such runs that take
# it apart (CTest's resource lock covers one build tree only).
LOCK_PATH = os.path.join(tempfile.gettempdir(), "pdrome-e2e.lock")


class ClientStartup(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.lock = open(LOCK_PATH, "a")
        fcntl.flock(cls.lock, fcntl.LOCK_EX)

    @classmethod
    def tearDownClass(cls):
        fcntl.flock(cls.lock, fcntl.LOCK_UN)
        cls.lock.close()

    def setUp(self):
        self.game = pdtest.game_copy()
        self.tmp = tempfile.mkdtemp(prefix="pdclient.")
        self.clients = []
        self.servers = []

    def tearDown(self):
        for c in self.clients:
            c.stop()
        for s in self.servers:
            s.stop()
        shutil.rmtree(self.game, ignore_errors=True)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def client(self, args, answers=None):
        c = Client(self.game, args, answers)
        self.clients.append(c)
        return c

    def lobby(self, scenario="login"):
        log = os.path.join(self.tmp, "lobby-%d.log" % len(self.servers))
        s = ServerProcess("lobby_server.py", ["--ini", os.path.join(self.game, "server.ini"), "--scenario", scenario],
                          log=log)
        self.servers.append(s)
        return s, log

    def test_login_request_goes_out_with_the_ticket_and_the_settings(self):
        with open(os.path.join(self.game, "data", "local", "austr", "info", "drome.ini"), "wb") as f:
            f.write(b"WHISPER_FLAG = 1\r\nINVITE_FLAG  = 0\r\n")
        server, log = self.lobby()
        c = self.client(["TK,127.0.0.1,%d" % server.port])
        self.assertTrue(pdtest.wait_for(lambda: requests(log, "LoginRequest")), "no login request reached the server")
        login = requests(log, "LoginRequest")
        self.assertEqual(len(login), 1)
        payload = bytes.fromhex(login[0]["payload"])
        self.assertEqual(payload, b"\x0c\x00" + b"TK" + bytes(2046) + b"\x01\x00\x00")
        self.assertTrue(1 <= login[0]["key"] <= 99)
        self.assertIsNone(c.proc.poll(), "the client ended after logging in")
        self.assertIn(["page", "0"], c.events())
        self.assertEqual(c.boxes(), [])
        # The friend list is in place but its messenger connects nowhere:
        # the lobby connection is the client's only socket.
        self.assertEqual(open_sockets(c.proc.pid), 1)

    def test_a_dead_port_shows_the_lobby_not_found_box_and_the_program_ends(self):
        c = self.client(["TK,127.0.0.1,%d" % pdtest.free_port()])
        self.assertEqual(c.wait(), 0)
        self.assertEqual(c.boxes(), [["cmb3", "", "The lobby server was not found."]])
        self.assertEqual(c.events()[-1], ["exit", "0"])

    def test_a_second_instance_shows_the_already_running_box(self):
        server, log = self.lobby()
        first = self.client(["TK,127.0.0.1,%d" % server.port])
        self.assertTrue(pdtest.wait_for(lambda: requests(log, "LoginRequest")))
        second = self.client(["TK2,127.0.0.1,%d" % server.port])
        self.assertEqual(second.wait(), 0)
        self.assertEqual(second.boxes(),
                         [["ok", "Plinkerdrome", "Plinkerdrome is already running on your computer."]])
        self.assertEqual(len(requests(log, "LoginRequest")), 1)
        self.assertIsNone(first.proc.poll())

    def test_without_server_ini_the_client_says_so_and_ends(self):
        os.remove(os.path.join(self.game, "server.ini"))
        c = self.client(["TK,127.0.0.1,%d" % pdtest.free_port()])
        self.assertEqual(c.wait(), 0)
        boxes = c.boxes()
        self.assertEqual(len(boxes), 1)
        self.assertEqual(boxes[0][:2], ["ok", "Plinkerdrome"])
        self.assertIn("server.ini", boxes[0][2])
        self.assertNotIn("page", [e[0] for e in c.events()])

    def test_an_empty_or_bad_command_line_shows_the_portal_question(self):
        for args in ([], ["TK,127.0.0.1"], ["TK,127.0.0.1,0"], ["TK,127.0.0.1,70000"]):
            c = self.client(args, answers="no")
            self.assertEqual(c.wait(), 0, args)
            self.assertEqual(c.boxes(), [["yesno", "Plinkerdrome", PORTAL_TEXT]], args)
            # The program ends without a window.
            self.assertNotIn("page", [e[0] for e in c.events()], args)


if __name__ == "__main__":
    unittest.main()
