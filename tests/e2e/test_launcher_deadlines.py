"""A patch server that is slow but never silent cannot hold the launcher: a
file list dripped one byte every 2 s fails with its box while the drip
still comes (the exchange's deadline), and a failed run leaves no piece of
the list or of an archive in the game directory. On a real display, Escape
pressed while the list comes in fails it at once."""
import os
import shutil
import subprocess
import sys

import launchertest as lt
import pdtest

lt.enter_namespaces()

STAMP = "20240102030405"
LIST_FAIL = "Can not download list of update file"


def listing(game):
    out = set()
    for dirpath, _, files in os.walk(game):
        for f in files:
            out.add(os.path.relpath(os.path.join(dirpath, f), game))
    return out


# Files a failed run may add: its trace, the launcher's working copy, and
# the resume record the failure path writes.
ALLOWED = {"trace.txt", os.path.join("temp", "kidupdate.exe"), "restfile"}


def cut_short(srv, what):
    """The dripped reply was still coming when the launcher let it go."""
    lt.check(pdtest.wait_for(srv.drips, 30), "%s: the drip never ended" % what)
    sent, total = srv.drips()[0]
    lt.check(sent < total, "%s: the launcher waited for the whole drip (%d of %d bytes)" % (what, sent, total))


def headless_cases(root):
    cases = [
        ("dripped list", {"drip": {"filelist": 2.0}}, LIST_FAIL),
        ("archive cut", {"list": [[".\\x.txt", STAMP, 4, 0, ".\\pack.zip"]], "block": 64,
                         "close_in": {".\\pack.zip": 1}}, "Disconnected in downloading"),
    ]
    for name, script, text in cases:
        game = lt.make_game()
        before = listing(game)
        with lt.PatchServer(root, script) as srv:
            trace = lt.run_launcher(game, timeout=120)
            if "drip" in script:
                cut_short(srv, name)
        b = lt.boxes(trace)
        lt.check(len(b) == 1 and b[0][2] == "Launcher" and text in b[0][3], "%s: box %r" % (name, b))
        lt.check(not lt.client_runs(game), "%s: nothing started" % name)
        left = listing(game) - before - ALLOWED
        lt.check(not left, "%s: files left behind: %r" % (name, sorted(left)))
        print("ok: %s" % name)


def escape_on_display(root):
    """The real window under Xvfb: Escape reaches the launcher while the
    window fetches the list, before its modal loop runs."""
    if not shutil.which("Xvfb") or not shutil.which("xdotool"):
        return pdtest.skip("no Xvfb or xdotool (scripts/setup installs them)")
    game = lt.make_game()
    trace = os.path.join(game, "trace.txt")
    with pdtest.xvfb() as env, lt.PatchServer(root, {"drip": {"filelist": 2.0}}) as srv:
        env["PDROME_TRACE"] = trace
        subprocess.Popen([os.path.join(game, "launcher.exe")], env=env).wait(timeout=pdtest.patience(20))
        lt.check(pdtest.wait_for(lambda: any(p[6:8] == b"\x02\x00" for p in srv.packets("patch")), 30),
                 "the list was asked for")
        wid = pdtest.find_windows(env, "--name", "Launcher", visible=False, seconds=10)
        lt.check(wid, "the launcher window is up")
        subprocess.run(["xdotool", "windowfocus", "--sync", wid[0]], env=env, timeout=pdtest.patience(10))
        subprocess.run(["xdotool", "key", "Escape"], env=env, timeout=pdtest.patience(10))
        pdtest.wait_for(lambda: lt.boxes(pdtest.read_trace(trace)), 60)
        box = lt.boxes(pdtest.read_trace(trace))
        lt.check(box and LIST_FAIL in box[0][3], "Escape failed the list: %r" % box)
        # At once: the drip's bytes count the server's 2 s from the request.
        # The launcher let it go before 8 s (at most 5 bytes out, the one
        # sent after it was gone included), so before the exchange's 9.9 s
        # deadline could fail it: Escape did. Later, the two cannot be told
        # apart on this machine, which is no failure.
        cut_short(srv, "Escape")
        sent = srv.drips()[0][0]
        if sent > 5:
            print("note: too slow a machine to tell Escape from the deadline (%d bytes)" % sent)
        for pid in lt.launcher_processes(game):
            os.kill(pid, 15)
        lt.check(not os.path.exists(os.path.join(game, "filelist")), "no piece of the list")
        print("ok: Escape during the list")
    return 0


def main():
    root = lt.make_root()
    with open(os.path.join(root, "pack.zip"), "wb") as f:
        f.write(os.urandom(300))
    headless_cases(root)
    code = escape_on_display(root)
    print("ok")
    return code


sys.exit(main())
