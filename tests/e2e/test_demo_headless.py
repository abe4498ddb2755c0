"""The demos as scripts/demo runs them without a display (tests/servers/
demo.py, headless): the plain demo until the channel list, a new player's
until the first-car page, the race demo (its race cut to 6 s) until it is
back in the room. Each page it reaches is pictured once, when it has drawn
its first whole frame: the car previews of the first-car page, the channel
list and the room show the car, the race page shows the loading picture the
engine drew, not the room it came from. The player, who drove nothing,
keeps the level: the results show no level mark. The pictures are kept in
build/e2e-demo-headless/<demo>/."""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdtest  # noqa: E402

OUT = os.path.join(pdtest.BINARY_DIR, "e2e-demo-headless")
DEMO = os.path.join(pdtest.SOURCE_DIR, "tests", "servers", "demo.py")

# The car previews of the pages (inside their frames), on the lists' and
# previews' colour RGB(0, 101, 122).
PREVIEWS = {1: (234, 286, 411, 447), 2: (247, 117, 425, 279), 4: (439, 312, 546, 400)}
PREVIEW_BACK = bytes((0, 101, 122))


def pictures(out):
    """(page, path) of the page pictures, in the order they were taken."""
    names = sorted(f for f in os.listdir(out) if f.endswith(".bmp") and "_page" in f)
    return [(int(f[:-4].split("_page")[1]), os.path.join(out, f)) for f in names]


def collapsed(pages):
    """The pages without a repeat of the one before."""
    return [p for i, p in enumerate(pages) if i == 0 or pages[i - 1] != p]


def preview_ink(path, page):
    """The pixels of the page's car preview that are not its backing."""
    _, _, rows = pdtest.read_bmp(path)
    left, top, right, bottom = PREVIEWS[page]
    return sum(rows[y][3 * x:3 * x + 3] != PREVIEW_BACK for y in range(top, bottom) for x in range(left, right))


def alike(a, b):
    """The share of the pixels two pictures of the frame have alike."""
    _, _, ra = pdtest.read_bmp(a)
    _, _, rb = pdtest.read_bmp(b)
    same = sum(pa == pb for x, y in zip(ra, rb) for pa, pb in zip(zip(*[iter(x)] * 3), zip(*[iter(y)] * 3)))
    return same / (640.0 * 480.0)


def main():
    shutil.rmtree(OUT, ignore_errors=True)
    game = pdtest.game_copy()
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "PDROME_SHOTS")}
    # One after another: the client's single-run guard lets one run at a time.
    for demo in ("plain", "first-car", "race"):
        out = os.path.join(OUT, demo)
        os.makedirs(out)
        args = [sys.executable, DEMO, "--game", game, "--out", out, "--race-seconds", "6"]
        proc = subprocess.Popen(args + ([] if demo == "plain" else [demo]), env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            assert proc.wait(pdtest.patience(120)) == 0, "the %s demo did not reach its last page" % demo
        finally:
            pdtest.stop(proc)
        reached = [int(e[1]) for e in pdtest.read_trace(os.path.join(out, "trace.txt")) if e[0] == "page"]
        shot = pictures(out)
        assert collapsed([p for p, _ in shot]) == collapsed(reached), (demo, reached, shot)
        for page, path in shot:
            if page in PREVIEWS:
                assert preview_ink(path, page) > 100, "%s: no car in the preview of %s" % (demo, path)
        if demo == "race":
            room, race = [path for page, path in shot if page == 4][0], [path for page, path in shot if page == 8][0]
            assert alike(room, race) < 0.1, "the race page's picture shows the room"
            results = [f for f in os.listdir(out) if f.endswith("_results.bmp")]
            assert results, os.listdir(out)
            assert pdtest.level_mark_pixels(os.path.join(out, results[0])) == 0, "a level mark on the results"
    print("pictures saved in", OUT)
    return 0


if __name__ == "__main__":
    sys.exit(main())
