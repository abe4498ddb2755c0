"""The client's start-up road from outside: headless, from a copy of the
staged game directory, against the scripted lobby server."""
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
    """pdrome.exe started in a game directory: headless with a trace by
    default, or with no trace, or with neither a display nor headless."""

    def __init__(self, game, args, answers=None, trace=True, headless=True):
        self.trace = os.path.join(game, "trace-%d.txt" % time.monotonic_ns())
        env = dict(os.environ)
        for name in ("PDROME_HEADLESS", "PDROME_TRACE", "PDROME_ANSWERS", "DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        if headless:
            env["PDROME_HEADLESS"] = "1"
        if trace:
            env["PDROME_TRACE"] = self.trace
        if answers is not None:
            env["PDROME_ANSWERS"] = answers
        self.stderr = ""
        self.proc = subprocess.Popen([os.path.join(game, "pdrome.exe")] + list(args), cwd=game, env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def wait(self, seconds=10):
        """Waits for the end; returns the exit code and keeps standard error."""
        _, err = self.proc.communicate(timeout=pdtest.patience(seconds))
        self.stderr = err.decode("utf-8", "replace")
        return self.proc.returncode

    def stop(self):
        pdtest.stop(self.proc, 5)
        if not self.proc.stderr.closed:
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


class ClientStartup(unittest.TestCase):
    def setUp(self):
        self.game = pdtest.game_copy()
        self.tmp = pdtest.temp_dir("pdclient.")
        self.clients = []
        self.servers = []

    def tearDown(self):
        for c in self.clients:
            c.stop()
        for s in self.servers:
            s.stop()
        shutil.rmtree(self.game, ignore_errors=True)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def client(self, args, answers=None, **kw):
        c = Client(self.game, args, answers, **kw)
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
        text = pdtest.text(self.game, "PANEL_FOUND_NOT_LOBBY_SERVER")
        self.assertEqual(c.wait(), 1)
        self.assertEqual(c.boxes(), [["cmb3", "", text]])
        self.assertEqual(c.events()[-1], ["exit", "1"])
        self.assertEqual(c.stderr, "Plinkerdrome: %s\n" % text)

    def test_a_second_instance_shows_the_already_running_box(self):
        server, log = self.lobby()
        first = self.client(["TK,127.0.0.1,%d" % server.port])
        self.assertTrue(pdtest.wait_for(lambda: requests(log, "LoginRequest")))
        second = self.client(["TK2,127.0.0.1,%d" % server.port])
        self.assertEqual(second.wait(), 1)
        self.assertEqual(second.boxes(),
                         [["ok", "Plinkerdrome", "Plinkerdrome is already running on your computer."]])
        self.assertEqual(second.stderr, "Plinkerdrome: Plinkerdrome is already running on your computer.\n")
        self.assertEqual(len(requests(log, "LoginRequest")), 1)
        self.assertIsNone(first.proc.poll())

    def test_a_missing_or_bad_server_ini_ends_with_a_message_on_standard_error(self):
        ini = os.path.join(self.game, "server.ini")
        with open(ini, "rb") as f:
            good = f.read()
        bad_keys = b"".join(l for l in good.splitlines(True) if not l.startswith(b"PACKET_KEYS")) + \
            b"PACKET_KEYS = 1 2 zz\n"
        # (contents or None for a missing file, headless, traced)
        for contents, headless, traced in ((None, True, True), (None, True, False), (None, False, False),
                                           (bad_keys, True, False)):
            case = (contents is not None, headless, traced)
            if contents is None:
                if os.path.exists(ini):
                    os.remove(ini)
            else:
                with open(ini, "wb") as f:
                    f.write(contents)
            c = self.client(["TK,127.0.0.1,%d" % pdtest.free_port()], trace=traced, headless=headless)
            self.assertEqual(c.wait(), 1, case)
            lines = c.stderr.splitlines()
            self.assertEqual(len(lines), 1, (case, c.stderr))
            self.assertTrue(lines[0].startswith("Plinkerdrome: ") and "server.ini" in lines[0], (case, lines))
            if traced:
                boxes = c.boxes()
                self.assertEqual(len(boxes), 1)
                self.assertEqual(boxes[0], ["ok", "Plinkerdrome", lines[0][len("Plinkerdrome: "):]])
                self.assertNotIn("page", [e[0] for e in c.events()])
                self.assertEqual(c.events()[-1], ["exit", "1"])
            else:
                self.assertFalse(os.path.exists(c.trace))

    def test_an_empty_or_bad_command_line_shows_the_portal_question(self):
        for args in ([], ["TK,127.0.0.1"], ["TK,127.0.0.1,0"], ["TK,127.0.0.1,70000"]):
            c = self.client(args, answers="no")
            self.assertEqual(c.wait(), 1, args)
            self.assertEqual(c.boxes(), [["yesno", "Plinkerdrome", PORTAL_TEXT]], args)
            self.assertIn("TICKET,host,port", c.stderr, args)
            # The program ends without a window.
            self.assertNotIn("page", [e[0] for e in c.events()], args)


if __name__ == "__main__":
    # The second-instance case must see only this test's clients.
    pdtest.isolate()
    unittest.main()
