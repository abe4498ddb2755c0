"""The pointer that comes back onto a button without moving: the client in
a window under its own Xvfb (no window manager) on the channel list, the
pointer below its window; another X window is put over the whole screen,
the pointer moved onto QUIT's place over it, and that window taken away
again. The X server tells the client only that the pointer entered its
window there (an EnterNotify, no motion), as after a player's alt-tab back
with the pointer resting on a button; QUIT shows its hover look in the
client's own frame (its Print Screen)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layouts  # noqa: E402
import pdtest  # noqa: E402


def quit_look(frame):
    """QUIT's middle in a frame (rows of RGB bytes)."""
    x, y = layouts.CHANNEL_QUIT
    return [row[3 * (x - 20):3 * (x + 20)] for row in frame[y - 8:y + 8]]


def body(env, game, tmp):
    c = pdtest.WindowClient(env, game, tmp, "demo", "ENTER")
    x = pdtest.XServer(env["DISPLAY"])
    try:
        assert pdtest.wait_for(lambda: 2 in c.pages()), "no channel list: %r" % c.events("page")
        left, top, w, h = c.geometry()
        assert top + h < 1024, "the window leaves no room below it: %r" % ((left, top, w, h),)
        below = (left + w // 2, (top + h + 1024) // 2)
        c.xdo("mousemove", "--sync", *map(str, below))
        idle = quit_look(pdtest.frame_now(c))

        ct, x11 = x.ct, x.x11
        x11.XCreateSimpleWindow.restype = ct.c_ulong
        x11.XCreateSimpleWindow.argtypes = [ct.c_void_p, ct.c_ulong, ct.c_int, ct.c_int, ct.c_uint, ct.c_uint,
                                            ct.c_uint, ct.c_ulong, ct.c_ulong]
        for name in ("XMapRaised", "XUnmapWindow"):
            getattr(x11, name).argtypes = [ct.c_void_p, ct.c_ulong]
        x11.XSync.argtypes = [ct.c_void_p, ct.c_int]
        cover = x11.XCreateSimpleWindow(x.dpy, x11.XDefaultRootWindow(x.dpy), 0, 0, 1280, 1024, 0, 0, 0)
        x11.XMapRaised(x.dpy, cover)
        x11.XSync(x.dpy, 0)
        k = w // 640
        at = (left + layouts.CHANNEL_QUIT[0] * k + k // 2, top + layouts.CHANNEL_QUIT[1] * k + k // 2)
        c.xdo("mousemove", "--sync", *map(str, at))
        where = c.xdo("getmouselocation", "--shell")
        assert "WINDOW=%d\n" % cover in where, "the pointer is not over the covering window: %s" % where
        # What the X server tells the client's window from now on, heard
        # here too: its entry, and no motion.
        x11.XSelectInput.argtypes = [ct.c_void_p, ct.c_ulong, ct.c_long]
        x11.XSelectInput(x.dpy, int(c.window), (1 << 4) | (1 << 6))  # EnterWindowMask, PointerMotionMask
        x11.XUnmapWindow(x.dpy, cover)
        x11.XSync(x.dpy, 0)
        x11.XPending.argtypes = [ct.c_void_p]
        x11.XNextEvent.argtypes = [ct.c_void_p, ct.c_void_p]
        heard = []

        def entered():
            event = (ct.c_long * 24)()
            x11.XSync(x.dpy, 0)
            while x11.XPending(x.dpy):
                x11.XNextEvent(x.dpy, ct.byref(event))
                heard.append({6: "motion", 7: "enter"}.get(event[0] & 0xFFFFFFFF, event[0]))
            return "enter" in heard
        assert pdtest.wait_for(entered, 10), "the window heard no entry: %r" % heard
        assert pdtest.wait_for(lambda: quit_look(pdtest.frame_now(c)) != idle, 20), \
            "QUIT never showed the pointer come back over it"
        entered()
        assert heard == ["enter"], "the window heard more than its entry: %r" % heard
        assert c.alive(), "the client ended"
        print("ok: an entry without motion puts the pointer on QUIT")
    finally:
        x.close()
        c.stop()


def main():
    pdtest.isolate()
    return pdtest.window_test(None, "pdenter.", body)


if __name__ == "__main__":
    sys.exit(main())
