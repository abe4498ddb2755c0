"""Helpers of the launcher's end-to-end tests.

Each test runs in namespaces of its own (user, network, pid, mount), so the
fixed locator and patch ports and the launcher's process-name guard never
meet another test running in parallel. The launcher runs headless from a
private copy of the staged game directory, against tests/servers/
patch_server.py serving a directory, with a stand-in pdrome.exe."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import pdtest

sys.path.insert(0, os.path.join(pdtest.SOURCE_DIR, "tests", "servers"))
from scripted import read_log  # noqa: E402

SERVERS = os.path.join(pdtest.SOURCE_DIR, "tests", "servers")
STANDIN = os.path.join(SERVERS, "standin_client.py")
HOST = "127.0.0.1"


def reap():
    """This test is the first process of its pid namespace: orphans (the
    launcher's copy, the stand-in client) end up as its children, and it
    reaps them as init would, so no ended program lingers under its name."""
    try:
        while os.waitpid(-1, os.WNOHANG)[0] > 0:
            pass
    except ChildProcessError:
        pass


def _reaper():
    while True:
        reap()
        time.sleep(0.02)


def enter_namespaces():
    """Re-runs the calling test inside its own namespaces; returns in the child."""
    if not pdtest.isolate():
        sys.exit(pdtest.skip("launcher e2e: user and network namespaces are not available here"))
    if os.getpid() == 1:
        threading.Thread(target=_reaper, daemon=True).start()


def make_game():
    """A private game directory: the staged launcher and server.ini, no client."""
    d = pdtest.game_copy()
    for name in ("pdrome.exe",):
        p = os.path.join(d, name)
        if os.path.exists(p):
            os.remove(p)
    set_patch_host(d, HOST)
    return d


def set_patch_host(game, host):
    path = os.path.join(game, "server.ini")
    with open(path) as f:
        lines = [l for l in f if not l.startswith("PATCH_HOST")]
    lines.append("PATCH_HOST = %s\n" % host)
    with open(path, "w") as f:
        f.writelines(lines)


def make_root():
    """A server directory holding the stand-in client as pdrome.exe."""
    root = pdtest.temp_dir("pdpatch.")
    shutil.copy(STANDIN, os.path.join(root, "pdrome.exe"))
    os.chmod(os.path.join(root, "pdrome.exe"), 0o755)
    return root


def set_stamp(path, stamp):
    t = time.mktime(time.strptime(stamp, "%Y%m%d%H%M%S"))
    os.utime(path, (t, t))


class PatchServer:
    def __init__(self, root, script=None, locator=True, patch_port=10028):
        self.dir = pdtest.temp_dir("pdsrv.")
        self.log = os.path.join(self.dir, "packets.log")
        ready = os.path.join(self.dir, "ready")
        args = [sys.executable, os.path.join(SERVERS, "patch_server.py"), "--root", root, "--host", HOST,
                "--log", self.log, "--ready", ready, "--patch-port", str(patch_port)]
        if script is not None:
            sp = os.path.join(self.dir, "script.json")
            with open(sp, "w") as f:
                json.dump(script, f)
            args += ["--script", sp]
        if not locator:
            args.append("--no-locator")
        self.proc = subprocess.Popen(args)
        deadline = time.monotonic() + pdtest.patience(30)
        while not os.path.exists(ready):
            if time.monotonic() > deadline or self.proc.poll() is not None:
                raise RuntimeError("patch server did not start")
            time.sleep(0.02)
        with open(ready) as f:
            self.locator_port, self.patch_port = (int(x) for x in f.read().split())

    def packets(self, port=None):
        """(port, bytes) of every packet received, in order."""
        return [bytes.fromhex(r["hex"]) for r in read_log(self.log)
                if r["port"] not in ("drip", "hold") and (port is None or r["port"] == port)]

    def drips(self):
        """(bytes sent, bytes to send) of every drip that has ended."""
        return [(r["sent"], r["total"]) for r in read_log(self.log) if r["port"] == "drip"]

    def holds(self):
        """How each hold ended, in order (the launcher asks for one file at a
        time): True released, False its bound passed, None still held."""
        out = []
        for r in read_log(self.log):
            if r["port"] == "hold" and "released" in r:
                out[-1] = r["released"]
            elif r["port"] == "hold":
                out.append(None)
        return out

    def stop(self):
        pdtest.stop(self.proc)

    def __enter__(self):
        return self

    def __exit__(self, *a):
        self.stop()


def launcher_processes(game):
    """Pids of the running programs of a game directory (launcher, copy)."""
    reap()
    pids = []
    for p in os.listdir("/proc"):
        if not p.isdigit():
            continue
        # A launcher that is ending has lost its exe link but still counts
        # for the next launcher's guard (its name stays until it is reaped).
        try:
            with open("/proc/%s/comm" % p) as f:
                comm = f.read().strip()
        except OSError:
            comm = ""
        try:
            exe = os.readlink("/proc/%s/exe" % p)
        except OSError:
            exe = ""
        if exe.startswith(os.path.realpath(game) + "/") or comm in ("launcher.exe", "kidupdate.exe"):
            pids.append(int(p))
    return pids


def clients_ended():
    """No stand-in client runs (under its own name or the one it started
    with): every client start has been recorded."""
    reap()
    for p in os.listdir("/proc"):
        if not p.isdigit():
            continue
        try:
            with open("/proc/%s/comm" % p) as f:
                if f.read().strip() in ("pdrome.exe", "standin-client"):
                    return False
        except OSError:
            pass
    return True


def run_launcher(game, args=(), env=None, timeout=40, program="launcher.exe", others=True):
    """Runs the launcher and waits for it to end and (others) every other
    launcher process of the game directory; returns the trace as field
    lists."""
    trace = os.path.join(game, "trace.txt")
    if os.path.exists(trace):
        os.remove(trace)
    e = dict(os.environ)
    e.update({"PDROME_HEADLESS": "1", "PDROME_TRACE": trace})
    e.update(env or {})
    deadline = time.monotonic() + pdtest.patience(timeout)
    proc = subprocess.Popen([os.path.join(game, program)] + list(args), cwd=tempfile.gettempdir(), env=e)
    proc.wait(timeout=pdtest.patience(timeout))
    while others and launcher_processes(game):
        if time.monotonic() > deadline:
            raise RuntimeError("launcher still running after %d s" % pdtest.patience(timeout))
        time.sleep(0.05)
    return pdtest.read_trace(trace)


def client_runs(game):
    return read_log(os.path.join(game, "client_runs.log"))


def boxes(trace):
    return [r for r in trace if r and r[0] == "box"]


def header(length, command):
    import struct
    return struct.pack("<HHHH", length, 0, 0, command)


def check(cond, what):
    if not cond:
        print("FAIL:", what)
        sys.exit(1)


def wait_runs(game, n, timeout=30):
    """The client runs once at least n are recorded (or the time is up)."""
    deadline = time.monotonic() + pdtest.patience(timeout)
    while len(client_runs(game)) < n and time.monotonic() < deadline:
        time.sleep(0.05)
    return client_runs(game)
