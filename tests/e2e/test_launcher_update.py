"""The launcher brings a game directory up to date from the patch server:
exact first packets, files byte-exact with their listed times, a zip archive
unpacked and deleted, the client started once with the launcher's arguments;
a second run downloads nothing."""
import os
import struct
import time
import zipfile

import launchertest as lt

lt.enter_namespaces()

STAMP = "20240315123456"
ARGS = ["-host", "1.2.3.4 5", "", "ticket=x;y"]


def main():
    game = lt.make_game()
    root = lt.make_root()
    track = os.urandom(30001)
    os.makedirs(os.path.join(root, "data", "local", "austr"))
    with open(os.path.join(root, "data", "local", "austr", "track.dat"), "wb") as f:
        f.write(track)
    with open(os.path.join(root, "empty.txt"), "wb"):
        pass
    zpath = os.path.join(root, "data", "pack.zip")
    with zipfile.ZipFile(zpath, "w") as z:
        z.writestr(zipfile.ZipInfo("inner/", (2023, 1, 2, 3, 4, 6)), b"")
        z.writestr(zipfile.ZipInfo("inner/z1.txt", (2023, 1, 2, 3, 4, 6)), b"first entry\n" * 1000)
        z.writestr(zipfile.ZipInfo("z2.bin", (2022, 12, 31, 23, 59, 58)), bytes(range(256)) * 50)
    for p in ("pdrome.exe", "empty.txt", "data/local/austr/track.dat", "data/pack.zip"):
        lt.set_stamp(os.path.join(root, p), STAMP)
    rows = [
        [".\\pdrome.exe", STAMP, os.path.getsize(os.path.join(root, "pdrome.exe")), 0, ".\\pdrome.exe"],
        [".\\empty.txt", STAMP, 0, 0, ".\\empty.txt"],
        [".\\DATA\\local\\austr\\track.dat", STAMP, len(track), 7, ".\\DATA\\local\\austr\\track.dat"],
        [".\\data\\z2.bin", STAMP, 12800, 0, ".\\data\\pack.zip"],
    ]
    script = {"list": rows, "block": 4000}
    with lt.PatchServer(root, script) as srv:
        trace = lt.run_launcher(game, ARGS)
        lt.check(not lt.boxes(trace), "no box: %r" % lt.boxes(trace))
        runs = lt.wait_runs(game, 1)
        lt.check(len(runs) == 1, "client started once: %r" % runs)
        lt.check(runs[0]["argv"] == ARGS, "arguments unchanged: %r" % runs[0]["argv"])
        lt.check(os.path.realpath(runs[0]["cwd"]) == os.path.realpath(game), "started in the game directory")

        loc = srv.packets("locator")
        lt.check(loc[:2] == [lt.header(9, 229) + b"1", lt.header(9, 230) + b"1"], "locator query and bye: %r" % loc)
        pat = srv.packets("patch")
        lt.check(pat[0] == lt.header(72, 0) + bytes(64), "hello: %r" % pat[0])
        lt.check(pat[1] == lt.header(16, 2) + b"filelist", "file list request: %r" % pat[1])
        lt.check(pat[2] == lt.header(18, 2) + b"recent.ntc", "news request: %r" % pat[2])

        want_t = time.mktime(time.strptime(STAMP, "%Y%m%d%H%M%S"))
        p = os.path.join(game, "data", "local", "austr", "track.dat")  # the existing directory's case
        with open(p, "rb") as f:
            lt.check(f.read() == track, "track byte-exact")
        st = os.stat(p)
        lt.check(st.st_mtime_ns == int(want_t) * 10**9, "listed time set: %d" % st.st_mtime_ns)
        lt.check(os.path.getsize(os.path.join(game, "empty.txt")) == 0, "empty file made")
        lt.check(os.stat(os.path.join(game, "pdrome.exe")).st_mode & 0o111, "client is executable")
        lt.check(not os.path.exists(os.path.join(game, "data", "pack.zip")), "archive deleted")
        with open(os.path.join(game, "data", "inner", "z1.txt"), "rb") as f:
            lt.check(f.read() == b"first entry\n" * 1000, "zip entry byte-exact")
        z2 = os.path.join(game, "data", "z2.bin")
        lt.check(os.path.getsize(z2) == 12800, "second zip entry")
        zt = time.mktime((2022, 12, 31, 23, 59, 58, 0, 0, -1))
        lt.check(int(os.stat(z2).st_mtime) == int(zt), "zip entry time")
        lt.check(not os.path.exists(os.path.join(game, "filelist")), "file list deleted")
        lt.check(not os.path.exists(os.path.join(game, "restfile")), "no resume record")

        # Second run: everything is up to date but the archive's own entry,
        # which names an unpacked file with the list's time... it is
        # downloaded again only when that file differs.
        before = len(srv.packets("patch"))
        trace = lt.run_launcher(game, ARGS)
        lt.check(not lt.boxes(trace), "second run: no box: %r" % lt.boxes(trace))
        lt.check(len(lt.wait_runs(game, 2)) == 2, "client started again")
        requests = [pk[8:] for pk in srv.packets("patch")[before:] if struct.unpack("<H", pk[6:8])[0] == 2]
        lt.check(b".\\pdrome.exe" not in requests and b".\\DATA\\local\\austr\\track.dat" not in requests,
                 "up-to-date files not requested: %r" % requests)
    print("ok")


main()
