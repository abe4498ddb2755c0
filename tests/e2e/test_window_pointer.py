"""The pointer as a player sees it: the real client in a window under its own
Xvfb, whose screen file (-fbdir) holds the pointer as the server draws it,
once on the bare server and once under a window manager (evilwm).

A fresh client shows the arrow on its first page (the login is held there
until the test has looked) and in the lobby before any race; the race hides
it; back in the room after the race the same arrow shows again. What the
server draws is told apart from the windows' picture by reading the screen
twice: the screen file with the pointer, XGetImage without it. Which pointer
it is comes from XFixes (its picture, its hot spot at its tip). The pictures
(the window at full size, with the pointer) are kept in build/e2e-pointer/."""
import ctypes
import ctypes.util
import os
import shutil
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdtest  # noqa: E402


HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(pdtest.BINARY_DIR, "e2e-pointer")

# Frame points the pointer is put on, each on a plain part of the page
# (no button that lights up under it, no picture that moves).
LOGIN_POINT = (320, 60)
LOBBY_POINT = (320, 60)
RACE_POINT = (320, 300)
ROOM_POINT = (320, 60)
AROUND = 32  # how far around the point, each way, the screen is looked at


class CursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


class Screen:
    """The X display's two pictures of the screen and its pointer."""

    def __init__(self, display, fbdir):
        self.fbdir = fbdir
        self.x = pdtest.XServer(display)
        self.xfixes = ctypes.CDLL(ctypes.util.find_library("Xfixes"))
        self.xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
        self.xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
        self.x.x11.XFree.argtypes = [ctypes.c_void_p]

    def drawn(self):
        """The screen as the server draws it, the pointer in it: rows of RGB."""
        with open(os.path.join(self.fbdir, "Xvfb_screen0"), "rb") as f:
            data = f.read()
        fields = struct.unpack_from(">25I", data, 0)
        header, w, h, bpp, stride, ncolors = fields[0], fields[4], fields[5], fields[11], fields[12], fields[19]
        assert bpp == 32, bpp
        at = header + 12 * ncolors
        rows = []
        for y in range(h):
            bgrx = data[at + y * stride:at + y * stride + w * 4]
            rgb = bytearray(w * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = bgrx[2::4], bgrx[1::4], bgrx[0::4]
            rows.append(bytes(rgb))
        return rows

    def pointer_pixels(self, at):
        """The screen points around at where the server draws the pointer
        over the windows' picture; None while that picture changes under it."""
        x0, y0 = at[0] - AROUND, at[1] - AROUND
        before = self.x.screenshot(at[0] + AROUND, at[1] + AROUND)
        drawn = self.drawn()
        after = self.x.screenshot(at[0] + AROUND, at[1] + AROUND)
        if any(before[y][3 * x0:] != after[y][3 * x0:] for y in range(y0, at[1] + AROUND)):
            return None
        return [(x, y) for y in range(y0, at[1] + AROUND) for x in range(x0, at[0] + AROUND)
                if drawn[y][3 * x:3 * x + 3] != before[y][3 * x:3 * x + 3]]

    def pointer(self):
        """The pointer the server shows now: (its picture as ARGB words,
        width, height, hot spot)."""
        p = self.xfixes.XFixesGetCursorImage(self.x.dpy)
        im = p.contents
        picture = tuple(im.pixels[i] & 0xFFFFFFFF for i in range(im.width * im.height))
        shape = (picture, im.width, im.height, (im.xhot, im.yhot))
        self.x.x11.XFree(p)
        return shape

    def keep(self, geometry, path):
        """The window's part of the screen as drawn, at full size, as a BMP."""
        x, y, w, h = geometry
        rows = self.drawn()[y:y + h]
        pdtest.write_bmp(path, w, [r[3 * x:3 * (x + w)] for r in rows])


class Session(pdtest.WindowSession):
    """One client in the window, its servers, xdotool."""

    def __init__(self, env, game, tmp):
        super().__init__(env, game, tmp, ticket="POINTER-TICKET")

    def start(self, module):
        super().start(module, "race")

    def put_pointer(self, frame_point):
        """Moves the pointer (real X motion) onto a point of the frame;
        returns the screen point."""
        x, y, w, h = self.geometry()
        k = w // 640
        at = (x + frame_point[0] * k + k // 2, y + frame_point[1] * k + k // 2)
        where = dict(line.split("=", 1) for line in self.xdo("getmouselocation", "--shell").split())
        assert x <= int(where["X"]) < x + w and y <= int(where["Y"]) < y + h, "the pointer starts off the window"
        # Within the window (the server's pointer starts in the middle of the
        # screen, which the window covers): as a player's hand lies, never
        # leaving it, so nothing sets the pointer again on its way in.
        self.xdo("mousemove", "--sync", str(at[0]), str(at[1]))
        return at


def scenario_module(tmp, login_hold, race_hold, race_end):
    """The lobby: the login answered once the test has looked at the first
    page; the player joins the channel, then (once the test has looked at
    the lobby) the room and starts the race, which the lobby ends when the
    test says."""
    steps = [
        {"after": "ChannelListRequest", "delay_ms": 100, "act": "JoinChannelRequest",
         "fields": {"channel": 0, "car": 1}},
        {"after": "UserListRequest", "after_file": race_hold, "delay_ms": 100, "act": "JoinRoomRequest",
         "fields": {"channel": 0, "room": 1, "password": "1234"}},
        {"after": "RoomDetailsRequest", "delay_ms": 200, "act": "StartGameRequest", "fields": {}},
        {"after_file": race_end, "act": "ChatRequest", "fields": {"kind": 0, "text": "!raceend"}},
    ]
    path = os.path.join(tmp, "pointer_lobby.py")
    with open(path, "w") as f:
        f.write("import os\nimport sys\nsys.path.insert(0, %r)\nimport lobby_play\n\n"
                "def scenario(registry):\n"
                "    s = lobby_play.play(registry, {}, %r)\n"
                "    answer = s.handlers['LoginRequest']\n\n"
                "    def held(ctx, req):\n"
                "        if os.path.exists(%r):\n"
                "            answer(ctx, req)\n"
                "        else:\n"
                "            ctx.later(50, lambda: held(ctx, req))\n"
                "    s.handlers['LoginRequest'] = held\n"
                "    return s\n" % (HERE, steps, login_hold))
    return path


def see_pointer(screen, at, visible, what, seconds=30):
    """Waits until the pointer at the screen point is drawn (the arrow: its
    pixels from its tip at the point to the right and down) or, with
    visible False, until nothing is drawn for it; returns its pixels."""
    seen = []

    def check():
        pixels = screen.pointer_pixels(at)
        if pixels is None:
            return False
        seen[:] = [pixels]
        if not visible:
            return not pixels
        if len(pixels) < 30:
            return False
        left, top = min(p[0] for p in pixels), min(p[1] for p in pixels)
        right, bottom = max(p[0] for p in pixels), max(p[1] for p in pixels)
        return left >= at[0] - 2 and top >= at[1] - 2 and right >= at[0] + 6 and bottom >= at[1] + 10

    found = pdtest.wait_for(check, seconds)
    if seen and seen[0]:
        xs, ys = [q[0] for q in seen[0]], [q[1] for q in seen[0]]
        drawn = "%d pixels in (%d,%d)-(%d,%d) for the point (%d,%d)" % (
            len(xs), min(xs), min(ys), max(xs), max(ys), at[0], at[1])
    else:
        drawn = "nothing drawn" if seen else "a picture that never stood still"
    assert found, "%s: %s" % (what, drawn)
    return seen[0]


def run(env, game, tmp, fbdir, name):
    """One client from its first page through a race back to the room."""
    login_hold, race_hold, race_end = (os.path.join(tmp, f) for f in ("login-seen", "lobby-seen", "race-over"))
    screen = Screen(env["DISPLAY"], fbdir)
    s = Session(env, game, tmp)
    try:
        s.start(scenario_module(tmp, login_hold, race_hold, race_end))
        assert pdtest.wait_for(lambda: s.pages() == [0]), s.pages()
        at = s.put_pointer(LOGIN_POINT)
        see_pointer(screen, at, True, "the first page")
        first = screen.pointer()
        picture, width, height, hot = first
        assert sum(1 for p in picture if p >> 24) >= 30, "the first page's pointer is see-through"
        # The arrow's hot spot is its tip, at its top left: not the middle of a cross.
        assert hot[0] < width // 3 and hot[1] < height // 3, "the pointer's hot spot %r in %dx%d" % (hot, width, height)
        screen.keep(s.geometry(), os.path.join(OUT, name + "_login.bmp"))
        open(login_hold, "w").close()

        assert pdtest.wait_for(lambda: 3 in s.pages()), s.pages()
        at = s.put_pointer(LOBBY_POINT)
        see_pointer(screen, at, True, "the lobby before a race")
        assert screen.pointer() == first, "the lobby's pointer is another than the first page's"
        screen.keep(s.geometry(), os.path.join(OUT, name + "_lobby.bmp"))
        open(race_hold, "w").close()

        assert pdtest.wait_for(lambda: 8 in s.pages()), s.pages()
        # The race runs once the client has written its first `car` line (frame 250).
        assert pdtest.wait_for(lambda: s.events("car"), 90), "the race never ran: %r" % s.events()[-10:]
        at = s.put_pointer(RACE_POINT)
        see_pointer(screen, at, False, "the race")
        screen.keep(s.geometry(), os.path.join(OUT, name + "_race.bmp"))
        open(race_end, "w").close()

        assert pdtest.wait_for(lambda: s.pages()[-1] == 4, 60), s.pages()
        at = s.put_pointer(ROOM_POINT)
        see_pointer(screen, at, True, "the room after the race")
        assert screen.pointer() == first, "the pointer after the race is another than before it"
        screen.keep(s.geometry(), os.path.join(OUT, name + "_room.bmp"))
    finally:
        s.stop()
        screen.x.close()


def main():
    for tool in ("Xvfb", "xdotool", "evilwm"):
        if not shutil.which(tool):
            return pdtest.skip("no %s (scripts/setup installs it)" % tool)
    if not ctypes.util.find_library("Xfixes"):
        return pdtest.skip("no libXfixes")
    shutil.rmtree(OUT, ignore_errors=True)
    os.makedirs(OUT)
    for name in ("bare", "evilwm"):
        game = pdtest.game_copy()
        tmp = pdtest.temp_dir("pdpointer.")
        fbdir = os.path.join(tmp, "fb")
        os.makedirs(fbdir)
        try:
            with pdtest.xvfb(extra=["-fbdir", fbdir]) as env:
                with pdtest.window_manager(env, name == "evilwm"):
                    run(env, game, tmp, fbdir, name)
        finally:
            shutil.rmtree(game, ignore_errors=True)
            shutil.rmtree(tmp, ignore_errors=True)
        print("ok:", name)
    print("pictures saved in", OUT)
    return 0


if __name__ == "__main__":
    sys.exit(main())
