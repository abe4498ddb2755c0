"""A window smaller or larger than its frame, as a tiling window manager or a
small screen makes it: the real client in the SDL backend's window under its
own Xvfb with no window manager (evilwm, like most managers, keeps a window
of fixed size at its size), resized from outside with xdotool to 400 x 300,
1280 x 400 and 300 x 700 (smaller than the frame one way or both), 900 x 700
and 1280 x 1000 (between two whole factors, and beyond the window's own) and
back to its own size, on the channel list and in the lobby. At each size the
client keeps running and answering: the window shows the frame's centre at
the largest whole factor that fits (the screen, compared with the frame that
Print Screen writes), a double click lands on the channel row it is shown
on, and a chat line typed in the lobby is sent. The screenshots are kept in build/e2e-window-sizes/."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layouts  # noqa: E402
import pdtest  # noqa: E402

OUT = os.path.join(pdtest.BINARY_DIR, "e2e-window-sizes")
DESKTOP = (1280, 1024)
SIZES = ((400, 300), (1280, 400), (300, 700), (900, 700), (1280, 1000))


def wait(predicate, what, seconds=30):
    assert pdtest.wait_for(predicate, seconds), what


def resize(c, w, h):
    c.xdo("windowsize", c.window, str(w), str(h))
    wait(lambda: c.geometry()[2:] == (w, h), "the window is %r, not %dx%d" % (c.geometry(), w, h))


def check_shown(c, name):
    pdtest.check_shown(c, os.path.join(OUT, name + ".bmp"))


def window_point(c, at):
    """Where a point of the frame is in the window at its size now."""
    left, top, k = pdtest.frame_layout(*c.geometry()[2:])
    return str(left + at[0] * k + k // 2), str(top + at[1] * k + k // 2)


def run(c, name):
    wait(lambda: 2 in c.pages(), "no channel list: %r" % c.events("page"))
    full = c.geometry()[2:]
    # The pointer off the window, so that no hover changes the picture.
    c.xdo("mousemove", str(DESKTOP[0] - 1), str(DESKTOP[1] - 1))
    for w, h in SIZES:
        resize(c, w, h)
        check_shown(c, "%s_channels_%dx%d" % (name, w, h))

    # In the window of 1280 x 400 the channel rows show 40 rows higher
    # than in the frame, and 320 to the right: a double click there joins.
    resize(c, 1280, 400)
    c.xdo("mousemove", "--window", c.window, *window_point(c, layouts.CHANNEL_ROW0))
    time.sleep(0.05)
    c.xdo("click", "--repeat", "2", "--delay", "80", "1")
    wait(lambda: c.requests("JoinChannelRequest"), "the double click on the shown row joined nothing")
    wait(lambda: 3 in c.pages(), "no lobby page")
    wait(lambda: len(c.requests("UserListRequest")) >= 2, "the lists never came")
    c.xdo("mousemove", str(DESKTOP[0] - 1), str(DESKTOP[1] - 1))

    for w, h in SIZES:
        resize(c, w, h)
        check_shown(c, "%s_lobby_%dx%d" % (name, w, h))
        line = "at %dx%d" % (w, h)
        c.type(line)
        c.key("Return")
        wait(lambda: any(r["fields"]["text"] == line for r in c.requests("ChatRequest")),
             "the line %r was not sent: %r" % (line, [r["fields"] for r in c.requests("ChatRequest")]))

    resize(c, *full)
    check_shown(c, "%s_lobby_full" % name)
    assert c.proc.poll() is None, "the client ended"


def main():
    def body(env, game, tmp):
        stderr = os.path.join(tmp, "stderr.txt")
        c = pdtest.WindowClient(env, game, tmp, "demo", "SIZES", stderr=stderr)
        try:
            run(c, "nowm")
        finally:
            c.stop()
        reports = pdtest.sanitizer_reports(stderr)
        assert not reports, reports
        print("ok")
    return pdtest.window_test(OUT, "pdsizes.", body)


if __name__ == "__main__":
    sys.exit(main())
