"""scripts/demo launcher as the README gives it: the launcher, from a copy
of the staged game directory, against the patch server serving the demo's
site. It fetches the site's file byte-exact, fetches the archive, unpacks
it and deletes it, fetches recent.ntc and names its news page; the client
it then starts with the demo's login reaches the channel list.
- headless: the news page closes by itself, and the demo prints what it
  found and the pages the client reached.
- window: on an Xvfb the launcher's window shows the news page (its
  background in the news box), fetched from the patch server's web port
  with its pictures; a click on the news page's close button starts the
  client in its window, and the demo ends when the client is closed.
The commands run the build/ tree; another tree (the sanitizer tree's) runs
their last step, tests/servers/demo.py, on its own staged game directory."""
# ctest-cases: headless window
import os
import re
import shutil
import subprocess
import sys
import zipfile

import pdtest

sys.path.insert(0, os.path.join(pdtest.SOURCE_DIR, "tests", "servers"))
import scripted  # noqa: E402

OWN_TREE = os.path.realpath(pdtest.BINARY_DIR) == os.path.realpath(os.path.join(pdtest.SOURCE_DIR, "build"))
DEMO = os.path.join(pdtest.SOURCE_DIR, "tests", "servers", "demo.py")
NEWS_BACK = (0x10, 0x28, 0x4A)  # the demo news page's bgcolor
NEWS = (2, 161, 396, 331)       # the window's news box: left, top, right, bottom
NEWS_CLOSE = (386, 170)         # the centre of the news page's close button


def command(out):
    """The README's command as this tree runs it, writing into out."""
    if OWN_TREE:
        return ["scripts/demo", "--out", out, "launcher"]
    return [sys.executable, DEMO, "--game", pdtest.GAME_DIR, "--out", out, "launcher"]


def start(out, env):
    env = dict(env, PD_E2E_PATIENCE=str(pdtest.PATIENCE))
    for k in ("PDROME_HEADLESS", "PDROME_TRACE", "PDROME_ANSWERS", "PDROME_NEWS_CLOSE"):
        env.pop(k, None)
    return subprocess.Popen(command(out), cwd=pdtest.SOURCE_DIR, env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT)


def finish(proc):
    """(exit code, what the demo printed); nothing of it a sanitizer's report."""
    output = proc.communicate(timeout=pdtest.patience(300))[0].decode("utf-8", "replace")
    reports = [line for line in output.splitlines() if any(m in line for m in pdtest.SANITIZER_MARKS)]
    assert not reports, "\n".join(reports)
    return proc.returncode, output


def printed(output, what):
    m = re.search(r"^demo: %s: (.*)$" % what, output, re.M)
    assert m, (what, output[-3000:])
    return m.group(1).split()


def check_patched(out, output):
    """The game copy holds what the site sent; the launcher asked for the
    list, recent.ntc and the two files; the client logged in with the
    demo's ticket and reached the channel list."""
    assert "demo: in a process namespace of its own" in output, output[-3000:]
    site, game = os.path.join(out, "launcher-site", "patch"), os.path.join(out, "launcher-game")
    with open(os.path.join(site, "patched", "readme.txt"), "rb") as f, \
            open(os.path.join(game, "patched", "readme.txt"), "rb") as g:
        assert f.read() == g.read(), "the fetched file differs"
    with zipfile.ZipFile(os.path.join(site, "patched", "pack.zip")) as z:
        for entry in z.infolist():
            with open(os.path.join(game, "patched", *entry.filename.split("/")), "rb") as g:
                assert g.read() == z.read(entry), entry.filename
    assert not os.path.exists(os.path.join(game, "patched", "pack.zip")), "the archive stayed"
    asked = [bytes.fromhex(r["hex"])[8:] for r in scripted.read_log(os.path.join(out, "patch.log"))
             if r["port"] == "patch"]
    for name in (b"filelist", b"recent.ntc", b".\\patched\\readme.txt", b".\\patched\\pack.zip"):
        assert name in asked, (name, asked)
    assert printed(output, "fetched") == ["patched/readme.txt"], output
    assert printed(output, "unpacked") == ["patched/pack/notes.txt", "patched/pack/banner.png"], output
    pages = printed(output, "pages reached")
    assert pages[:1] == ["0"] and "2" in pages, pages
    logins = [r for r in scripted.read_log(os.path.join(out, "lobby.log"))
              if r.get("dir") == "in" and r.get("name") == "LoginRequest"]
    assert logins and logins[0]["fields"]["ticket"] == "DEMO-TICKET", logins
    with open(os.path.join(site, "recent.ntc")) as f:
        return f.readline().strip()


def headless():
    out = pdtest.temp_dir("pddemo.")
    env = dict(os.environ)
    for k in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(k, None)
    code, output = finish(start(out, env))
    assert code == 0, (code, output[-3000:])
    url = check_patched(out, output)
    assert printed(output, "news page named") == [url], output
    assert [e[1] for e in pdtest.read_trace(os.path.join(out, "trace.txt")) if e[0] == "news"] == [url]
    print("ok: headless: fetched, unpacked, news page named", url, "and the client reached",
          printed(output, "pages reached"))


def news_shown(shot):
    if not pdtest.bmp_written(shot):
        return False
    try:
        rows = pdtest.read_bmp(shot)[2]
    except (OSError, AssertionError):
        return False  # replaced while it was read
    left, top, right, bottom = NEWS
    back = bytes(NEWS_BACK)
    return sum(rows[y][3 * x:3 * x + 3] == back for y in range(top, bottom, 4) for x in range(left, right, 4)) > 500


def window(env):
    out = pdtest.temp_dir("pddemo.")
    shots = pdtest.temp_dir("pdshots.")
    proc = start(out, dict(env, PDROME_SHOTS=shots))
    try:
        shot = os.path.join(shots, "launcher.bmp")
        assert pdtest.wait_for(lambda: news_shown(shot), 60), "the launcher's window never showed the news page"
        log = os.path.join(out, "patch.log")
        web = lambda: [r["path"] for r in scripted.read_log(log) if r["port"] == "web"]  # noqa: E731
        for path in ("/news/index.html", "/news/banner.png", "/news/quad.gif", "/news/quad.jpg"):
            assert pdtest.wait_for(lambda: path in web(), 30), (path, web())
        ids = pdtest.find_windows(env, "--name", "^Launcher$")
        assert ids, "no launcher window"
        geo = subprocess.run(["xdotool", "getwindowgeometry", "--shell", ids[0]], env=env, stdout=subprocess.PIPE,
                             check=True).stdout.decode()
        g = dict(line.split("=", 1) for line in geo.split())
        trace = os.path.join(out, "trace.txt")
        unpacked = os.path.join(out, "launcher-game", "patched", "pack", "notes.txt")
        assert pdtest.wait_for(lambda: os.path.exists(unpacked), 60), "the archive was never unpacked"
        # The files are in; a close that still comes before the download's
        # end is answered by the launcher's "Downloading.." box, which a
        # player answers before closing again.
        for _ in range(3):
            boxes = len([e for e in pdtest.read_trace(trace) if e[0] == "box"])
            subprocess.run(["xdotool", "mousemove", str(int(g["X"]) + NEWS_CLOSE[0]),
                            str(int(g["Y"]) + NEWS_CLOSE[1]), "click", "1"], env=env, check=True)
            assert pdtest.wait_for(lambda: ["page", "0"] in pdtest.read_trace(trace) or
                                   len([e for e in pdtest.read_trace(trace) if e[0] == "box"]) > boxes, 60), \
                "neither the client nor a box came: %r" % pdtest.read_trace(trace)
            if ["page", "0"] in pdtest.read_trace(trace):
                break
            box = pdtest.find_windows(env, "--name", "^kidupdate$")
            assert box, "no box window"
            subprocess.run(["xdotool", "windowfocus", "--sync", box[0], "key", "Return"], env=env, check=True)
            search = ["xdotool", "search", "--onlyvisible", "--name", "^kidupdate$"]
            assert pdtest.wait_for(lambda: subprocess.run(search, env=env, stdout=subprocess.DEVNULL).returncode != 0,
                                   30), "the box stayed"
        assert pdtest.wait_for(lambda: ["page", "2"] in pdtest.read_trace(trace), 60), \
            "the client never reached the channel list: %r" % pdtest.read_trace(trace)
        client = pdtest.find_windows(env, "--name", "^Plinkerdrome$")
        assert client, "no client window"
        subprocess.run(["xdotool", "windowfocus", "--sync", client[0], "key", "alt+F4"], env=env, check=True)
        code, output = finish(proc)
    finally:
        pdtest.stop(proc)
    assert code == 0, (code, output[-3000:])
    check_patched(out, output)
    assert "/news/index.html" in printed(output, "news page requests"), output
    print("ok: window: the news page shown with its pictures; its close button started the client")


def main():
    pdtest.isolate()
    case = sys.argv[1] if len(sys.argv) > 1 else "headless"
    if case == "headless":
        headless()
        return 0
    if not shutil.which("Xvfb") or not shutil.which("xdotool"):
        return pdtest.skip("no Xvfb or xdotool (scripts/setup installs them)")
    with pdtest.xvfb() as env:
        window(env)
    return 0


if __name__ == "__main__":
    sys.exit(main())
