"""The launcher window on a real display (Xvfb): the background, both
progress bars and the news page fetched from a loopback HTTP server, drawn
with litehtml. The same news served as EUC-KR (named by a meta tag only)
shows pixel for pixel as it does in UTF-8, Hangul included. With the news
seen once, the next run cuts the window to the progress bars (while the
frame shown is still the whole one) and starts the client, with no window
manager and with one, and on screens of depth 15 and 30 both ways a frame
reaches the window (the window's own picture and the renderer; the
display's trace says which). While the patch server holds the last piece of
a file, the bars stand at known values, and the screen, read from the X
server meanwhile, holds the depth-24 run's picture of them channel by
channel as the screen stores it (ten bits: (v << 2) | (v >> 6)). On a
screen of 8 bits, where no window can show, it says so on standard error
and patches and starts the client all the same. The window's pictures are
saved in the build tree as launcher_window.bmp, launcher_window_euckr.bmp
and launcher_window_no_news_*.bmp (nowm, evilwm, depth15, depth30, and
depth15_renderer, depth30_renderer; held: the depth-24 read of the held
bars)."""
import array
import http.server
import math
import os
import shutil
import struct
import tempfile
import threading
import time

import launchertest as lt
import pdtest

lt.enter_namespaces()

NEWS = """<html><head><title>news</title>%s<style>h1 { color: #a01010 }</style></head>
<body style="background: #fffdf0">
<h1>PDrome news</h1>
<p>New track <b>Crystal Canyon</b> is open. 새 트랙이 열렸습니다!</p>
<ul><li>Soccer mode: goal fixes</li><li>Battle items rebalanced</li></ul>
<table border="1"><tr><td>Server</td><td>online</td></tr></table>
</body></html>"""
# (page bytes, Content-Type): the UTF-8 page says so in its header, the
# EUC-KR one only in its meta tag, as such pages usually do.
PAGES = {
    "utf8": ((NEWS % '<meta charset="utf-8">').encode("utf-8"), "text/html; charset=utf-8"),
    "euckr": ((NEWS % '<meta http-equiv="Content-Type" content="text/html; charset=euc-kr">').encode("euc-kr"),
              "text/html"),
}
NEWS_RECT = (2, 161, 396, 331)  # the window's news rectangle: left, top, right, bottom


class Handler(http.server.BaseHTTPRequestHandler):
    served = []

    page = "utf8"

    def do_GET(self):
        body, content_type = PAGES[Handler.page]
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        Handler.served.append(time.time())

    def log_message(self, *a):
        pass


def read_bmp(path):
    with open(path, "rb") as f:
        d = f.read()
    off, = struct.unpack_from("<I", d, 10)
    w, h, _, bpp = struct.unpack_from("<iiHH", d, 18)
    assert bpp == 24
    stride = (w * 3 + 3) & ~3
    pix = {}
    rows = []
    for y in range(abs(h)):
        row = d[off + (abs(h) - 1 - y) * stride: off + (abs(h) - 1 - y) * stride + w * 3]
        rows.append([(row[3 * x + 2] << 16) | (row[3 * x + 1] << 8) | row[3 * x] for x in range(w)])
    return w, abs(h), rows


def show(url, page, out_name):
    """Runs the launcher with the news page; returns the window's picture."""
    Handler.page = page
    Handler.served = []
    root = lt.make_root()
    with open(os.path.join(root, "recent.ntc"), "w") as f:
        f.write(url + "\r\n")
    with open(os.path.join(root, "data.bin"), "wb") as f:
        f.write(os.urandom(400000))
    game = lt.make_game()
    shots = pdtest.temp_dir("pdshots.")
    with pdtest.xvfb() as env, lt.PatchServer(root, {"block": 1000}):
        env["PDROME_SHOTS"] = shots
        env["PDROME_TRACE"] = os.path.join(game, "trace.txt")
        import subprocess
        subprocess.Popen([os.path.join(game, "launcher.exe"), "arg"], env=env).wait(timeout=pdtest.patience(20))
        shot = os.path.join(shots, "launcher.bmp")
        # The page arrives, the download ends (every entry done), then the
        # window's picture shows both.
        data = os.path.join(game, "data.bin")
        pdtest.wait_for(lambda: Handler.served and os.path.exists(data) and os.path.getsize(data) == 400000 and
                        os.path.exists(os.path.join(game, "pdrome.exe")), 60)
        lt.check(Handler.served, "news page fetched")
        pdtest.wait_for(lambda: pdtest.bmp_written(shot) and shown(read_bmp(shot)[2]), 60)
        lt.check(os.path.exists(shot), "window picture written")
        lt.check(not lt.client_runs(game), "client waits for the page to close")
        out = os.path.join(pdtest.BINARY_DIR, out_name)
        shutil.copy(shot, out)
        for pid in lt.launcher_processes(game):
            os.kill(pid, 15)
    return read_bmp(out)


def counts(rows):
    """Pixels of the news page's background, of the progress blocks and of
    the page's red heading."""
    flat = [p for r in rows for p in r]
    page = sum(1 for p in flat if p == 0xFFFDF0)
    blocks = sum(1 for p in flat if p == 0x7CFC9A)
    red = sum(1 for p in flat if (p >> 16) > 0x80 and ((p >> 8) & 0xFF) < 0x40 and (p & 0xFF) < 0x40)
    return page, blocks, red


def shown(rows):
    """The window shows the page and the whole download."""
    page, blocks, red = counts(rows)
    return page > 20000 and blocks >= 66 * 2 and red > 50


# The runs after the news was seen: name, under a window manager, the
# screen's depth, the way a frame reaches the window (None: the display's
# choice). The first is the others' picture.
RUNS = (("nowm", False, 24, None), ("evilwm", True, 24, None), ("depth15", False, 15, "0"),
        ("depth15_renderer", False, 15, "1"), ("depth30", False, 30, "0"), ("depth30_renderer", False, 30, "1"),
        ("depth8", False, 8, None))
CUT = (400, 158)
# Each of those runs downloads this file again (its copy goes first), in
# four pieces, and the patch server holds the last one while the window is
# read: the file's bar stands at three quarters and the whole download's at
# two of its three entries (pdrome.exe, recent.ntc, then this one).
HELD, HELD_PIECES, PIECE = "update.bin", 4, 4096
# A bar's block places (4 pixels apart from its left) fill by the share done,
# rounded up; a block's top row is this colour.
BARS = ((86, 73), (86, 97))
PLACES = 66
HELD_BLOCKS = (math.ceil(PLACES * (HELD_PIECES - 1) / HELD_PIECES), math.ceil(PLACES * 2 / 3))
BLOCK_TOP = [0x7C, 0xFC, 0x9A]


def held_bars(values, widths):
    """A read of a depth-24 screen shows the bars as they stand while the
    last piece is held."""
    if widths != (8, 8, 8):
        return False
    for (left, top), n in zip(BARS, HELD_BLOCKS):
        row = values[top]
        if [list(row[3 * (left + 4 * i):3 * (left + 4 * i) + 3]) == BLOCK_TOP for i in range(PLACES)] != \
                [True] * n + [False] * (PLACES - n):
            return False
    return True


def watch_window(env, game, server, hold, release, accept):
    """Reads what the X server stores of the launcher's cut window
    (pdtest.XServer.values) until accept(read, widths) takes a read, the
    patch server's hold number `hold` ends (its bound passed) or every
    launcher of the game directory has ended; then lets the held piece go.
    Returns the read taken (or None), the number of distinct reads, the last
    of them and the channels' widths."""
    import subprocess

    def held():
        ended = server.holds()[hold:]
        return not ended or ended[0] is None
    x = pdtest.XServer(env["DISPLAY"])
    taken, count, last, widths = None, 0, None, None
    deadline = time.monotonic() + pdtest.patience(30)
    try:
        while taken is None and held() and lt.launcher_processes(game) and time.monotonic() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Launcher$"], env=env,
                                   capture_output=True, text=True).stdout.split()
            for w in found:
                # The window may go between the questions.
                r = subprocess.run(["xdotool", "getwindowgeometry", "--shell", w], env=env, capture_output=True,
                                   text=True)
                g = dict(line.split("=", 1) for line in r.stdout.split()) if r.returncode == 0 else {}
                if (int(g.get("WIDTH", 0)), int(g.get("HEIGHT", 0))) == CUT:
                    values, widths = x.values(CUT[0], CUT[1], int(g["X"]), int(g["Y"]))
                    if values != last:
                        count, last = count + 1, values
                    if accept(values, widths):
                        taken = values
                        break
            time.sleep(0.01)
    finally:
        x.close()
        open(release, "w").close()
    return taken, count, last, widths


def stored(read, widths):
    """A read of a depth-24 screen as a screen of those channel widths stores it."""
    tables = [[pdtest.widen(v, bits) for v in range(256)] for bits in widths]
    return [array.array("H", (tables[i % 3][v] for i, v in enumerate(row))) for row in read]
UNSHOWN = "Launcher: the window cannot be shown on this display (8 bits a pixel); the update goes on without it"


def without_news(url):
    """The runs after the news was seen: the window is cut to the progress
    bars, and the client starts; without a window where none can show."""
    import subprocess
    root = lt.make_root()
    with open(os.path.join(root, "recent.ntc"), "w") as f:
        f.write(url + "\r\n")
    with open(os.path.join(root, HELD), "wb") as f:
        f.write(os.urandom(HELD_PIECES * PIECE))
    game = lt.make_game()
    release = os.path.join(pdtest.temp_dir("pdhold."), "release")
    open(release, "w").close()
    with lt.PatchServer(root, {"block": PIECE, "hold": {".\\" + HELD: release}}) as server:
        # Closed as soon as the download lets it (a close during it is refused).
        lt.run_launcher(game, ["seen"], env={"PDROME_NEWS_CLOSE": "0,1000,3000,10000,30000"})
        lt.check(len(lt.wait_runs(game, 1)) == 1, "the client started after the news")
        reference = None
        for n, (name, managed, depth, way) in enumerate(RUNS, 2):
            # The depth-24 run's read is the others' picture.
            watched = way is not None or name == "nowm"
            os.remove(os.path.join(game, HELD))
            if watched:
                os.remove(release)
            holds = len(server.holds())
            shots = pdtest.temp_dir("pdshots.")
            stderr = os.path.join(shots, "stderr.txt")
            with pdtest.xvfb(depth=depth) as env, pdtest.window_manager(env, managed), open(stderr, "wb") as err:
                env["PDROME_SHOTS"] = shots
                trace = os.path.join(game, "trace.txt")
                os.remove(trace)
                env["PDROME_TRACE"] = trace
                if way:
                    env["SDL_FRAMEBUFFER_ACCELERATION"] = way
                launcher = subprocess.Popen([os.path.join(game, "launcher.exe"), name], env=env, stderr=err)
                # It hands itself over to a copy of its own, which shows the window.
                pdtest.wait_for(lambda: lt.launcher_processes(game), 20)
                if watched:
                    wants = {}

                    def accept(values, widths):
                        if reference is None:
                            return held_bars(values, widths)
                        if widths not in wants:
                            wants[widths] = stored(reference, widths)
                        return values == wants[widths]
                    read, count, last, widths = watch_window(env, game, server, holds, release, accept)
                    want = wants.get(widths)
                launcher.wait(timeout=pdtest.patience(20))
                runs = lt.wait_runs(game, n)
                pdtest.wait_for(lambda: not lt.launcher_processes(game), 30)
            events = pdtest.read_trace(trace)
            lt.check(not [e for e in events if e[0] == "news"], "%s: no news after it was seen: %r" % (name, events))
            lt.check(len(runs) == n and runs[-1]["argv"] == [name], "%s: the client started: %r" % (name, runs))
            # The copy that ran the window ended as it should, not of a signal.
            lt.check(events.count(["exit", "0"]) == 2, "%s: both launchers ended with 0: %r" % (name, events))
            with open(os.path.join(game, HELD), "rb") as f, open(os.path.join(root, HELD), "rb") as g:
                lt.check(f.read() == g.read(), "%s: %s downloaded whole" % (name, HELD))
            with open(stderr, encoding="utf-8", errors="replace") as f:
                said = f.read().splitlines()
            shot = os.path.join(shots, "launcher.bmp")
            if depth == 8:
                lt.check(said.count(UNSHOWN) == 1, "%s: no window, and standard error says so: %r" % (name, said))
                print("ok: %s: no window, said so, and the client starts" % name)
                continue
            lt.check(UNSHOWN.split(":")[0] + ":" not in "\n".join(said), "%s: nothing said: %r" % (name, said))
            lt.check(pdtest.bmp_written(shot), "%s: window picture written" % name)
            out = os.path.join(pdtest.BINARY_DIR, "launcher_window_no_news_%s.bmp" % name)
            shutil.copy(shot, out)
            w, h, rows = read_bmp(out)
            lt.check((w, h) == CUT, "%s: the window cut to the bars: %dx%d" % (name, w, h))
            took = [e for e in events if e[0] == "display"]
            if way:
                expect = ["display", "renderer", "opengl"] if way == "1" else ["display", "picture",
                                                                              "ximage" if depth == 30 else "surface"]
                lt.check(took == [expect], "%s: the display took %r, not %r" % (name, took, expect))
            if watched:
                what = "the bars at %d and %d blocks" % HELD_BLOCKS if want is None else "the picture of nowm"
                lt.check(read is not None, "%s: of %d reads of the window while the piece was held, none holds %s %s" % (
                    name, count, what, first_difference(last, want) if last and want else ""))
                # Read while the last piece was held, which the release file then let go.
                lt.check(server.holds()[holds:] == [True], "%s: the last piece of %s held until the window was "
                         "read, then let go: %r" % (name, HELD, server.holds()[holds:]))
                if reference is None:
                    reference = read
                    pdtest.write_bmp(os.path.join(pdtest.BINARY_DIR, "launcher_window_no_news_held.bmp"), CUT[0],
                                     [bytes(row.tolist()) for row in read])
            print("ok: %s: without news the window is cut to %dx%d and the client starts%s" % (
                name, w, h, ", held at %d and %d blocks as stored at %s bits a channel (%d reads)" % (
                    HELD_BLOCKS + (widths, count)) if watched else ""))


def first_difference(read, want):
    for y, (got, row) in enumerate(zip(read, want)):
        for i in range(0, len(row), 3):
            if list(got[i:i + 3]) != list(row[i:i + 3]):
                return "(first at %d, %d: %r for %r)" % (i // 3, y, list(got[i:i + 3]), list(row[i:i + 3]))
    return ""


def main():
    httpd = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/news.html" % httpd.server_address[1]

    w, h, rows = show(url, "utf8", "launcher_window.bmp")
    page, blocks, red = counts(rows)
    lt.check(page > 20000, "news page background shown (%d px)" % page)
    lt.check(blocks >= 66 * 2, "progress blocks shown (%d px)" % blocks)
    lt.check(red > 50, "the page's heading drawn (%d px)" % red)
    print("ok: window picture %dx%d" % (w, h))

    _, _, euckr = show(url, "euckr", "launcher_window_euckr.bmp")
    left, top, right, bottom = NEWS_RECT
    news = [r[left:right] for r in rows[top:bottom]]
    lt.check(news == [r[left:right] for r in euckr[top:bottom]], "the EUC-KR page shows as the UTF-8 one")
    print("ok: the EUC-KR page shows as the UTF-8 one")
    without_news(url)
    httpd.shutdown()
    print("ok")


main()
