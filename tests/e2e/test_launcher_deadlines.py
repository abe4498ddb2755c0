"""A patch server that is slow but never silent cannot hold the launcher: a
file list dripped one byte every 2 s fails with its box within the
exchange's deadline, and a failed run leaves no piece of the list or of an
archive in the game directory. On a real display, Escape pressed while the
list comes in fails it at once."""
import os
import shutil
import subprocess
import time

import launchertest as lt
import pdtest

lt.enter_namespaces()

STAMP = "20240102030405"
LIST_FAIL = "Can not download list of update file"
# The reply's 8-byte header may take the 9.9 s wait plus a millisecond a
# byte; the window closes 2 s after the box and the first launcher sleeps
# 0.5 s and more before it starts its copy.
DEADLINE = 9.9 + 0.1
SLACK = 4.0


def listing(game):
    out = set()
    for dirpath, _, files in os.walk(game):
        for f in files:
            out.add(os.path.relpath(os.path.join(dirpath, f), game))
    return out


# Files a failed run may add: its trace, the launcher's working copy, and
# the resume record the failure path writes.
ALLOWED = {"trace.txt", os.path.join("temp", "kidupdate.exe"), "restfile"}


def headless_cases(root):
    cases = [
        ("dripped list", {"drip": {"filelist": 2.0}}, LIST_FAIL, DEADLINE + 2.5 + SLACK),
        ("archive cut", {"list": [[".\\x.txt", STAMP, 4, 0, ".\\pack.zip"]], "block": 64,
                         "close_in": {".\\pack.zip": 1}}, "Disconnected in downloading", 2.5 + SLACK),
    ]
    for name, script, text, limit in cases:
        game = lt.make_game()
        before = listing(game)
        with lt.PatchServer(root, script):
            start = time.time()
            trace = lt.run_launcher(game, timeout=60)
            took = time.time() - start
        b = lt.boxes(trace)
        lt.check(len(b) == 1 and b[0][2] == "Launcher" and text in b[0][3], "%s: box %r" % (name, b))
        lt.check(took < limit, "%s: ended after %.1f s (bound %.1f s)" % (name, took, limit))
        lt.check(not lt.client_runs(game), "%s: nothing started" % name)
        left = listing(game) - before - ALLOWED
        lt.check(not left, "%s: files left behind: %r" % (name, sorted(left)))
        print("ok: %s (%.1f s)" % (name, took))


def escape_on_display(root):
    """The real window under Xvfb: Escape reaches the launcher while the
    window fetches the list, before its modal loop runs."""
    if not shutil.which("Xvfb") or not shutil.which("xdotool"):
        print("SKIP: no Xvfb or xdotool")
        return
    game = lt.make_game()
    trace = os.path.join(game, "trace.txt")
    with pdtest.xvfb() as env, lt.PatchServer(root, {"drip": {"filelist": 2.0}}) as srv:
        env["PDROME_TRACE"] = trace
        subprocess.Popen([os.path.join(game, "launcher.exe")], env=env).wait(timeout=20)
        deadline = time.time() + 15
        while not any(p[6:8] == b"\x02\x00" for p in srv.packets("patch")) and time.time() < deadline:
            time.sleep(0.05)
        lt.check(time.time() < deadline, "the list was asked for")
        wid = subprocess.run(["xdotool", "search", "--sync", "--name", "Launcher"], env=env,
                             capture_output=True, text=True, timeout=10).stdout.split()
        lt.check(wid, "the launcher window is up")
        subprocess.run(["xdotool", "windowfocus", "--sync", wid[0]], env=env, timeout=10)
        pressed = time.time()
        subprocess.run(["xdotool", "key", "Escape"], env=env, timeout=10)
        box = []
        while not box and time.time() - pressed < DEADLINE:
            box = lt.boxes(pdtest.read_trace(trace))
            time.sleep(0.05)
        took = time.time() - pressed
        for pid in lt.launcher_processes(game):
            os.kill(pid, 15)
        lt.check(box and LIST_FAIL in box[0][3], "Escape failed the list: %r" % box)
        lt.check(took < 3.0, "the box came %.1f s after Escape" % took)
        lt.check(not os.path.exists(os.path.join(game, "filelist")), "no piece of the list")
        print("ok: Escape during the list (%.1f s)" % took)


def main():
    root = lt.make_root()
    with open(os.path.join(root, "pack.zip"), "wb") as f:
        f.write(os.urandom(300))
    headless_cases(root)
    escape_on_display(root)
    print("ok")


main()
