"""Shared helpers for the end-to-end tests: paths of the build, a free port,
a copy of the staged game directory per test, reading the trace, and an Xvfb
display for the tests that use the real SDL backend."""
import atexit
import contextlib
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

SOURCE_DIR = os.environ.get("PD_SOURCE_DIR", os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
BINARY_DIR = os.environ.get("PD_BINARY_DIR", os.path.join(SOURCE_DIR, "build"))
GAME_DIR = os.environ.get("PD_GAME_DIR", os.path.join(BINARY_DIR, "game"))

# The exit code CTest counts as a skip (SKIP_RETURN_CODE of every end-to-end
# test): a test that cannot run the path it names says why and returns it,
# so a skip never reads as a pass.
SKIP = 77


def skip(reason):
    print("SKIP: " + reason)
    return SKIP


def unittest_main(argv=None):
    """unittest.main for a test of several cases, ended as CTest reads it:
    1 when a case failed (or none ran), SKIP when a case was skipped (each
    reason printed), else 0."""
    import unittest
    result = unittest.main(argv=argv, exit=False).result
    if not result.wasSuccessful() or not result.testsRun:
        return 1
    if result.skipped:
        return skip("; ".join("%s: %s" % (case.id(), why) for case, why in result.skipped))
    return 0


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def temp_dir(prefix):
    """A new directory under the system's temporary directory that goes when
    the test's process ends (PD_KEEP_GAME=1 keeps it for a post-mortem)."""
    d = tempfile.mkdtemp(prefix=prefix)
    if os.environ.get("PD_KEEP_GAME") != "1":
        atexit.register(shutil.rmtree, d, True)
    return d


def game_copy():
    """A private copy of the staged game directory (tests run in parallel).
    Its path holds a blank, as a player's game directory may: the programs
    find their files from their own directory."""
    # Each copy is tens of megabytes and hundreds of tests make one.
    d = temp_dir("pd game.")
    shutil.copytree(GAME_DIR, d, dirs_exist_ok=True, symlinks=True)
    return d


def text(game, key):
    """The text of a key in a game directory's text table, as the trace
    writes it (UTF-8, a line break as \\n)."""
    with open(os.path.join(game, "data", "local", "austr", "info", "stringtable.dat"), "rb") as f:
        for line in f.read().decode("cp949").splitlines():
            k, _, v = line.partition("\t")
            if k == key:
                return v
    raise KeyError(key)


# Every wait of a test is for an event, and a loaded machine (the tests run
# several a core, under the sanitizers too) only makes it come later: each
# wait gives the event this many times its time on a machine at rest before
# the test calls it missing. A test that passes pays nothing for it.
PATIENCE = float(os.environ.get("PD_E2E_PATIENCE", "5"))


def patience(seconds):
    """How long a wait of that many seconds on a machine at rest may take."""
    return seconds * PATIENCE


def wait_for(predicate, seconds=30):
    """Polls the predicate until it holds (True) or the time is up (False)."""
    deadline = time.monotonic() + patience(seconds)
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.02)
    return False


def find_windows(env, *criteria, visible=True, seconds=20, alive=None):
    """The ids of the windows that xdotool finds on the display of env by its
    search options (criteria: "--name", "^Plinkerdrome$" or "--pid", "123"),
    only those shown unless visible is false, once there are any; [] when
    patience(seconds) have passed first, or alive (where given) says the
    program that should show them is gone.

    xdotool dies of the X error (BadWindow) when a window it is looking at
    is destroyed under it, and the client's display makes and destroys
    hidden windows while it chooses how to present: such a search, or one
    that finds nothing yet, is asked again."""
    command = ["xdotool", "search"] + (["--onlyvisible"] if visible else []) + list(criteria)
    found, failures = [], []

    def look():
        r = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=patience(10))
        ids = r.stdout.decode().split()
        if r.returncode == 0 and ids:
            found.extend(ids)
            return True
        if r.stderr:
            failures.append(r.stderr.decode(errors="replace").strip())
        return alive is not None and not alive()
    if not wait_for(look, seconds) or not found:
        print("no window for %s (%d searches died: %s)" % (" ".join(command[2:]), len(failures),
                                                           failures[-1:] or "none"))
    return found


def bmp_written(path):
    """Whether a BMP file is there whole: its header's size is its length."""
    import struct
    try:
        with open(path, "rb") as f:
            head = f.read(6)
        return len(head) == 6 and head[:2] == b"BM" and struct.unpack_from("<I", head, 2)[0] == os.path.getsize(path)
    except OSError:
        return False


def stop(proc, seconds=10):
    """Ends a process of the test: terminated, killed if it does not go."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(seconds)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


# What AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer write
# when they report.
SANITIZER_MARKS = ("runtime error:", "ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                   "ERROR: UndefinedBehaviorSanitizer", "SUMMARY: UndefinedBehaviorSanitizer")


def sanitizer_reports(path):
    """The lines of a program's standard error that are sanitizer reports."""
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8", errors="replace") as f:
        return [line.rstrip("\n") for line in f if any(m in line for m in SANITIZER_MARKS)]


def rss_kb(pid):
    """A process's resident memory (VmRSS) in kB, 0 when it is gone."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def read_trace(path):
    """The trace as a list of field lists: its finished lines only, since the
    program may be writing the last one (part of a UTF-8 character, say)."""
    if not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        data = f.read()
    done = data[:data.rfind(b"\n") + 1].decode("utf-8")
    return [line.split("\t") for line in done.split("\n") if line.strip()]


def sounds(trace):
    """The file names of the sounds a trace says were started, in order (a
    handler that plays one has run)."""
    return [e[1].replace("\\\\", "/").rsplit("/", 1)[-1] for e in trace if e and e[0] == "sound" and len(e) > 1]


def isolate():
    """Re-runs the calling test in process and network namespaces of its own
    (scripts/isolated --net), unless it already runs in them, as every test
    does under CTest. Returns in the isolated process; False when namespaces
    are refused here (the test then runs as it is)."""
    if os.environ.get("PD_ISOLATED") == "net":
        return True
    probe = subprocess.run(["unshare", "-rnpf", "--mount-proc", "true"], capture_output=True)
    if probe.returncode != 0:
        return False
    sys.stdout.flush()
    script = os.path.join(SOURCE_DIR, "scripts", "isolated")
    os.execv(script, [script, "--net", sys.executable] + sys.argv)


def start_xvfb(width, height, extra, depth=24):
    """Xvfb on a display it picks itself, its screen of the depth given:
    (process, display number). An X server that ends before it names its
    display (seen once in a while on a loaded machine) is started again,
    twice at most; then its own words say why. It does not reset when its
    last client leaves: a test that runs one client after another would
    otherwise find the display refusing it while the reset runs (seen on
    a loaded machine)."""
    log = os.path.join(temp_dir("pdxvfb."), "stderr.txt")
    for _ in range(3):
        r, w = os.pipe()
        with open(log, "wb") as err:
            proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx%d" % (width, height, depth),
                                     "-nolisten", "tcp", "-noreset"] + list(extra), pass_fds=(w,), stdout=subprocess.DEVNULL,
                                    stderr=err)
        os.close(w)
        with os.fdopen(r) as f:
            n = f.readline().strip()
        if n:
            return proc, n
        proc.wait()
    with open(log, encoding="utf-8", errors="replace") as f:
        raise RuntimeError("Xvfb did not start (exit %s): %s" % (proc.returncode, f.read()[-2000:]))


@contextlib.contextmanager
def xvfb(width=1280, height=1024, extra=(), depth=24):
    """Starts Xvfb on a display it picks itself and yields the environment to
    use (extra: more Xvfb arguments; "-fbdir DIR" keeps the screen in a
    file there, which capture_window reads; depth: the screen's, 8, 15, 16,
    24 or 30)."""
    proc, n = start_xvfb(width, height, extra, depth)
    try:
        env = dict(os.environ)
        env["DISPLAY"] = ":%s" % n
        env.pop("PDROME_HEADLESS", None)
        env["SDL_AUDIODRIVER"] = "dummy"
        # Sanitizer builds: the system D-Bus library (SDL's video and input
        # method support) keeps what it allocated until exit. The path is
        # quoted: the sanitizers split their options at blanks.
        env["LSAN_OPTIONS"] = 'suppressions="%s"' % os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                 "lsan_system.supp")
        yield env
    finally:
        stop(proc)


@contextlib.contextmanager
def msb_first(env):
    """The display of env as an X server that wants its images most
    significant byte first (tests/servers/msb_x_proxy.py in front of it):
    yields the environment whose DISPLAY is that server."""
    proxy = subprocess.Popen([sys.executable, os.path.join(SOURCE_DIR, "tests", "servers", "msb_x_proxy.py"),
                              "--display", env["DISPLAY"]], stdout=subprocess.PIPE, text=True)
    try:
        line = proxy.stdout.readline().split()
        assert line[:1] == ["DISPLAY"], "the proxy did not start: %r" % line
        yield dict(env, DISPLAY=line[1])
    finally:
        stop(proxy)


@contextlib.contextmanager
def window_manager(env, on=True):
    """evilwm on the display of env while the block runs (nothing when on is
    false). It draws nothing but needs a core font; the server's built-in
    one will do."""
    wm = on and subprocess.Popen(["evilwm", "-fn", "fixed"], env=env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
    try:
        yield
    finally:
        if wm:
            # evilwm may sit in its poll and never act on the signal (seen
            # with a client gone from the display): it is killed then.
            stop(wm)


def capture_window(fbdir, x, y, width, height, path):
    """What the X screen shows in the window at (x, y), width x height, as
    the 640 x 480 frame (a window scaled by a whole factor is sampled back)
    in a 24-bit BMP: a screenshot from outside the program, read from the
    screen file of Xvfb -fbdir (XWD, 32 bits a pixel, B G R X)."""
    import struct
    with open(os.path.join(fbdir, "Xvfb_screen0"), "rb") as f:
        data = f.read()
    fields = struct.unpack_from(">25I", data, 0)
    header, bpp, stride, ncolors = fields[0], fields[11], fields[12], fields[19]
    assert bpp == 32, bpp
    pixels = header + 12 * ncolors
    sx, sy = width // 640, height // 480
    rows = []
    for row in range(479, -1, -1):
        base = pixels + (y + row * sy) * stride
        line = bytearray()
        for col in range(640):
            at = base + (x + col * sx) * 4
            line += data[at:at + 3]
        rows.append(bytes(line))
    body = b"".join(rows)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 54 + len(body), 0, 0, 54))
        f.write(struct.pack("<IiiHHIIiiII", 40, 640, 480, 1, 24, 0, len(body), 2835, 2835, 0, 0))
        f.write(body)


def run_picture_test(program, gtest_filter, out_name, env_var, images, depth=24, extra=(), ways=None, msb=False):
    """Runs one gtest picture test of a test program on its own Xvfb (of the
    depth given, which the test reads from PD_PICTURE_DEPTH; extra: more
    Xvfb arguments), then checks the BMP files it saved in build/<out_name>/:
    images is a list of (file name, (width, height)) for the composed frame,
    or None for a window read back at a whole multiple of 640 x 480. ways,
    where given, are the display's trace events of the ways it presented,
    in order (["display", "picture", "surface"] ...). msb: the test's X
    server wants its images most significant byte first (msb_first).
    The picture tests are DISABLED_ cases, which the unit run leaves out:
    only here, with the X server and the directory they need, do they run.
    Returns the exit code."""
    import struct
    if not shutil.which("Xvfb"):
        return skip("no Xvfb (scripts/setup installs it)")
    out = os.path.join(BINARY_DIR, out_name)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    prog = os.path.join(BINARY_DIR, "tests", program)
    with xvfb(extra=extra, depth=depth) as real, (msb_first(real) if msb else contextlib.nullcontext(real)) as env:
        env[env_var] = out
        env["PD_PICTURE_DEPTH"] = str(depth)
        trace = os.path.join(out, "trace.txt")
        env["PDROME_TRACE"] = trace
        r = subprocess.run([prog, "--gtest_filter=" + gtest_filter, "--gtest_also_run_disabled_tests"],
                           env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=patience(120))
        print(r.stdout.decode("utf-8", "replace"))
        if r.returncode != 0 or b"[  SKIPPED ]" in r.stdout or b"[  PASSED  ] 1 test" not in r.stdout:
            print("FAIL: the picture test %s did not pass" % gtest_filter)
            return 1
    shown = [e for e in read_trace(trace) if e[0] == "display"]
    if ways is not None and shown != ways:
        print("FAIL: the display presented %r, not %r" % (shown, ways))
        return 1
    for name, dims in images:
        path = os.path.join(out, name)
        with open(path, "rb") as f:
            head = f.read(54)
        assert head[:2] == b"BM", name
        size, = struct.unpack_from("<I", head, 2)
        bw, bh = struct.unpack_from("<ii", head, 18)
        assert size == os.path.getsize(path), name
        if dims:
            assert (bw, bh) == dims, (name, bw, bh)
        else:
            assert bw % 640 == 0 and bh * 640 == bw * 480, (bw, bh)
    print("picture saved in", out)
    return 0


def read_bmp(path):
    """A 24-bit BMP as (width, height, rows of RGB bytes, top row first)."""
    import struct
    with open(path, "rb") as f:
        data = f.read()
    assert data[:2] == b"BM", path
    offset, = struct.unpack_from("<I", data, 10)
    w, h = struct.unpack_from("<ii", data, 18)
    bpp, = struct.unpack_from("<H", data, 28)
    assert bpp == 24, (path, bpp)
    stride = (w * 3 + 3) & ~3
    rows = []
    for y in range(abs(h)):
        src = abs(h) - 1 - y if h > 0 else y
        bgr = data[offset + src * stride:offset + src * stride + w * 3]
        rgb = bytearray(len(bgr))
        rgb[0::3], rgb[1::3], rgb[2::3] = bgr[2::3], bgr[1::3], bgr[0::3]
        rows.append(bytes(rgb))
    return w, abs(h), rows


# The result table's level mark (the generated tree's "game_level_updown",
# a disc with a yellow rim) goes at x 320 beside the own row, over its time.
LEVEL_MARK_RIM = bytes((0xE0, 0xC0, 0x20))
LEVEL_MARK_COLUMNS, RESULT_ROWS = range(304, 337), range(40, 480)


def level_mark_pixels(path):
    """The pixels of the level mark's rim in a picture of the results,
    where the results show it."""
    _, _, rows = read_bmp(path)
    return sum(rows[y][3 * x:3 * x + 3] == LEVEL_MARK_RIM for y in RESULT_ROWS for x in LEVEL_MARK_COLUMNS)


def write_bmp(path, w, rows):
    """Writes rows of RGB bytes as a 24-bit BMP."""
    import struct
    stride = (w * 3 + 3) & ~3
    body = bytearray()
    for rgb in reversed(rows):
        bgr = bytearray(len(rgb))
        bgr[0::3], bgr[1::3], bgr[2::3] = rgb[2::3], rgb[1::3], rgb[0::3]
        body += bgr + bytes(stride - len(bgr))
    head = struct.pack("<2sIHHI", b"BM", 54 + len(body), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, len(rows), 1, 24, 0, len(body), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(head + info + body)


class XServer:
    """What a player's eyes see of an X display: its screen's pixels (libX11
    through ctypes), and how many core fonts match a pattern."""

    def __init__(self, display):
        import ctypes
        import ctypes.util
        self.ct = ctypes
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.c_void_p
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XListFonts.restype = ctypes.c_void_p
        self.x11.XListFonts.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int,
                                        ctypes.POINTER(ctypes.c_int)]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + display)

    def watch_maps(self):
        """From now on, records the top-level windows shown: mapped on the
        root, or (under a window manager) taken from it into a frame."""
        self.x11.XSelectInput.argtypes = [self.ct.c_void_p, self.ct.c_ulong, self.ct.c_long]
        self.x11.XSelectInput(self.dpy, self.x11.XDefaultRootWindow(self.dpy), 1 << 19)  # SubstructureNotifyMask
        self.x11.XSync.argtypes = [self.ct.c_void_p, self.ct.c_int]
        self.x11.XSync(self.dpy, 0)
        self.shown, self.frames = [], set()

    def mapped(self):
        """The windows shown since watch_maps, in order (frames left out)."""
        ct = self.ct
        self.x11.XSync(self.dpy, 0)
        self.x11.XPending.argtypes = [ct.c_void_p]
        self.x11.XNextEvent.argtypes = [ct.c_void_p, ct.c_void_p]
        event = (ct.c_long * 24)()  # an XEvent: type, serial, send_event, display, event, window, parent
        while self.x11.XPending(self.dpy):
            self.x11.XNextEvent(self.dpy, ct.byref(event))
            kind = event[0] & 0xFFFFFFFF
            if kind == 21:  # ReparentNotify
                self.frames.add(event[6])
            if kind in (19, 21) and event[5] not in self.shown:  # MapNotify, ReparentNotify
                self.shown.append(event[5])
        return [w for w in self.shown if w not in self.frames]

    def close(self):
        self.x11.XCloseDisplay.argtypes = [self.ct.c_void_p]
        self.x11.XCloseDisplay(self.dpy)
        self.dpy = None

    def core_fonts(self, pattern):
        n = self.ct.c_int(0)
        self.x11.XListFonts(self.dpy, pattern.encode(), 100, self.ct.byref(n))
        return n.value

    def _image(self, x, y, w, h):
        """The root window's w x h pixels from (x, y) as the server sends
        them: the image's layout (bits_per_pixel, byte_order, bytes_per_line,
        the channels' masks) and its data, the image itself freed."""
        import types
        ct = self.ct

        class Funcs(ct.Structure):
            _fields_ = [("create_image", ct.c_void_p), ("destroy_image", ct.CFUNCTYPE(ct.c_int, ct.c_void_p)),
                        ("get_pixel", ct.c_void_p), ("put_pixel", ct.c_void_p), ("sub_image", ct.c_void_p),
                        ("add_pixel", ct.c_void_p)]

        class XImage(ct.Structure):
            _fields_ = [("width", ct.c_int), ("height", ct.c_int), ("xoffset", ct.c_int), ("format", ct.c_int),
                        ("data", ct.c_void_p), ("byte_order", ct.c_int), ("bitmap_unit", ct.c_int),
                        ("bitmap_bit_order", ct.c_int), ("bitmap_pad", ct.c_int), ("depth", ct.c_int),
                        ("bytes_per_line", ct.c_int), ("bits_per_pixel", ct.c_int), ("red_mask", ct.c_ulong),
                        ("green_mask", ct.c_ulong), ("blue_mask", ct.c_ulong), ("obdata", ct.c_void_p),
                        ("f", Funcs)]

        root = self.x11.XDefaultRootWindow(self.dpy)
        p = self.x11.XGetImage(self.dpy, root, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        assert p, "the screen's pixels at %r cannot be read" % ((x, y, w, h),)
        img = ct.cast(p, ct.POINTER(XImage)).contents
        try:
            layout = types.SimpleNamespace(bits_per_pixel=img.bits_per_pixel, byte_order=img.byte_order,
                                           bytes_per_line=img.bytes_per_line, red_mask=img.red_mask,
                                           green_mask=img.green_mask, blue_mask=img.blue_mask)
            data = ct.string_at(img.data, img.bytes_per_line * h)
        finally:
            # XDestroyImage is a macro of Xlib's: the image frees its data and
            # itself through its own function.
            img.f.destroy_image(p)
        assert layout.bits_per_pixel in (16, 32) and layout.byte_order == 0, (layout.bits_per_pixel,
                                                                              layout.byte_order)
        return layout, data

    def pixels(self, w, h, x=0, y=0):
        """The screen's w x h pixels from (x, y) as the server stores them:
        an array of h x w x 3 unsigned shorts, red, green and blue, each of
        its channel's own width (ten bits on a screen of depth 30), and those
        widths. What lies off the screen reads as 0."""
        np = numpy()
        self.x11.XDisplayWidth.argtypes = self.x11.XDisplayHeight.argtypes = [self.ct.c_void_p, self.ct.c_int]
        sw, sh = self.x11.XDisplayWidth(self.dpy, 0), self.x11.XDisplayHeight(self.dpy, 0)
        left, top, right, bottom = max(0, x), max(0, y), min(sw, x + w), min(sh, y + h)
        on = left < right and top < bottom
        # Wholly off the screen, a pixel of it still tells the channels.
        img, data = self._image(left, top, right - left, bottom - top) if on else self._image(0, 0, 1, 1)
        channels = [(m, (m & -m).bit_length() - 1, bin(m).count("1"))
                    for m in (img.red_mask, img.green_mask, img.blue_mask)]
        out = np.zeros((h, w, 3), np.uint16)
        if on:
            size = img.bits_per_pixel // 8
            line = np.frombuffer(data, "<u%d" % size).reshape(bottom - top, img.bytes_per_line // size)
            line = line[:, :right - left]
            for c, (mask, shift, _) in enumerate(channels):
                out[top - y:bottom - y, left - x:right - x, c] = (line & mask) >> shift
        return out, tuple(width for _, _, width in channels)

    def rgb(self, w, h, x=0, y=0):
        """screenshot as an array of h x w x 3 bytes."""
        values, widths = self.pixels(w, h, x, y)
        self.channel_bits = tuple(min(8, bits) for bits in widths)
        return eight_bits(values, widths)

    def screenshot(self, w, h, x=0, y=0):
        """The screen's w x h pixels from (x, y) (its top-left by default) as
        rows of RGB bytes, at any depth: each channel's top 8 bits, a
        narrower one shifted up as the client's Print Screen writes it (5
        bits v as v << 3). What lies off the screen reads as black."""
        return as_rows(self.rgb(w, h, x, y))

    def values(self, w, h, x=0, y=0):
        """pixels as rows of red, green and blue values three to a pixel
        (arrays of unsigned shorts), and the channels' widths."""
        import array
        values, widths = self.pixels(w, h, x, y)
        return [array.array("H", row.tobytes()) for row in values], widths


def numpy():
    """NumPy, for the pixels (Debian's python3-numpy). The python3 that runs
    the tests may be an interpreter of its own (pyenv's, say) that does not
    look in Debian's package directory: then it is taken from there."""
    try:
        import numpy as np
    except ImportError:
        sys.path.append("/usr/lib/python3/dist-packages")
        import numpy as np
    return np


def as_array(rows):
    """Rows of RGB bytes, all of one length, as an array of h x w x 3 bytes."""
    np = numpy()
    return np.frombuffer(b"".join(rows), np.uint8).reshape(len(rows), -1, 3)


def as_rows(picture):
    """An array of h x w x 3 bytes as rows of RGB bytes."""
    return [row.tobytes() for row in picture]


def eight_bits(values, widths):
    """Values as a screen of those channel widths stores them (h x w x 3, as
    XServer.pixels reads them) as 8-bit channels, as XServer.screenshot
    gives them: each channel's top 8 bits, a narrower one shifted up."""
    np = numpy()
    out = np.empty(values.shape, np.uint8)
    for c, bits in enumerate(widths):
        out[..., c] = values[..., c] >> (bits - 8) if bits >= 8 else values[..., c] << (8 - bits)
    return out


def window_rows(x_server, geometry):
    """What a window at geometry (x, y, width, height) shows on the screen of
    x_server, in 640 x 480 (one pixel of each scaled one): rows of RGB bytes."""
    x, y, w, h = geometry
    k = w // 640
    return as_rows(x_server.rgb(640 * k, 480 * k, x, y)[::k, ::k])


def window_picture(x_server, geometry, path):
    """window_rows written as a BMP."""
    write_bmp(path, 640, window_rows(x_server, geometry))


def find_picture(screen, rows):
    """Where a picture (rows of RGB bytes) shows pixel for pixel on a screen
    (rows of RGB bytes): (x, y) of its top-left, or None."""
    first = rows[0]
    for y in range(len(screen) - len(rows) + 1):
        start = 0
        while True:
            i = screen[y].find(first, start)
            if i < 0:
                break
            if i % 3 == 0:
                x = i // 3
                if all(screen[y + k][i:i + len(r)] == r for k, r in enumerate(rows)):
                    return x, y
            start = i + 1
    return None


class WindowSession:
    """One client in a window, started when the test says, against the
    scripted lobby server and, where named, the scripted game server: the
    trace, the servers' logs and xdotool on its display."""

    def __init__(self, env, game, tmp, trace_name="trace.txt", ticket="SESSION-TICKET"):
        self.env, self.game, self.tmp, self.ticket = env, game, tmp, ticket
        self.trace = os.path.join(tmp, trace_name)
        self.log = os.path.join(tmp, "lobby.log")
        self.game_log = os.path.join(tmp, "game.log")
        self.shots = None
        self.servers = []
        self.proc = None
        self.window = None

    def start(self, scenario, game_scenario=None, shots=False, stderr=None):
        """The servers and the client, until its window shows. With shots the
        client writes its PDROME_SHOTS pictures into tmp/shots; standard
        error, where given, is kept (a sanitizer tree reports there)."""
        sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "servers"))
        from testclient import ServerProcess
        # The client and the servers add to their files: a session's trace
        # and logs are its own, not those of an earlier session of tmp.
        for path in (self.trace, self.log, self.game_log):
            if os.path.exists(path):
                os.remove(path)
        ini = os.path.join(self.game, "server.ini")
        extra = []
        if game_scenario:
            gs = ServerProcess("game_server.py", ["--ini", ini, "--scenario", game_scenario], log=self.game_log)
            self.servers.append(gs)
            extra = ["--game-port", str(gs.port)]
        lobby = ServerProcess("lobby_server.py", ["--ini", ini, "--scenario", scenario] + extra, log=self.log)
        self.servers.append(lobby)
        env = dict(self.env)
        env["PDROME_TRACE"] = self.trace
        env.pop("PDROME_ANSWERS", None)
        env.pop("PDROME_SHOTS", None)
        if shots:
            self.shots = os.path.join(self.tmp, "shots")
            env["PDROME_SHOTS"] = self.shots
        with open(stderr or os.devnull, "wb") as err:
            self.proc = subprocess.Popen([os.path.join(self.game, "pdrome.exe"),
                                          "%s,127.0.0.1,%d" % (self.ticket, lobby.port)],
                                         cwd=self.game, env=env, stdout=subprocess.DEVNULL, stderr=err)
        found = find_windows(self.env, "--name", "^Plinkerdrome$", alive=self.alive)
        assert found, "the client showed no window: %r" % self.events()[-10:]
        self.window = found[0]

    def stop(self):
        if self.proc:
            stop(self.proc)
        for s in self.servers:
            s.stop()

    def xdo(self, *args, timeout=10):
        r = subprocess.run(["xdotool"] + list(args), env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=patience(timeout))
        assert r.returncode == 0, (args, r.stderr)
        return r.stdout.decode()

    def geometry(self):
        """The window's client area on the screen: x, y, width, height."""
        fields = dict(line.split("=", 1) for line in self.xdo("getwindowgeometry", "--shell", self.window).split())
        return int(fields["X"]), int(fields["Y"]), int(fields["WIDTH"]), int(fields["HEIGHT"])

    def events(self, kind=None):
        return [e for e in read_trace(self.trace) if kind is None or e[0] == kind]

    def pages(self):
        return [int(e[1]) for e in self.events("page")]

    def alive(self):
        return self.proc.poll() is None

    def game_requests(self, name):
        import scripted
        return [r for r in scripted.read_log(self.game_log) if r.get("dir") == "in" and r.get("name") == name]


class WindowClient(WindowSession):
    """The client of a game directory in a window under an Xvfb, started at
    once against the scripted lobby server playing a scenario (and the
    scripted game server playing game_scenario, where named), driven as a
    player drives it: real X pointer and keys from xdotool, on points of the
    640 x 480 frame mapped to the window (which may be scaled). It keeps the
    trace, the servers' logs and, with shots, the PDROME_SHOTS pictures."""

    def __init__(self, env, game, tmp, scenario, ticket, shots=False, stderr=None, game_scenario=None):
        super().__init__(env, game, tmp, ticket=ticket)
        x = XServer(env["DISPLAY"])
        x.watch_maps()
        self.start(scenario, game_scenario, shots, stderr)
        # The player sees one window come up: none that flashes up and is
        # replaced (whose id a test would otherwise hold on to).
        assert wait_for(lambda: ["page", "0"] in read_trace(self.trace)), "no login page"
        shown = x.mapped()
        x.close()
        assert shown == [int(self.window)], "windows mapped at start: %r, kept %s" % (shown, self.window)

    def point(self, at):
        """The frame's point in the window."""
        k = self.geometry()[2] / 640.0
        return str(int(at[0] * k + k / 2)), str(int(at[1] * k + k / 2))

    def click(self, at, count=1):
        self.xdo("mousemove", "--window", self.window, *self.point(at))
        time.sleep(0.05)
        self.xdo("click", "--repeat", str(count), "--delay", "80", "1")
        time.sleep(0.25)

    def key(self, *keys):
        self.xdo("windowfocus", self.window)
        self.xdo("key", "--delay", "30", *keys)
        time.sleep(0.2)

    def type(self, text):
        self.xdo("type", "--delay", "30", text)
        time.sleep(0.2)

    def sounds(self):
        return sounds(read_trace(self.trace))

    def requests(self, name):
        import scripted
        return [r for r in scripted.read_log(self.log) if r.get("dir") == "in" and r.get("name") == name]

    def sent(self, name):
        import scripted
        return [r for r in scripted.read_log(self.log) if r.get("dir") == "out" and r.get("name") == name]

    def keep(self, tag, path, seconds=30):
        """The newest PDROME_SHOTS picture named with the tag, copied to path
        once it is written whole."""
        found = lambda: sorted(f for f in os.listdir(self.shots) if f.endswith(tag + ".bmp"))  # noqa: E731
        assert wait_for(lambda: found() and bmp_written(os.path.join(self.shots, found()[-1])), seconds), \
            "no picture %r in %r" % (tag, os.listdir(self.shots))
        shutil.copy(os.path.join(self.shots, found()[-1]), path)

    def picture(self, path):
        """What the window shows now, as the screen has it, in 640 x 480
        (one pixel of each scaled one), written as a BMP."""
        write_bmp(path, 640, self.seen())

    def seen(self):
        """What the window shows now, as rows of RGB bytes (see picture)."""
        if not getattr(self, "x_server", None):
            self.x_server = XServer(self.env["DISPLAY"])
        return window_rows(self.x_server, self.geometry())


def window_test(out, prefix, body, depth=24, extra=()):
    """The frame of a window test: skipped without Xvfb or xdotool; out
    emptied for the pictures (None: the test keeps none); body(env, game,
    tmp) on its own Xvfb (of the depth given; extra: more Xvfb arguments)
    with a game copy and a scratch directory of its own. Returns the exit
    code."""
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            return skip("no %s (scripts/setup installs it)" % tool)
    if out:
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
    game = game_copy()
    tmp = temp_dir(prefix)
    try:
        with xvfb(extra=extra, depth=depth) as env:
            body(env, game, tmp)
    finally:
        shutil.rmtree(game, ignore_errors=True)
        shutil.rmtree(tmp, ignore_errors=True)
    if out:
        print("pictures saved in", out)
    return 0


def client_test(out, prefix, make, run):
    """window_test for one client: make(env, game, tmp) starts it, run(client)
    plays the test, and the client is stopped however run ends."""
    def body(env, game, tmp):
        c = make(env, game, tmp)
        try:
            run(c)
        finally:
            c.stop()
    return window_test(out, prefix, body)


def frame_layout(w, h):
    """Where the 640 x 480 frame lies in a window of w x h: (left, top, k),
    the largest whole factor that fits (at least 1), centred; left of or
    above the window when it is smaller."""
    k = max(1, min(w // 640, h // 480))
    return int((w - 640 * k) / 2), int((h - 480 * k) / 2), k


def captures(folder):
    """The finished captures of a capture folder: name -> (inode, mtime in
    ns). The client writes each under a temporary name and renames it into
    place, so a capture that takes an old name (every client of a game
    directory numbers its captures from sc000) is a new file there."""
    found = {}
    for name in os.listdir(folder) if os.path.isdir(folder) else ():
        if name.endswith(".bmp"):
            try:
                st = os.stat(os.path.join(folder, name))
            except FileNotFoundError:  # replaced while listed
                continue
            found[name] = (st.st_ino, st.st_mtime_ns)
    return found


def frame_now(c):
    """The frame a window client shows now, as its Print Screen writes it
    (rows of RGB bytes): pressed until a capture comes that was not there
    before (at most one every 4 s)."""
    folder = os.path.join(c.game, "capture")
    before = captures(folder)

    def new():
        now = captures(folder)
        fresh = sorted((v[1], n) for n, v in now.items() if before.get(n) != v)
        return os.path.join(folder, fresh[-1][1]) if fresh else None
    deadline = time.monotonic() + patience(30)
    while not (new() and bmp_written(new())):
        assert time.monotonic() < deadline, "Print Screen wrote nothing"
        c.key("Print")
        wait_for(new, 1)
    return read_bmp(new())[2]


def widen(v, bits):
    """An 8-bit channel as a screen channel of that many bits holds it: its
    top bits, or, wider, its bits with its top ones repeated below them
    ((v << 2) | (v >> 6) for ten bits). v: a number, or an array of unsigned
    shorts."""
    return v >> (8 - bits) if bits <= 8 else ((v << (bits - 8)) | (v >> (16 - bits))) & ((1 << bits) - 1)


def as_stored(rows, widths):
    """Rows of RGB bytes as a screen of those channel widths stores them
    (widen), as XServer.pixels reads them: h x w x 3 unsigned shorts."""
    stored = as_array(rows).astype(numpy().uint16)
    for c, bits in enumerate(widths):
        stored[..., c] = widen(stored[..., c], bits)
    return stored


def as_screen_keeps(rows, channel_bits):
    """Rows of RGB bytes with each channel cut to the bits a screen keeps of
    it (channel_bits, as XServer.screenshot last read them): a 32-bit frame
    as a 15- or 16-bit screen shows it."""
    if channel_bits == (8, 8, 8):
        return rows
    np = numpy()
    return as_rows(as_array(rows) & np.array([0xFF << (8 - bits) & 0xFF for bits in channel_bits], np.uint8))


def frame_shown(window, frame, left, top, k):
    """How much of a frame a window shows it at (left, top), scaled by k,
    both as the screen stores them (h x w x 3): of every second pixel of
    each row of the window, (how many are the frame's, how many were looked
    at, where the first that is not is, or None). Off the frame the window
    is black."""
    np = numpy()
    fh, fw = frame.shape[:2]
    fy, fx = (np.arange(window.shape[0]) - top) // k, (np.arange(0, window.shape[1], 2) - left) // k
    want = frame[fy.clip(0, fh - 1)][:, fx.clip(0, fw - 1)]
    want[~(((0 <= fy) & (fy < fh))[:, None] & ((0 <= fx) & (fx < fw))[None, :])] = 0
    got = window[:, ::2]
    same = (got == want).all(axis=2)
    first = None
    if not same.all():
        wy, i = np.argwhere(~same)[0]
        first = "first at %d, %d: %s for %s" % (2 * i, wy, got[wy, i].tolist(), want[wy, i].tolist())
    return int(same.sum()), same.size, first


def check_shown(c, path, share=0.97):
    """The client's window as the X server stores it, against the frame its
    Print Screen writes, laid out in the window as frame_layout says: at
    least that share of the pixels the same (the turning car of the car
    preview and a caret differ), each channel exactly as the screen stores
    the frame's (widen: a 16-bit screen keeps the top bits, a screen of ten
    bits a channel widens them). The window's picture is written to path.
    The screen is read where the window stood both before and after the
    read: a window manager may still be placing a window just mapped (a
    loaded run read evilwm's border in the place the window had left)."""
    frame = frame_now(c)
    x_server = XServer(c.env["DISPLAY"])
    try:
        for _ in range(10):
            x, y, w, h = c.geometry()
            window, widths = x_server.pixels(w, h, x, y)
            if c.geometry() == (x, y, w, h):
                break
        else:
            raise AssertionError("the window never stood still to be read")
    finally:
        x_server.close()
    write_bmp(path, w, as_rows(eight_bits(window, widths)))
    same, total, first = frame_shown(window, as_stored(frame, widths), *frame_layout(w, h))
    assert same >= share * total, "%s: the window shows %d of its %d pixels of the frame (%s)" % (
        path, same, total, first)
