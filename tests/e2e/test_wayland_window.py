"""The client under SDL's Wayland driver, as on a Wayland desktop: weston
(its X11 backend, its output a window on a private Xvfb) with libdecor's
cairo plugin drawing the window's decorations, which brings pango and
fontconfig into the client's process. The client reaches the channel list,
where the screen shows the frame its Print Screen writes at 2x; the
pointer, back from outside weston straight onto QUIT, reaches the client as
an entry with no motion and lights QUIT up; QUIT asks, and Enter ends the
client with exit code 0 and no abort at exit (fontconfig, which the plugin
shares, is left standing).
Weston's headless backend offers no seat, and SDL's Wayland driver ends in a
crash of its start-up without one, hence the X11 backend. The screen is
kept in build/e2e-wayland/."""
import glob
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layouts  # noqa: E402
import pdtest  # noqa: E402

OUT = os.path.join(pdtest.BINARY_DIR, "e2e-wayland")
# Xvfb's screen; weston's output, a window at its top-left corner, leaves
# a strip below it where the X pointer is outside weston.
SCREEN = (1280, 1024)
OUTPUT = (1280, 1000)
SOCKET = "wayland-pd"
WESTON_INI = """[core]
idle-time=0
[shell]
panel-position=none
startup-animation=none
animation=none
background-color=0xff3050a0
"""


def wait(predicate, what, seconds=30):
    assert pdtest.wait_for(predicate, seconds), what


def run(env, game, tmp):
    x = pdtest.XServer(env["DISPLAY"])
    runtime = os.path.join(tmp, "runtime")
    os.makedirs(runtime, mode=0o700)
    ini = os.path.join(tmp, "weston.ini")
    with open(ini, "w") as f:
        f.write(WESTON_INI)
    weston_log = open(os.path.join(tmp, "weston.log"), "wb")
    weston = subprocess.Popen(["weston", "--config=" + ini, "--backend=x11-backend.so", "--use-pixman",
                               "--socket=" + SOCKET, "--width=%d" % OUTPUT[0], "--height=%d" % OUTPUT[1]],
                              env=dict(env, XDG_RUNTIME_DIR=runtime), stdout=weston_log, stderr=weston_log)
    sys.path.insert(0, os.path.join(pdtest.SOURCE_DIR, "tests", "servers"))
    from testclient import ServerProcess
    lobby = ServerProcess("lobby_server.py", ["--ini", os.path.join(game, "server.ini"), "--scenario", "demo"])
    trace, stderr = os.path.join(tmp, "trace.txt"), os.path.join(tmp, "stderr.txt")
    client = None
    try:
        wait(lambda: os.path.exists(os.path.join(runtime, SOCKET)) or weston.poll() is not None, "weston never started")
        assert weston.poll() is None, "weston ended: %s" % open(weston_log.name, errors="replace").read()[-2000:]
        # Mesa's GL libraries keep what they allocate until the process ends,
        # which lsan_wayland.supp allows: the display holds the GL loaded
        # from its first window on, so their frames stay named. Mesa's
        # shader cache is the run's own (Mesa finds the home folder from the
        # user's entry, not HOME).
        wl = dict(env, XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY=SOCKET, SDL_VIDEODRIVER="wayland", PDROME_TRACE=trace,
                  XDG_CACHE_HOME=os.path.join(tmp, "cache"), WAYLAND_DEBUG="client",
                  LSAN_OPTIONS='suppressions="%s"' % os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                  "lsan_wayland.supp"))
        wl.pop("DISPLAY")
        with open(stderr, "wb") as err:
            client = subprocess.Popen([os.path.join(game, "pdrome.exe"), "WAYLAND,127.0.0.1,%d" % lobby.port],
                                      cwd=game, env=wl, stdout=subprocess.DEVNULL, stderr=err)
        events = lambda kind: [e for e in pdtest.read_trace(trace) if e[0] == kind]  # noqa: E731
        wait(lambda: ["page", "2"] in pdtest.read_trace(trace) or client.poll() is not None,
             "no channel list: %r" % pdtest.read_trace(trace))
        # What the client said, without its record of the protocol.
        said = lambda: "\n".join(line for line in open(stderr, errors="replace").read().splitlines()  # noqa: E731
                                  if not line.startswith("["))
        assert client.poll() is None, "the client ended: %s" % said()[-2000:]
        assert events("display") == [["display", "picture", "surface"]], events("display")
        # The decorations' plugin is in the process, and the pango and
        # fontconfig it draws with: the exit below is the one that aborted.
        with open("/proc/%d/maps" % client.pid) as f:
            libraries = {os.path.basename(line.split()[-1]) for line in f if "/" in line}
        for lib in ("libdecor-cairo.so", "libpango-1.0.so", "libfontconfig.so"):
            assert any(name.startswith(lib) for name in libraries), "no %s in the client: %r" % (lib, sorted(libraries))

        # Keys go to the X window under the pointer (no X window manager),
        # weston's, and from it to the client it focused.
        xdo = lambda *a: subprocess.run(["xdotool"] + list(a), env=env, check=True)  # noqa: E731
        # Weston's X11 output follows the X pointer by its moves since it last
        # entered weston's X window, where it takes the pointer's place: its
        # window, mapped under the pointer, may not have heard that entry, and
        # then weston's pointer is elsewhere than X's (and the QUIT below
        # never reached). Out of weston and back into the corner of its
        # output, below the window: weston's pointer is where X's is.
        outside = (OUTPUT[0] // 2, (OUTPUT[1] + SCREEN[1]) // 2)
        corner = (OUTPUT[0] - 1, OUTPUT[1] - 1)
        xdo("mousemove", *map(str, outside))
        xdo("mousemove", *map(str, corner))
        # The window, wherever weston put it: the frame's top rows at 2x.
        # Weston may still be painting its first frames of the window when
        # the capture is written: the screen is read until the frame shows.
        # A capture the screen never shows (a moment of the page that
        # passed before weston painted it) is taken again.
        k = 2
        shot = {}

        def frame_on_screen(top_rows):
            shot["rows"] = x.screenshot(*SCREEN)
            shot["place"] = pdtest.find_picture(shot["rows"], top_rows)
            return shot["place"] is not None

        for n in range(3):
            capture = os.path.join(game, "capture", "sc%03d.bmp" % n)
            xdo("key", "Print")
            wait(lambda: pdtest.bmp_written(capture), "Print Screen wrote nothing")
            frame = pdtest.read_bmp(capture)[2]
            top_rows = [b"".join(r[i:i + 3] * k for i in range(0, len(r), 3)) for r in frame[:40] for _ in range(k)]
            found = pdtest.wait_for(lambda: frame_on_screen(top_rows), 10)
            if found:
                break
        rows = shot["rows"]
        pdtest.write_bmp(os.path.join(OUT, "window.bmp"), SCREEN[0], rows)
        assert found, "the frame's top is not on the screen"
        place = shot["place"]
        left, top = place
        same = sum(rows[top + k * fy][3 * (left + k * fx):3 * (left + k * fx) + 3] == frame[fy][3 * fx:3 * fx + 3]
                   for fy in range(480) for fx in range(640) if top + k * fy < SCREEN[1])
        assert same >= 0.97 * 640 * 480, "the screen shows %d of the frame's %d pixels" % (same, 640 * 480)

        # The click once the client has the pointer there: QUIT shows its
        # hover look. Weston draws its pointer into the screen: the button's
        # part looked at lies left of the pointer's tip.
        qx, qy = left + k * layouts.CHANNEL_QUIT[0], top + k * layouts.CHANNEL_QUIT[1]
        button = lambda: [r[3 * (qx - 30):3 * (qx - 8)] for r in x.screenshot(*SCREEN)[qy - 10:qy + 10]]  # noqa: E731
        # The pointer leaves weston from below the window and comes back
        # straight onto QUIT, which weston tells the client by an entry into
        # its surface there and no motion: a player whose pointer is on a
        # button when the window comes back under it.
        assert top + k * 480 <= corner[1], "the window covers the corner of weston's output: %r" % (place,)
        xdo("mousemove", *map(str, outside))
        idle = button()
        xdo("mousemove", str(qx + 1), str(qy + 1))
        # The client's own record of the protocol: what its pointer heard
        # since it last left a surface.
        def heard():
            protocol = open(stderr, errors="replace").read()
            surface = re.findall(r"get_xdg_surface\(new id xdg_surface@\d+, (wl_surface@\d+)\)", protocol)[-1]
            pointer = re.findall(r"\] wl_pointer@\d+\.(enter|leave|motion)\((?:\d+, )?(.*)\)", protocol)
            last_leave = max(i for i, (kind, _) in enumerate(pointer) if kind == "leave")
            return surface, pointer[last_leave + 1:]
        surface = heard()[0]
        entry = ("enter", "%s, %d.00000000, %d.00000000" % (surface, qx + 1 - left, qy + 1 - top))
        wait(lambda: entry in heard()[1], "the client's surface was not entered at QUIT: %r" % (heard(),))
        wait(lambda: button() != idle, "QUIT never showed the pointer over it")
        assert set(heard()[1]) == {entry}, "more than the entry came: %r" % (heard(),)
        xdo("click", "1")
        wait(lambda: events("box"), "QUIT asked nothing")
        xdo("key", "Return")
        wait(lambda: client.poll() is not None, "Enter on the quit question left the client running")
        assert client.returncode == 0, "exit %s: %s" % (client.returncode, said()[-2000:])
        assert events("exit") == [["exit", "0"]], events("exit")
        assert "Assertion" not in said(), said()
        print("ok: the window under Wayland, and exit 0")
    finally:
        if client and client.poll() is None:
            pdtest.stop(client)
        lobby.stop()
        pdtest.stop(weston)
        weston_log.close()
        x.close()


def main():
    pdtest.isolate()
    if not shutil.which("weston"):
        return pdtest.skip("no weston (scripts/setup installs it)")
    if not glob.glob("/usr/lib/*/libdecor/plugins-1/libdecor-cairo.so"):
        return pdtest.skip("no libdecor cairo plugin (scripts/setup installs libdecor-0-plugin-1-cairo)")
    return pdtest.window_test(OUT, "pdwayland.", run)


if __name__ == "__main__":
    sys.exit(main())
