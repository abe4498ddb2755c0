"""The tests' search for the client's window (pdtest.find_windows) while
other windows come and go: a small X client makes and destroys hidden
windows named as the client's, 20 at a time, in a tight loop (what the
client's display does while it chooses how to present, only without end),
and the real client runs in a window beside them. A single xdotool search,
as the tests made it before, dies of BadWindow when a window it looks at
is gone; the helper finds the client's window every time, by name and by
process, shown or not."""
import multiprocessing
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdtest  # noqa: E402

NAME = "Plinkerdrome"
SEARCHES = 20


def come_and_go(display):
    """Hidden windows named NAME made and destroyed until the process is
    ended."""
    x = pdtest.XServer(display)
    x11, ct = x.x11, x.ct
    x11.XCreateSimpleWindow.restype = ct.c_ulong
    x11.XCreateSimpleWindow.argtypes = [ct.c_void_p, ct.c_ulong, ct.c_int, ct.c_int, ct.c_uint, ct.c_uint,
                                        ct.c_uint, ct.c_ulong, ct.c_ulong]
    x11.XStoreName.argtypes = [ct.c_void_p, ct.c_ulong, ct.c_char_p]
    x11.XDestroyWindow.argtypes = [ct.c_void_p, ct.c_ulong]
    x11.XSync.argtypes = [ct.c_void_p, ct.c_int]
    root = x11.XDefaultRootWindow(x.dpy)
    while True:
        windows = [x11.XCreateSimpleWindow(x.dpy, root, 0, 0, 10, 10, 0, 0, 0) for _ in range(20)]
        for w in windows:
            x11.XStoreName(x.dpy, w, NAME.encode())
        x11.XSync(x.dpy, 0)
        for w in windows:
            x11.XDestroyWindow(x.dpy, w)
        x11.XSync(x.dpy, 0)


def plain_search_dies(env):
    """Whether one xdotool search as the tests made it before (--sync, by
    name, shown windows) died of the X error, within the patience."""
    deadline = time.monotonic() + pdtest.patience(30)
    while time.monotonic() < deadline:
        r = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^%s$" % NAME], env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=pdtest.patience(20))
        if r.returncode != 0 and b"BadWindow" in r.stderr:
            return True
    return False


def run(env, game, tmp):
    churn = multiprocessing.get_context("fork").Process(target=come_and_go, args=(env["DISPLAY"],), daemon=True)
    churn.start()
    s = pdtest.WindowSession(env, game, tmp, ticket="SEARCH-TICKET")
    try:
        # The session's own search of the client's start already runs among them.
        s.start("login")
        assert plain_search_dies(env), "the windows that come and go never broke a plain search: this shows nothing"
        cases = [
            (("--name", "^%s$" % NAME), True, lambda ids: ids == [s.window]),
            (("--pid", str(s.proc.pid)), True, lambda ids: ids == [s.window]),
            # The hidden namesakes may be found too.
            (("--name", "^%s$" % NAME), False, lambda ids: s.window in ids),
        ]
        for criteria, visible, right in cases:
            for _ in range(SEARCHES):
                ids = pdtest.find_windows(env, *criteria, visible=visible)
                assert right(ids), "search %r (shown only: %s) found %r, the client's window is %s" % (
                    criteria, visible, ids, s.window)
            print("ok: %d searches %s, shown only: %s" % (SEARCHES, " ".join(criteria), visible))
        assert s.alive(), "the client ended"
    finally:
        churn.terminate()
        churn.join()
        s.stop()


if __name__ == "__main__":
    sys.exit(pdtest.window_test(None, "pdsearch.", run))
