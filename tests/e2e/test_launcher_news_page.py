"""The launcher's news page on a real display (Xvfb), served by a loopback
HTTP server and named in recent.ntc, as a page of its time is written:
- pictures: the page's pictures (PNG, a GIF drawn at twice its size, a
  JPEG, one that is missing) are requested relative to the page and drawn
  where the layout puts them, through their transparency; the body's
  bgcolor, text and link colours apply; "A&nbsp;B" shows a space between
  A and B, not a "?".
- scroll: a page far taller than the box scrolls to its end under the wheel
  (X button 5, sent by xdotool), the scroll bar's thumb going down with it,
  and a click on a link at the end opens the next page in the box.
- deep_<kind>: a page nested 10,000 and 100,000 deep (tables, divs, bold,
  lists, spans with a style, fonts, quotes) shows, bounded, or (100,000
  deep) as a line that says it is too complex or past the size limit, and
  its close control starts the client within 10 s and ends the launcher
  within 15 s, its peak memory bounded.
The window's pictures are saved in the build tree as
launcher_news_<case>*.bmp."""
# ctest-cases: pictures scroll deep_table deep_div deep_b deep_ul deep_span deep_font deep_blockquote
import http.server
import os
import shutil
import subprocess
import sys
import threading
import time

import launchertest as lt
import pdtest

lt.enter_namespaces()

FIXTURES = os.path.join(pdtest.SOURCE_DIR, "tests", "fixtures", "news")
NEWS = (2, 161, 396, 331)  # the window's news rectangle: left, top, right, bottom
CLOSE_CENTRE = (NEWS[2] - 2 - 15 // 2, NEWS[1] + 2 + 15 // 2)  # the page's close control, 15 x 15
THUMB = (0x7C, 0xFC, 0x9A)

PICTURES_PAGE = """<html><head><meta charset="utf-8"><title>news</title></head>
<body bgcolor="#204080" text="#ffff00" link="#00ff00" style="margin:4px">
<img src="pics/quad.png"> <img src="../quad.gif" width="80" height="60"> <img src="quad.jpg"> <img src="missing.png">
<p style="color:#ff00ff">A&nbsp;B</p>
<p>새 소식 &copy; 2024 &#8226; <a href="next.html">다음 &raquo;</a></p>
</body></html>"""

TALL_PAGE = ("<html><body style='margin:2px'><p style='color:#0000ff;margin:0'>TOP OF THE NEWS</p>" +
             "".join("<p style='margin:0'>%d번째 소식: 새 트랙이 열렸습니다</p>" % i for i in range(60)) +
             "<p style='margin:0'><a style='color:#ff0000' href='next.html'>NEXT PAGE</a></p></body></html>")

NEXT_PAGE = "<html><body bgcolor='#336699'><p>the next page</p></body></html>"


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


class Web(http.server.BaseHTTPRequestHandler):
    files = {}
    asked = []

    def do_GET(self):
        Web.asked.append(self.path)
        body, kind = Web.files.get(self.path, (None, None))
        if body is None:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *a):
        pass


def rgb(rows, x, y):
    r = rows[y]
    return tuple(r[3 * x:3 * x + 3])


def news_pixels(rows):
    left, top, right, bottom = NEWS
    return [rgb(rows, x, y) for y in range(top, bottom) for x in range(left, right)]


def bounds(rows, colour, area=NEWS):
    """The smallest (left, top, right, bottom) holding the pixels of a colour."""
    left, top, right, bottom = area
    xs, ys = [], []
    for y in range(top, bottom):
        for x in range(left, right):
            if rgb(rows, x, y) == colour:
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1) if xs else None


class Launcher:
    """The launcher showing the news at url on its own Xvfb; the page stays
    after the download, until it is closed."""

    def __init__(self, url):
        self.root = lt.make_root()
        with open(os.path.join(self.root, "recent.ntc"), "w") as f:
            f.write(url + "\r\n")
        self.game = lt.make_game()
        self.shots = pdtest.temp_dir("pdshots.")
        self.shot = os.path.join(self.shots, "launcher.bmp")

    def __enter__(self):
        self.x = pdtest.xvfb()
        self.env = self.x.__enter__()
        self.server = lt.PatchServer(self.root)
        self.env["PDROME_SHOTS"] = self.shots
        self.env["PDROME_TRACE"] = os.path.join(self.game, "trace.txt")
        subprocess.Popen([os.path.join(self.game, "launcher.exe"), "arg"],
                         env=self.env).wait(timeout=pdtest.patience(20))
        return self

    def __exit__(self, *a):
        for pid in lt.launcher_processes(self.game):
            os.kill(pid, 15)
        pdtest.wait_for(lambda: not lt.launcher_processes(self.game), 20)
        self.server.stop()
        self.x.__exit__(*a)

    def picture(self):
        if not pdtest.bmp_written(self.shot):
            return None
        try:
            return pdtest.read_bmp(self.shot)[2]
        except (OSError, AssertionError):
            return None  # replaced while it was read

    def wait_picture(self, shown, seconds=30):
        """The window's picture once shown(rows) holds, else the last one."""
        last = []

        def look():
            rows = self.picture()
            if rows:
                last[:] = [rows]
            return rows is not None and shown(rows)
        pdtest.wait_for(look, seconds)
        return last[0] if last else None

    def save(self, name):
        shutil.copy(self.shot, os.path.join(pdtest.BINARY_DIR, name))

    def window(self):
        ids = pdtest.find_windows(self.env, "--name", "^Launcher$")
        lt.check(ids, "the launcher's window is on the screen")
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", ids[0]], env=self.env,
                             stdout=subprocess.PIPE, check=True).stdout.decode()
        geo = dict(line.split("=", 1) for line in out.split())
        return ids[0], int(geo["X"]), int(geo["Y"])

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, check=True, timeout=pdtest.patience(10))


def serve(files):
    Web.files = files
    Web.asked = []
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Web)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return httpd, "http://127.0.0.1:%d" % httpd.server_address[1]


def pictures():
    httpd, base = serve({
        "/news/page.html": (PICTURES_PAGE.encode("utf-8"), "text/html; charset=utf-8"),
        "/news/pics/quad.png": (fixture("quad.png"), "image/png"),
        "/quad.gif": (fixture("quad.gif"), "image/gif"),
        "/news/quad.jpg": (fixture("quad.jpg"), "image/jpeg"),
    })
    red, blue, back = (255, 0, 0), (0, 0, 255), (0x20, 0x40, 0x80)

    def jpeg_columns(rows, gif):
        """The columns right of the GIF that show the JPEG's red quarter
        (near red: JPEG is lossy), on a row of the line's lower half."""
        return [x for x in range(gif[2], NEWS[2])
                if all(abs(a - b) < 24 for a, b in zip(rgb(rows, x, gif[1] + 7), red))]

    def drawn(rows):
        px = news_pixels(rows)
        # The PNG at its size and the GIF at twice it: a red and a blue
        # quarter each, 20 x 15 and 40 x 30; then the JPEG.
        if px.count(red) != 1500 or px.count(blue) != 1500:
            return False
        gif = bounds(rows, blue, (NEWS[0] + 44, NEWS[1], NEWS[2], NEWS[3]))
        return gif is not None and len(jpeg_columns(rows, gif)) >= 18
    with Launcher(base + "/news/page.html") as run:
        rows = run.wait_picture(drawn)
        run.save("launcher_news_pictures.bmp")
        lt.check(rows is not None, "the window's picture was written")
        # The missing picture draws nothing, so its request may come after
        # the others are drawn.
        pdtest.wait_for(lambda: len(Web.asked) >= 5, 30)
        asked = sorted(Web.asked)
        lt.check(asked == ["/news/missing.png", "/news/page.html", "/news/pics/quad.png", "/news/quad.jpg",
                           "/quad.gif"], "the page and each picture asked for once: %r" % asked)
        px = news_pixels(rows)
        lt.check(drawn(rows), "the PNG and the GIF drawn: %d red, %d blue pixels" % (px.count(red), px.count(blue)))
        # Laid out on one line: the PNG first, the GIF right of it, the JPEG
        # right of that, its red quarter near red.
        png = bounds(rows, red, (NEWS[0], NEWS[1], NEWS[0] + 44, NEWS[3]))
        gif = bounds(rows, blue, (NEWS[0] + 44, NEWS[1], NEWS[2], NEWS[3]))
        lt.check(png and png[0] == NEWS[0] + 4 and (png[2] - png[0], png[3] - png[1]) == (20, 15),
                 "the PNG's red quarter at the left: %r" % (png,))
        lt.check(gif and (gif[2] - gif[0], gif[3] - gif[1]) == (40, 30) and gif[1] >= png[1],
                 "the GIF's blue quarter, at twice its size, right of it: %r" % (gif,))
        jpeg = jpeg_columns(rows, gif)
        lt.check(len(jpeg) >= 18, "the JPEG's red quarter right of the GIF: %d columns" % len(jpeg))
        # The transparent quarters show the body's colour, which fills the box.
        lt.check(px.count(back) > 30000, "the body's bgcolor: %d pixels" % px.count(back))
        lt.check(px.count((255, 255, 0)) > 15, "the body's text colour on its text")
        lt.check(px.count((0, 255, 0)) > 15, "the body's link colour on its link")
        # "A&nbsp;B": A, a space's worth of background, B; a "?" would fill it.
        a = bounds(rows, (255, 0, 255))
        lt.check(a is not None, "the magenta A and B drawn")
        inked = [any(rgb(rows, x, y) != back for y in range(a[1], a[3])) for x in range(a[0], a[2])]
        gap = max(len(run_) for run_ in "".join("x" if i else " " for i in inked).split("x"))
        lt.check(gap >= 4, "a space between A and B, no \"?\": %d blank columns" % gap)
        print("ok: the pictures drawn, the body's colours, A&nbsp;B without \"?\"")
    httpd.shutdown()


def scroll():
    httpd, base = serve({
        "/news/tall.html": (TALL_PAGE.encode("utf-8"), "text/html; charset=utf-8"),
        "/news/next.html": (NEXT_PAGE.encode("utf-8"), "text/html"),
    })
    blue, red = (0, 0, 255), (255, 0, 0)

    def near(colour):
        return lambda p: all(abs(a - b) < 64 for a, b in zip(p, colour))
    with Launcher(base + "/news/tall.html") as run:
        top = run.wait_picture(lambda rows: any(map(near(blue), news_pixels(rows))))
        lt.check(top is not None and any(map(near(blue), news_pixels(top))), "the page's top shown")
        run.save("launcher_news_scroll_top.bmp")
        lt.check(not any(map(near(red), news_pixels(top))), "its end is out of the box")
        thumb_top = bounds(top, THUMB)
        lt.check(thumb_top is not None, "a scroll bar with its thumb")
        wid, wx, wy = run.window()
        # The wheel over the page, turned towards the player.
        run.xdotool("mousemove", "--sync", wx + 150, wy + 240)
        run.xdotool("click", "--repeat", 40, "--delay", 20, 5)
        end = run.wait_picture(lambda rows: any(map(near(red), news_pixels(rows))))
        run.save("launcher_news_scroll_end.bmp")
        lt.check(end is not None and any(map(near(red), news_pixels(end))), "the wheel scrolled to the page's end")
        lt.check(not any(map(near(blue), news_pixels(end))), "its top went out of the box")
        thumb_end = bounds(end, THUMB)
        lt.check(thumb_end[1] > thumb_top[1] + 60, "the thumb went down: %r, %r" % (thumb_top, thumb_end))
        # The link at the end opens the next page in the box.
        link = bounds(end, red)
        run.xdotool("mousemove", "--sync", wx + (link[0] + link[2]) // 2, wy + (link[1] + link[3]) // 2)
        run.xdotool("click", 1)
        nxt = run.wait_picture(lambda rows: news_pixels(rows).count((0x33, 0x66, 0x99)) > 30000)
        run.save("launcher_news_scroll_next.bmp")
        lt.check(Web.asked == ["/news/tall.html", "/news/next.html"], "the link followed: %r" % Web.asked)
        lt.check(nxt is not None and news_pixels(nxt).count((0x33, 0x66, 0x99)) > 30000, "the next page shown")
        print("ok: the wheel scrolled the page to its end, and its link opened the next page")
    httpd.shutdown()


# One level of each deep page; none is ever closed.
DEEP = {
    "table": "<table><tr><td>", "div": "<div>", "b": "<b>", "ul": "<ul><li>",
    "span": "<span style='color:#ff0000;font-size:13px'>", "font": "<font color='#ff0000' size='3'>",
    "blockquote": "<blockquote>",
}
DEPTHS = (10000, 100000)
DEEP_BACK = (0x33, 0x66, 0x99)
BLOCK = (0x7C, 0xFC, 0x9A)  # the progress blocks' top rows
PEAK_MB = 300


def peak_mb(pids):
    """The highest peak resident memory (VmHWM) of the processes, in MB."""
    peak = 0
    for pid in pids:
        try:
            with open("/proc/%d/status" % pid) as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        peak = max(peak, int(line.split()[1]) // 1024)
        except OSError:
            pass
    return peak


def sanitized(program):
    with open(program, "rb") as f:
        return b"AddressSanitizer" in f.read()


def deep(kind):
    for depth in DEPTHS:
        page = "<html><body bgcolor='#336699'>" + DEEP[kind] * depth + "the innermost news</body></html>"
        httpd, base = serve({"/news/deep.html": (page.encode("utf-8"), "text/html")})

        def outcome(rows):
            """What the news box shows: the bounded page on its colour, a
            line on white that says the page is too complex (or, past the
            launcher's size limit for a page, that it could not be loaded),
            or None for nothing yet; False while the download's bars are not
            full."""
            if sum(1 for y in range(0, NEWS[1]) for x in range(len(rows[y]) // 3) if rgb(rows, x, y) == BLOCK) < 132:
                return False
            px = news_pixels(rows)
            if px.count(DEEP_BACK) > 20000:
                return "bounded"
            # Text left of the close control's column.
            line = [rgb(rows, x, y) for y in range(NEWS[1], NEWS[1] + 40) for x in range(NEWS[0], NEWS[2] - 24)]
            if px.count((255, 255, 255)) > 20000 and sum(1 for p in line if max(p) < 96) > 20:
                return "a line"
            return None
        with Launcher(base + "/news/deep.html") as run:
            limit = PEAK_MB * (3 if sanitized(os.path.join(run.game, "launcher.exe")) else 1)
            if depth == 10000:
                # Parsed well within its budget: the bounded page is drawn,
                # then closed.
                rows = run.wait_picture(lambda r: outcome(r) in ("bounded", "a line"), 60)
                run.save("launcher_news_deep_%s_%d.bmp" % (kind, depth))
                shown = outcome(rows) if rows else None
                lt.check(shown == "bounded", "%s x%d: the bounded page drawn: %s" % (kind, depth, shown))
            else:
                # Closed as soon as the download is done, while the page may
                # still be parsed: the close waits for no page.
                rows = run.wait_picture(lambda r: outcome(r) is not False, 60)
                lt.check(rows and outcome(rows) is not False, "%s x%d: the download done" % (kind, depth))
                shown = outcome(rows) or "nothing yet"
            pids = lt.launcher_processes(run.game)
            lt.check(pids, "%s x%d: the launcher runs" % (kind, depth))
            wid, wx, wy = run.window()
            close = CLOSE_CENTRE
            run.xdotool("mousemove", "--sync", wx + close[0], wy + close[1])
            run.xdotool("click", 1)
            t0 = time.monotonic()
            peak = [peak_mb(pids)]

            def watch(done):
                peak[0] = max(peak[0], peak_mb(pids))
                return done()
            started = pdtest.wait_for(lambda: watch(lambda: lt.client_runs(run.game)), 30)
            t_started = time.monotonic() - t0
            ended = pdtest.wait_for(lambda: watch(lambda: not lt.launcher_processes(run.game)), 30)
            t_ended = time.monotonic() - t0
            lt.check(started and t_started < 10, "%s x%d: the client started %.1f s after the close click" %
                     (kind, depth, t_started))
            lt.check(ended and t_ended < 15, "%s x%d: the launcher ended %.1f s after it" % (kind, depth, t_ended))
            lt.check(0 < peak[0] <= limit, "%s x%d: peak memory %d MB (at most %d)" % (kind, depth, peak[0], limit))
            print("ok: %s x%d: %s; the client started %.1f s after the close click, the launcher ended at %.1f s, "
                  "peak %d MB" % (kind, depth, shown, t_started, t_ended, peak[0]))
        httpd.shutdown()


def main():
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            return pdtest.skip("no %s (scripts/setup installs it)" % tool)
    case = sys.argv[1] if len(sys.argv) > 1 else None
    cases = [("pictures", pictures), ("scroll", scroll)]
    cases += [("deep_" + kind, lambda kind=kind: deep(kind)) for kind in DEEP]
    for name, run in cases:
        if case in (None, name):
            run()
    print("ok")
    return 0


sys.exit(main())
