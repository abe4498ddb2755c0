"""Full screen as a player meets it: the real client in the SDL backend's
window under its own Xvfb, once with a window manager (evilwm) and once with
none, real X keys and clicks from xdotool. On the channel list, F11 makes
the window cover the screen and the whole 640 x 480 picture shows in it,
scaled and letterboxed (a screenshot of the X screen, compared with the page's
own picture); the screen-mode button at the right edge brings the window
back and takes it to full screen again; then a click on QUIT in the bottom
right corner asks its question, and Enter ends the client. CTest runs it on
screens of depth 15, 24 and 30 (the argument), each both ways a frame
reaches the window (the window's own picture and the renderer; the
display's trace says which), the screen compared with the page channel by
channel as the screen stores it (ten bits at depth 30). The screenshots are
kept in build/e2e-fullscreen/depth<N>/."""
# ctest-cases: 15 24 30
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layouts  # noqa: E402
import pdtest  # noqa: E402

OUT = os.path.join(pdtest.BINARY_DIR, "e2e-fullscreen")
DESKTOP = (1280, 1024)


def layout(w, h):
    """Where the frame shows in a full-screen window of w x h: the largest
    scale that keeps its shape, centred."""
    k = min(w / 640.0, h / 480.0)
    pw, ph = int(640 * k), int(480 * k)
    return (w - pw) // 2, (h - ph) // 2, pw, ph


def wait(predicate, what, seconds=30):
    assert pdtest.wait_for(predicate, seconds), what


def screen_picture(c, path):
    """The X screen as a player sees it, written as a BMP; its values as the
    server stores them (pdtest.XServer.pixels), and each channel's bits."""
    x = pdtest.XServer(c.env["DISPLAY"])
    values, widths = x.pixels(*DESKTOP)
    x.close()
    pdtest.write_bmp(path, DESKTOP[0], pdtest.as_rows(pdtest.eight_bits(values, widths)))
    return values, widths


def shown_frame(values, box):
    """The 640 x 480 frame read back from the screen at the layout's box
    (one screen pixel at the centre of each frame pixel)."""
    x0, y0, w, h = box
    ys = [y0 + (2 * r + 1) * h // 960 for r in range(480)]
    xs = [x0 + (2 * c + 1) * w // 1280 for c in range(640)]
    return values[ys][:, xs]


def click_screen(c, at):
    c.xdo("mousemove", str(at[0]), str(at[1]))
    time.sleep(0.05)
    c.xdo("click", "1")


def full_screen_point(c, at):
    x, y, w, h = c.geometry()
    bx, by, bw, bh = layout(w, h)
    return x + bx + int((at[0] + 0.5) * bw / 640), y + by + int((at[1] + 0.5) * bh / 480)


def run(c, name, took):
    assert c.events("display") == [took], "the display took %r, not %r" % (c.events("display"), took)
    wait(lambda: 2 in c.pages(), "no channel list: %r" % c.events("page"))
    windowed = c.geometry()
    assert windowed[2] % 640 == 0 and windowed[2] * 480 == windowed[3] * 640, windowed

    # The pointer where no button is, in the window and in full screen (a
    # letterbox bar), so that no hover changes the picture between the two looks.
    c.xdo("mousemove", "0", "0")
    # A key the window was not yet taking keys for is lost: F11 is pressed
    # again while the window keeps its place and size.
    for _ in range(5):
        c.key("F11")
        if pdtest.wait_for(lambda: c.geometry() != windowed, 5):
            break
    wait(lambda: c.geometry() == (0, 0) + DESKTOP, "F11 gave %r, not the whole screen" % (c.geometry(),))
    # The frame shown, as the client's Print Screen writes it, against the screen.
    capture = os.path.join(c.game, "capture", "sc000.bmp")
    if os.path.exists(capture):
        os.remove(capture)
    c.key("Print")
    wait(lambda: os.path.exists(capture) and os.path.getsize(capture) == 921654, "Print Screen wrote nothing")
    page = pdtest.read_bmp(capture)[2]
    box = layout(*DESKTOP)
    values, widths = screen_picture(c, os.path.join(OUT, name + "_1_full.bmp"))
    page = pdtest.as_stored(page, widths)
    shown = shown_frame(values, box)
    # The bars above and below are black; the frame is the page's picture
    # (but for its turning car).
    assert not values[:box[1]].any() and not values[box[1] + box[3]:].any(), "the letterbox bars are not black"
    same = (shown == page).all(axis=2).sum()
    assert same >= 0.97 * 640 * 480, "the screen shows %d of the frame's %d pixels" % (same, 640 * 480)
    for x0, y0 in ((0, 0), (600, 0), (0, 440), (600, 440)):
        assert (shown[y0:y0 + 40, x0:x0 + 40] == page[y0:y0 + 40, x0:x0 + 40]).all(), \
            "the frame's corner %r is not on the screen" % ((x0, y0),)

    # The screen-mode button at the right edge: back to the window, and again.
    click_screen(c, full_screen_point(c, layouts.CHANNEL_SCREEN_MODE))
    wait(lambda: c.geometry()[2:] == windowed[2:], "the screen-mode button gave %r" % (c.geometry(),))
    time.sleep(0.3)
    c.click(layouts.CHANNEL_SCREEN_MODE)
    wait(lambda: c.geometry() == (0, 0) + DESKTOP, "the screen-mode button gave %r" % (c.geometry(),))
    time.sleep(0.5)
    screen_picture(c, os.path.join(OUT, name + "_2_full_again.bmp"))

    # QUIT in the bottom right corner asks; Enter answers OK and ends the client.
    click_screen(c, full_screen_point(c, layouts.CHANNEL_QUIT))
    wait(lambda: c.events("box"), "QUIT asked nothing")
    time.sleep(0.3)
    screen_picture(c, os.path.join(OUT, name + "_3_quit.bmp"))
    c.key("Return")
    wait(lambda: c.proc.poll() is not None, "OK on the quit question left the client running")
    assert c.events("exit") == [["exit", "0"]], c.events("exit")


def main():
    global OUT
    depth = int(sys.argv[1]) if len(sys.argv) > 1 else 24
    OUT = os.path.join(OUT, "depth%d" % depth)
    if not shutil.which("evilwm"):
        return pdtest.skip("no evilwm (scripts/setup installs it)")

    def body(env, game, tmp):
        for renderer in (False, True):
            took = ["display", "renderer", "opengl"] if renderer else ["display", "picture",
                                                                       "ximage" if depth == 30 else "surface"]
            for wm in ("evilwm", "nowm"):
                name = "%s_%s" % ("renderer" if renderer else "picture", wm)
                run_tmp = os.path.join(tmp, name)
                os.makedirs(run_tmp)
                # Each run starts in the window (the last one left full screen in drome.ini).
                ini = os.path.join(game, "data", "local", "austr", "info", "drome.ini")
                if os.path.exists(ini):
                    os.remove(ini)
                with pdtest.window_manager(env, wm == "evilwm"):
                    c = pdtest.WindowClient(dict(env, SDL_FRAMEBUFFER_ACCELERATION="1" if renderer else "0"), game,
                                            run_tmp, "lobby", "FULL", shots=True)
                    try:
                        run(c, name, took)
                    finally:
                        c.stop()
                print("ok:", name)
    return pdtest.window_test(OUT, "pdfull.", body, depth=depth)


if __name__ == "__main__":
    sys.exit(main())
