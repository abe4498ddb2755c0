"""The window follows its screen: the real client in the SDL backend's
window on a resizable Xephyr (1920 x 1080, itself on an Xvfb), once with a
window manager (evilwm) and once with none, the screen's size changed by
xrandr as a player's monitor settings change it. Full screen at 1920 x 1080,
the screen made 1280 x 1024: the window covers the new screen and the whole
frame shows on it, letterboxed; a real click on the screen-mode button
brings back the window, at the whole factor that fits and wholly on the
screen. The screen made 1024 x 768, then 1600 x 1200, while windowed: the
window takes the factor that fits each and stays on it. F11 then covers the
1600 x 1200 screen, and a click on QUIT in its bottom right corner asks its
question. At each step the display traces the screen it heard of, and the X
screen (Xephyr's own, read from it) shows the frame that the client's Print
Screen writes, where the layout puts it. CTest runs it both ways a frame
reaches the window (the argument: the window's own picture and the
renderer; the display's trace says which). The screenshots are kept in
build/e2e-screen-change/<way>/."""
# ctest-cases: picture renderer
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layouts  # noqa: E402
import pdtest  # noqa: E402

OUT = os.path.join(pdtest.BINARY_DIR, "e2e-screen-change")
FIRST = (1920, 1080)


def wait(predicate, what, seconds=30):
    assert pdtest.wait_for(predicate, seconds), what


def xephyr(env, size):
    """Xephyr on the display of env, resizable, its screen of that size:
    (process, its environment)."""
    r, w = os.pipe()
    proc = subprocess.Popen(["Xephyr", "-displayfd", str(w), "-resizeable", "-screen", "%dx%d" % size,
                             "-nolisten", "tcp", "-noreset"], env=env, pass_fds=(w,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(w)
    with os.fdopen(r) as f:
        n = f.readline().strip()
    assert n, "Xephyr did not start (exit %s)" % proc.wait()
    return proc, dict(env, DISPLAY=":" + n)


def screen_size(env):
    """The X screen's size as the server has it now."""
    x = pdtest.XServer(env["DISPLAY"])
    try:
        x.x11.XDisplayWidth.argtypes = x.x11.XDisplayHeight.argtypes = [x.ct.c_void_p, x.ct.c_int]
        return x.x11.XDisplayWidth(x.dpy, 0), x.x11.XDisplayHeight(x.dpy, 0)
    finally:
        x.close()


def set_screen(c, size):
    """xrandr makes the screen that size; the display hears of it."""
    r = subprocess.run(["xrandr", "-s", "%dx%d" % size], env=c.env, capture_output=True, timeout=pdtest.patience(10))
    assert r.returncode == 0, r.stderr
    assert screen_size(c.env) == size, screen_size(c.env)
    wait(lambda: ["desktop", "0", "0", str(size[0]), str(size[1])] in c.events("desktop"),
         "the display did not hear of the %dx%d screen: %r" % (size + (c.events("desktop"),)))


def letterbox(w, h):
    """Where the frame shows in a full-screen window of w x h: the largest
    scale that keeps its shape, centred."""
    k = min(w / 640.0, h / 480.0)
    pw, ph = int(640 * k), int(480 * k)
    return (w - pw) // 2, (h - ph) // 2, pw, ph


def frame_range(page, blended):
    """What the screen may show of each frame pixel: the pixel itself at a
    whole factor; scaled by another (the filtered full-screen fit), a blend
    of it and its neighbours, between their least and greatest values."""
    if not blended:
        return page, page
    np = pdtest.numpy()
    h, w = page.shape[:2]
    padded = np.pad(page, ((1, 1), (1, 1), (0, 0)), mode="edge")
    around = [padded[dy:dy + h, dx:dx + w] for dy in range(3) for dx in range(3)]
    return np.min(around, axis=0), np.max(around, axis=0)


def frame_point(box, at):
    """A point of the frame on the screen, the frame shown at box."""
    x, y, w, h = box
    return x + int((at[0] + 0.5) * w / 640), y + int((at[1] + 0.5) * h / 480)


def click_screen(c, box, at):
    c.xdo("mousemove", *map(str, frame_point(box, at)))
    time.sleep(0.05)
    c.xdo("click", "1")


def check_screen(c, name, size, full, border=0):
    """The window where it should be on a screen of that size, and the X
    screen showing the whole frame there: full screen covering it with the
    frame letterboxed and black bars, or windowed at the largest whole factor
    that fits with room for a caption, wholly on the screen (but for the
    window manager's border: SDL asks for the place of the frame, the
    window's less the border, which evilwm gives the window itself). Returns
    where the frame shows (x, y, width, height on the screen)."""
    sw, sh = size
    if full:
        wait(lambda: c.geometry() == (0, 0) + size, "%s: the window is %r, not the screen" % (name, c.geometry()))
        box = letterbox(sw, sh)
    else:
        k = max(1, min(sw // 640, (sh - 40) // 480))
        wait(lambda: c.geometry()[2:] == (640 * k, 480 * k), "%s: the window is %r, not %dx%d" % (
            name, c.geometry(), 640 * k, 480 * k))
        box = c.geometry()
        x, y, w, h = box
        assert x >= -border and y >= -border and x + w <= sw + border and y + h <= sh + border, \
            "%s: the window %r is not on the screen" % (name, box)
    # The pointer on no button, so that no hover changes the picture.
    c.xdo("mousemove", "0", "0")
    page = pdtest.frame_now(c)
    x = pdtest.XServer(c.env["DISPLAY"])
    try:
        values, widths = x.pixels(sw, sh)
    finally:
        x.close()
    pdtest.write_bmp(os.path.join(OUT, name + ".bmp"), sw, pdtest.as_rows(pdtest.eight_bits(values, widths)))
    low, high = frame_range(pdtest.as_stored(page, widths), box[2] % 640 != 0)
    bx, by, bw, bh = box
    ys = [by + (2 * r + 1) * bh // 960 for r in range(480)]
    xs = [bx + (2 * col + 1) * bw // 1280 for col in range(640)]
    shown = values[ys][:, xs]
    same = ((low <= shown) & (shown <= high)).all(axis=2)
    assert same.sum() >= 0.97 * 640 * 480, "%s: the screen shows %d of the frame's %d pixels" % (
        name, same.sum(), 640 * 480)
    # Each corner of the frame on the screen (a border's width in from it).
    for x0, y0 in ((border, border), (600, border), (border, 440), (600, 440)):
        assert same[y0:y0 + 40 - border, x0:x0 + 40 - border].all(), \
            "%s: the frame's corner %r is not on the screen (the window at %r)" % (name, (x0, y0), box)
    if full:
        assert not values[:by].any() and not values[by + bh:].any(), "%s: the bars are not black" % name
        assert not values[:, :bx].any() and not values[:, bx + bw:].any(), "%s: the bars are not black" % name
    return box


def run(c, name, border, took):
    assert c.events("display") == [took], "the display took %r, not %r" % (c.events("display"), took)
    wait(lambda: 2 in c.pages(), "no channel list: %r" % c.events("page"))
    assert c.events("desktop")[:1] == [["desktop", "0", "0"] + [str(v) for v in FIRST]], c.events("desktop")
    windowed = c.geometry()
    # A key the window was not yet taking keys for is lost: F11 is pressed
    # again while the window keeps its place and size.
    for _ in range(5):
        c.key("F11")
        if pdtest.wait_for(lambda: c.geometry() != windowed, 5):
            break
    wait(lambda: c.geometry() == (0, 0) + FIRST, "F11 gave %r, not the whole screen" % (c.geometry(),))

    set_screen(c, (1280, 1024))
    box = check_screen(c, name + "_1_full_1280x1024", (1280, 1024), True)
    click_screen(c, box, layouts.CHANNEL_SCREEN_MODE)
    check_screen(c, name + "_2_window_1280x1024", (1280, 1024), False, border)

    set_screen(c, (1024, 768))
    check_screen(c, name + "_3_window_1024x768", (1024, 768), False, border)
    set_screen(c, (1600, 1200))
    check_screen(c, name + "_4_window_1600x1200", (1600, 1200), False, border)

    c.key("F11")
    box = check_screen(c, name + "_5_full_1600x1200", (1600, 1200), True)
    click_screen(c, box, layouts.CHANNEL_QUIT)
    wait(lambda: c.events("box"), "QUIT asked nothing")
    c.key("Return")
    wait(lambda: c.proc.poll() is not None, "OK on the quit question left the client running")
    assert c.events("exit") == [["exit", "0"]], c.events("exit")


def main():
    global OUT
    way = sys.argv[1] if len(sys.argv) > 1 else "picture"
    took = {"picture": ["display", "picture", "surface"], "renderer": ["display", "renderer", "opengl"]}[way]
    OUT = os.path.join(OUT, way)
    for tool in ("Xephyr", "xrandr", "evilwm"):
        if not shutil.which(tool):
            return pdtest.skip("no %s (scripts/setup installs it)" % tool)

    def body(env, game, tmp):
        for wm in ("nowm", "evilwm"):
            run_tmp = os.path.join(tmp, wm)
            os.makedirs(run_tmp)
            # Each run starts in the window (the last one left full screen in drome.ini).
            ini = os.path.join(game, "data", "local", "austr", "info", "drome.ini")
            if os.path.exists(ini):
                os.remove(ini)
            server, screen = xephyr(env, FIRST)
            try:
                stderr = os.path.join(run_tmp, "stderr.txt")
                with pdtest.window_manager(screen, wm == "evilwm"):
                    c = pdtest.WindowClient(dict(screen, SDL_FRAMEBUFFER_ACCELERATION="1" if way == "renderer" else "0"),
                                            game, run_tmp, "lobby", "FULL", stderr=stderr)
                    try:
                        run(c, wm, 1 if wm == "evilwm" else 0, took)
                    finally:
                        c.stop()
                reports = pdtest.sanitizer_reports(stderr)
                assert not reports, reports
            finally:
                pdtest.stop(server)
            print("ok:", wm)
    return pdtest.window_test(OUT, "pdscreen.", body)


if __name__ == "__main__":
    sys.exit(main())
