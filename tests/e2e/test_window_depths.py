"""The client's window on every depth an X server offers: the real client
under its own Xvfb of depth 15 (5-5-5), 16 (5-6-5), 24 and 30 (ten bits a
channel), and of depth 30 without GLX, each both ways a frame reaches the
window (the window's own picture and the renderer,
SDL_FRAMEBUFFER_ACCELERATION 0 and 1; the display's trace says which it
took: at depth 30 the picture is its own X image, and without GLX the
renderer is SDL's software one drawing into it), with no window manager and
under evilwm. Each reaches the channel list and the lobby, where the
screen, read back from the X server as it stores the pixels, shows the
frame its Print Screen writes, each channel exactly as the screen holds it
(ten bits: (v << 2) | (v >> 6)); then the window is unmapped and mapped
again (under evilwm resized to 333 x 777 while unmapped) and shows the whole
frame at the size the server gives it. On a depth of 8 bits, colour-mapped
or TrueColor (3-3-2), the client refuses before any window opens: its box
(in the trace; a system box draws no picture at that depth, so it is
answered as without a display) and its line once on standard error, then
exit code 1.

CTest runs one depth a test (the argument); the pictures are kept in
build/e2e-window-depths/depth<N>/."""
# ctest-cases: 8 8-truecolor 15 16 24 30 30-noglx
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layouts  # noqa: E402
import pdtest  # noqa: E402

OUT = os.path.join(pdtest.BINARY_DIR, "e2e-window-depths")
DESKTOP = (1280, 1024)
REMAPPED = (333, 777)     # the size evilwm's window is given while unmapped
REFUSED = "Plinker Drome: 윈도우 화면을 16비트이상으로 바꾸어주시기 바랍니다."


def wait(predicate, what, seconds=30):
    assert pdtest.wait_for(predicate, seconds), what


def remap(c, managed):
    """Unmaps the window and maps it again; under a window manager resized
    while unmapped."""
    c.xdo("windowunmap", "--sync", c.window)
    if managed:
        c.xdo("windowsize", c.window, *map(str, REMAPPED))
    c.xdo("windowmap", "--sync", c.window)
    if managed:
        wait(lambda: c.geometry()[2:] == REMAPPED, "the window is %r, not %r" % (c.geometry(), REMAPPED))


def way(depth, glx, renderer):
    """The display's trace of the way it took."""
    if not renderer:
        return ["display", "picture", "ximage" if depth == 30 else "surface"]
    if glx:
        return ["display", "renderer", "opengl"]
    return ["display", "renderer", "software"] + (["ximage"] if depth == 30 else [])


def run(c, name, managed, took):
    assert c.events("display") == [took], "the display took %r, not %r" % (c.events("display"), took)
    wait(lambda: 2 in c.pages(), "no channel list: %r" % c.events("page"))
    # The pointer off the window, so that no hover changes the picture.
    c.xdo("mousemove", str(DESKTOP[0] - 1), str(DESKTOP[1] - 1))
    pdtest.check_shown(c, name + "_channels.bmp")
    c.click(layouts.CHANNEL_ROW0, 2)
    wait(lambda: 3 in c.pages(), "no lobby page")
    wait(lambda: len(c.requests("UserListRequest")) >= 2, "the lists never came")
    c.xdo("mousemove", str(DESKTOP[0] - 1), str(DESKTOP[1] - 1))
    pdtest.check_shown(c, name + "_lobby.bmp")
    remap(c, managed)
    pdtest.check_shown(c, name + "_remapped.bmp")
    assert c.alive(), "the client ended"


def shows_the_game(env, game, tmp, out, depth, glx):
    for renderer in (False, True):
        for managed in (False, True):
            name = "%s_%s" % ("renderer" if renderer else "picture", "evilwm" if managed else "nowm")
            # A trace and logs of the run's own.
            run_tmp = os.path.join(tmp, name)
            os.makedirs(run_tmp)
            stderr = os.path.join(run_tmp, "stderr.txt")
            with pdtest.window_manager(env, managed):
                c = pdtest.WindowClient(dict(env, SDL_FRAMEBUFFER_ACCELERATION="1" if renderer else "0"), game, run_tmp,
                                        "demo", "DEPTHS", stderr=stderr)
                try:
                    run(c, os.path.join(out, name), managed, way(depth, glx, renderer))
                finally:
                    c.stop()
            reports = pdtest.sanitizer_reports(stderr)
            assert not reports, reports
            print("ok:", name)


def refuses(env, game, tmp, out):
    """The client on a display it cannot draw for: the box, the same line
    once on standard error, exit code 1, and no window (the display never
    chose a way to show one)."""
    sys.path.insert(0, os.path.join(pdtest.SOURCE_DIR, "tests", "servers"))
    from testclient import ServerProcess
    lobby = ServerProcess("lobby_server.py", ["--ini", os.path.join(game, "server.ini"), "--scenario", "demo"])
    trace = os.path.join(tmp, "trace.txt")
    try:
        r = subprocess.run([os.path.join(game, "pdrome.exe"), "DEPTH,127.0.0.1,%d" % lobby.port], cwd=game,
                           env=dict(env, PDROME_TRACE=trace), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                           timeout=pdtest.patience(30))
    finally:
        lobby.stop()
    err = r.stderr.decode("utf-8", "replace")
    assert r.returncode == 1, (r.returncode, err)
    assert err.splitlines().count(REFUSED) == 1, err
    events = pdtest.read_trace(trace)
    boxes = [e for e in events if e[0] == "box"]
    assert boxes == [["box", "ok", "Plinker Drome", REFUSED.split(": ", 1)[1]]], boxes
    assert not [e for e in events if e[0] in ("display", "sysbox")], events
    print("ok: refused:", err.strip())


def main():
    pdtest.isolate()
    case = sys.argv[1] if len(sys.argv) > 1 else "24"
    depth, glx = int(case.split("-")[0]), not case.endswith("-noglx")
    out = os.path.join(OUT, "depth" + case)
    if depth <= 8:
        return pdtest.window_test(out, "pddepth.", lambda env, game, tmp: refuses(env, game, tmp, out), depth=depth,
                                  extra=("-cc", "4") if case.endswith("-truecolor") else ())
    return pdtest.window_test(out, "pddepth.", lambda env, game, tmp: shows_the_game(env, game, tmp, out, depth, glx),
                              depth=depth, extra=() if glx else ("-extension", "GLX"))


if __name__ == "__main__":
    sys.exit(main())
