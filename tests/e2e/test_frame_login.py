"""The main frame on the real SDL backend under its own Xvfb: the client logs
in to the scripted lobby server and reaches the channel-list page, with the
trace showing each switch; a wrong lobby port shows the closing message box.
Pictures of the login page, the channel-list page and the message box are
saved in the build tree (build/e2e-frame/)."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdtest  # noqa: E402

sys.path.insert(0, os.path.join(pdtest.SOURCE_DIR, "tests", "servers"))
from testclient import ServerProcess  # noqa: E402

OUT = os.path.join(pdtest.BINARY_DIR, "e2e-frame")


def bmp_size(path):
    with open(path, "rb") as f:
        head = f.read(54)
    assert head[:2] == b"BM", path
    return struct.unpack_from("<ii", head, 18)


def run_client(env, game, port, shots, trace):
    env = dict(env)
    env["PDROME_TRACE"] = trace
    env["PDROME_SHOTS"] = shots
    env.pop("PDROME_ANSWERS", None)
    return subprocess.Popen([os.path.join(game, "pdrome.exe"), "E2E-TICKET,127.0.0.1,%d" % port], cwd=game,
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def written(shots, pattern):
    """Whether a picture whose name holds pattern is there whole: the client
    is stopped once it is, and a file still being written would be cut."""
    return os.path.isdir(shots) and any(pattern in f and pdtest.bmp_written(os.path.join(shots, f))
                                        for f in os.listdir(shots))


def keep(shots, pattern, name):
    found = sorted(f for f in os.listdir(shots) if pattern in f)
    assert found, "no picture %r in %r" % (pattern, os.listdir(shots))
    shutil.copy(os.path.join(shots, found[0]), os.path.join(OUT, name))
    assert bmp_size(os.path.join(OUT, name)) == (640, 480), name


def main():
    if not shutil.which("Xvfb"):
        return pdtest.skip("no Xvfb (scripts/setup installs it)")
    shutil.rmtree(OUT, ignore_errors=True)
    os.makedirs(OUT)
    game = pdtest.game_copy()
    tmp = pdtest.temp_dir("pdframe.")
    try:
        with pdtest.xvfb() as env:
            # The login road to the channel-list page.
            shots = os.path.join(tmp, "road")
            trace = os.path.join(tmp, "road.txt")
            with ServerProcess("lobby_server.py", ["--ini", os.path.join(game, "server.ini"),
                                                   "--scenario", "login"]) as server:
                proc = run_client(env, game, server.port, shots, trace)
                try:
                    ok = pdtest.wait_for(lambda: ["page", "2"] in pdtest.read_trace(trace), 20)
                    events = [e for e in pdtest.read_trace(trace) if e[0] in ("page", "box", "popup")]
                    assert ok, "the channel-list page never came: %r" % events
                    assert events == [["page", "0"], ["page", "2"]], events
                    assert pdtest.wait_for(lambda: written(shots, "page2"), 5)
                    assert proc.poll() is None, "the client ended on the channel list"
                finally:
                    pdtest.stop(proc)
            keep(shots, "page0", "login.bmp")
            keep(shots, "page2", "channel_list.bmp")

            # No lobby server: the message box that closes the client.
            shots = os.path.join(tmp, "nolobby")
            trace = os.path.join(tmp, "nolobby.txt")
            proc = run_client(env, game, pdtest.free_port(), shots, trace)
            try:
                ok = pdtest.wait_for(lambda: any(e[0] == "box" for e in pdtest.read_trace(trace)), 20)
                boxes = [e for e in pdtest.read_trace(trace) if e[0] == "box"]
                assert ok and boxes[0][1] == "cmb3", (boxes, pdtest.read_trace(trace), proc.poll())
                assert pdtest.wait_for(lambda: written(shots, "msgbox"), 5)
                # The box waits for the player: the client is still there.
                time.sleep(0.5)
                assert proc.poll() is None, "the client ended without an answer"
            finally:
                pdtest.stop(proc)
            keep(shots, "msgbox", "message_box.bmp")
    finally:
        shutil.rmtree(game, ignore_errors=True)
        shutil.rmtree(tmp, ignore_errors=True)
    print("pictures saved in", OUT)
    return 0


if __name__ == "__main__":
    sys.exit(main())
