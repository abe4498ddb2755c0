"""The README's demo commands as a user without a display types them
(scripts/demo with each of its arguments, and scripts/demo and
scripts/isolated scripts/demo while another pdrome.exe runs), and what the
README says each leaves: the pages it reached, printed; the pictures in
build/demo-shots/ of each page and of the race's or the match's moments,
with the trace and the servers' logs; the race cut to 25 s, or to the
--race-seconds given; the goals and hits of the game server's cars in the
matches. Each page reached is pictured once, in order, when it has drawn its
first whole frame (or as it was shown when it was left before): the car
previews of the first-car page, the channel list and the room show the car
where a command ends on them, the race page the loading picture the engine
drew, not the room it came from; and the player, who drove nothing, keeps
the level: the results show no level mark. The commands build, stage and run
the build/ tree; another tree's run (the sanitizer tree's) runs the road
scripts/demo takes after its build, tests/servers/demo.py, against its own
staged game directory, and its clients report nothing to the sanitizers."""
import os
import re
import shutil
import subprocess
import sys

import pdtest

sys.path.insert(0, os.path.join(pdtest.SOURCE_DIR, "tests", "servers"))
import scripted  # noqa: E402

# The README's commands are the build/ tree's.
OWN_TREE = os.path.realpath(pdtest.BINARY_DIR) == os.path.realpath(os.path.join(pdtest.SOURCE_DIR, "build"))
OUT = os.path.join(pdtest.SOURCE_DIR, "build", "demo-shots") if OWN_TREE else \
    os.path.join(pdtest.BINARY_DIR, "demo-shots")
DEMO = os.path.join(pdtest.SOURCE_DIR, "tests", "servers", "demo.py")

# The command, the pages it reaches in that order, ending on the last (the
# race page and the room again in the race demos), the pictures it leaves
# besides the pages', and what the game server's log shows: the race's
# length from its clock's start to the standings (at least, and less than),
# or the match's score.
CASES = [
    (["scripts/demo"], ["0", "2"], [], None),
    (["scripts/demo", "first-car"], ["0", "1"], [], None),
    (["scripts/demo", "race"], ["8", "4"], ["countdown", "race", "banner", "results"], ("length", 25000, None)),
    # Ended within the countdown, before its picture (frame 230) and the race's (frame 300).
    (["scripts/demo", "--race-seconds", "6", "race"], ["8", "4"], ["banner", "results"], ("length", 6000, 25000)),
    (["scripts/demo", "soccer"], ["8", "4"], ["kickoff", "play", "goal", "banner", "results"], ("score", 1, 2)),
    (["scripts/demo", "battle"], ["8", "4"], ["kickoff", "play", "banner", "results"], ("score", 4, 5)),
]


# The car previews of the pages (inside their frames), on the lists' and
# previews' colour RGB(0, 101, 122).
PREVIEWS = {"1": (234, 286, 411, 447), "2": (247, 117, 425, 279), "4": (439, 312, 546, 400)}
PREVIEW_BACK = bytes((0, 101, 122))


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


def check_pictures(command, shots, moments):
    """Each page pictured once it has drawn, in the order reached, the car in
    the preview of the page the command ends on (one it passes through at
    the lobby's pace, as on the race demos' way into the room, may be left
    before its first whole frame, and is pictured as it was shown); after a
    race the room's picture is not the race's, and a race's results show no
    level mark."""
    what = " ".join(command)
    traced = [e[1] for e in pdtest.read_trace(os.path.join(OUT, "trace.txt")) if e[0] == "page"]
    pages = [(f[5:-4][4:], os.path.join(OUT, f)) for f in shots if f[5:-4].startswith("page")]
    assert collapsed([p for p, _ in pages]) == collapsed(traced), (what, traced, pages)
    page, path = pages[-1]
    if page in PREVIEWS:
        assert preview_ink(path, page) > 100, "%s: no car in the preview of %s" % (what, path)
    if "results" in moments:
        room = [path for page, path in pages if page == "4"][0]
        race = [path for page, path in pages if page == "8"][0]
        assert alike(room, race) < 0.1, "%s: the race page's picture shows the room" % what
    if "race" in command:
        results = [os.path.join(OUT, f) for f in shots if f.endswith("_results.bmp")]
        assert pdtest.level_mark_pixels(results[0]) == 0, "%s: a level mark on the results" % what


def this_tree(command):
    """A command of the README as this tree runs it: as it is on the build/
    tree; on another, scripts/demo's last step (demo.py) on this tree's
    staged game directory, writing into its demo-shots/."""
    if OWN_TREE:
        return command
    at = command.index("scripts/demo")
    return command[:at] + [sys.executable, DEMO, "--game", pdtest.GAME_DIR, "--out", OUT] + command[at + 1:]


def demo(command):
    """Runs a command of the README from the repository, without a display:
    (exit code, what it printed). Nothing it printed is a sanitizer's
    report."""
    env = dict(os.environ, PD_E2E_PATIENCE=str(pdtest.PATIENCE))
    for k in ("DISPLAY", "WAYLAND_DISPLAY", "PDROME_HEADLESS", "PDROME_SHOTS", "PDROME_TRACE", "PDROME_ANSWERS"):
        env.pop(k, None)
    r = subprocess.run(this_tree(command), cwd=pdtest.SOURCE_DIR, env=env, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, timeout=pdtest.patience(300))
    output = r.stdout.decode("utf-8", "replace")
    reports = [line for line in output.splitlines() if any(m in line for m in pdtest.SANITIZER_MARKS)]
    assert not reports, "%s: %s" % (" ".join(command), "\n".join(reports))
    return r.returncode, output


def reached(output):
    m = re.search(r"^demo: pages reached: (.*)$", output, re.M)
    assert m, output[-3000:]
    return m.group(1).split()


def check(command, pages, moments, game):
    # The servers add to their logs there: each command's own, from nothing.
    shutil.rmtree(OUT, ignore_errors=True)
    code, output = demo(command)
    what = " ".join(command)
    assert code == 0, "%s ended with %d:\n%s" % (what, code, output[-3000:])
    got = reached(output)
    seen = iter(got)
    assert all(p in seen for p in pages) and got[-1] == pages[-1], "%s reached %r" % (what, got)
    shots = sorted(f for f in os.listdir(OUT) if f.endswith(".bmp"))
    tags = [f[5:-4] for f in shots]
    # A picture of each page it reached, and of each moment, each written whole.
    assert sorted(set(t for t in tags if t.startswith("page"))) == sorted({"page" + p for p in got}), (what, tags)
    assert sorted(t for t in tags if not t.startswith(("page", "msgbox", "popup", "sysbox"))) == sorted(moments), \
        (what, tags)
    assert all(pdtest.bmp_written(os.path.join(OUT, f)) for f in shots), (what, shots)
    check_pictures(command, shots, moments)
    # Each log is there; the game server's stays empty without a race.
    for f in ("trace.txt", "lobby.log", "game.log"):
        assert os.path.exists(os.path.join(OUT, f)), (what, f)
    assert pdtest.read_trace(os.path.join(OUT, "trace.txt")) and scripted.read_log(os.path.join(OUT, "lobby.log")), what
    if moments:
        assert re.search(r"^demo: frame \d+ car \d+ at x ", output, re.M), "%s printed no car: %s" % (what, output)
    log = scripted.read_log(os.path.join(OUT, "game.log"))
    out = lambda name: [r for r in log if r.get("dir") == "out" and r.get("name") == name]  # noqa: E731
    if game and game[0] == "length":
        length = out("RaceStandings")[0]["t_ms"] - out("RaceClockStart")[0]["t_ms"]
        assert length >= game[1] - 100 and (game[2] is None or length < game[2]), (what, length)
    if game and game[0] == "score":
        standings = out("ArenaStandings")[0]["fields"]
        assert (standings["score0"], standings["score1"]) == game[1:], (what, standings)
    print("ok: %s: pages %s, %d pictures" % (what, " ".join(got), len(shots)))


def guard_cases():
    """While another pdrome.exe runs on the machine, the demo still reaches
    its pages: it runs in a process namespace of its own, where the client's
    guard sees only the demo's programs (and so does scripts/isolated
    scripts/demo); the other program runs on."""
    other = os.path.join(pdtest.temp_dir("pdother."), "pdrome.exe")
    shutil.copy(shutil.which("sleep"), other)
    proc = subprocess.Popen([other, "600"])
    try:
        for command in (["scripts/demo"], ["scripts/isolated", "scripts/demo"]):
            code, output = demo(command)
            assert code == 0 and reached(output) == ["0", "2"], (code, output[-3000:])
            assert "demo: in a process namespace of its own" in output, output[-3000:]
            assert proc.poll() is None, "the other pdrome.exe ended"
            print("ok: %s beside another pdrome.exe: pages 0 2" % " ".join(command))
    finally:
        pdtest.stop(proc)


def main():
    if not OWN_TREE:
        print("the demo's road on", pdtest.GAME_DIR)
    for case in CASES:
        check(*case)
    guard_cases()
    return 0


if __name__ == "__main__":
    sys.exit(main())
