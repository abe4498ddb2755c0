"""Failures end the run with their box, start nothing and exit with 1: a refused hello, a
file list that cannot be fetched, names from the server that would leave the
game directory (file list and zip entries), a refused file, a bad block size,
an oversized data packet, an archive that cannot be unpacked (a wrong check,
cut short, garbage, an entry outside), whose box names it. Nothing is ever
written outside the game directory."""
import os
import zipfile

import launchertest as lt
import pdtest

lt.enter_namespaces()

STAMP = "20240102030405"
LIST_FAIL = "Can not download list of update file"


def unpack_fail(archive):
    """The box of an archive that cannot be unpacked, as the trace writes it
    (a backslash doubled)."""
    return "Can not extract update file " + archive.replace("\\", "\\\\")


def row(local, size=5, download=None):
    return [local, STAMP, size, 0, download or local]


def main():
    root = lt.make_root()
    with open(os.path.join(root, "five.txt"), "wb") as f:
        f.write(b"12345")
    with zipfile.ZipFile(os.path.join(root, "evil.zip"), "w") as z:
        z.writestr("ok.txt", b"fine")
        z.writestr("../escaped.txt", b"outside")
    with zipfile.ZipFile(os.path.join(root, "abs.zip"), "w") as z:
        z.writestr("/tmp/escaped_abs.txt", b"outside")
    with zipfile.ZipFile(os.path.join(root, "drive.zip"), "w") as z:
        z.writestr("C:\\escaped.txt", b"outside")
    with zipfile.ZipFile(os.path.join(root, "crc.zip"), "w") as z:
        z.writestr("inner.txt", b"the patched file")  # stored, so one byte can be changed
    with open(os.path.join(root, "crc.zip"), "r+b") as f:
        data = f.read()
        f.seek(data.index(b"the patched file"))
        f.write(b"T")
    with open(os.path.join(root, "crc.zip"), "rb") as f:
        whole = f.read()
    with open(os.path.join(root, "cut.zip"), "wb") as f:
        f.write(whole[:len(whole) // 2])
    with open(os.path.join(root, "garbage.zip"), "wb") as f:
        f.write(bytes(range(256)) * 2)

    cases = [
        ("hello refused", {"hello_status": 1}, "Server closed."),
        ("list refused", {"refuse": {"filelist": 3}}, LIST_FAIL),
        ("dot-dot name", {"list": [row(".\\..\\escaped.txt")]}, LIST_FAIL),
        ("dot-dot inside", {"list": [row(".\\data\\..\\..\\escaped.txt")]}, LIST_FAIL),
        ("absolute name", {"list": [row("\\tmp\\escaped.txt")]}, LIST_FAIL),
        ("drive letter", {"list": [row(".\\C:\\escaped.txt")]}, LIST_FAIL),
        ("slash in name", {"list": [row(".\\data/../../escaped.txt")]}, LIST_FAIL),
        ("dot-dot download path", {"list": [row(".\\five.txt", 5, ".\\..\\escaped.txt")]}, LIST_FAIL),
        ("bad stamp", {"list": [[".\\five.txt", "2024010203040", 5, 0, ".\\five.txt"]]}, LIST_FAIL),
        ("file refused", {"list": [row(".\\five.txt")], "refuse": {".\\five.txt": 9}}, "Disconnected"),
        ("block size 0", {"list": [row(".\\five.txt")], "block_for": {".\\five.txt": 0}}, "Disconnected"),
        ("block size 9993", {"list": [row(".\\five.txt")], "block_for": {".\\five.txt": 9993}}, "Disconnected"),
        ("oversized packet", {"list": [row(".\\five.txt")], "block": 2, "oversize": [".\\five.txt"]}, "Disconnected"),
        ("zip dot-dot entry", {"list": [row(".\\ok.txt", 1, ".\\evil.zip")]}, unpack_fail(".\\evil.zip")),
        ("zip absolute entry", {"list": [row(".\\x.txt", 1, ".\\abs.zip")]}, unpack_fail(".\\abs.zip")),
        ("zip drive entry", {"list": [row(".\\x.txt", 1, ".\\drive.zip")]}, unpack_fail(".\\drive.zip")),
        ("zip wrong check", {"list": [row(".\\inner.txt", 1, ".\\crc.zip")]}, unpack_fail(".\\crc.zip")),
        ("zip cut short", {"list": [row(".\\inner.txt", 1, ".\\cut.zip")]}, unpack_fail(".\\cut.zip")),
        ("zip garbage", {"list": [row(".\\inner.txt", 1, ".\\garbage.zip")]}, unpack_fail(".\\garbage.zip")),
    ]
    for name, script, text in cases:
        parent = pdtest.temp_dir("pdouter.")
        game = os.path.join(parent, "game")
        os.rename(lt.make_game(), game)
        with lt.PatchServer(root, script):
            trace = lt.run_launcher(game)
        b = lt.boxes(trace)
        lt.check(len(b) == 1 and b[0][2] == "Launcher" and text in b[0][3], "%s: box %r" % (name, b))
        lt.check(not lt.client_runs(game), "%s: nothing started" % name)
        lt.check(trace[-1] == ["exit", "1"], "%s: the run ends in failure: %r" % (name, trace[-1:]))
        lt.check(os.listdir(parent) == ["game"], "%s: nothing outside: %r" % (name, os.listdir(parent)))
        for p in ("/tmp/escaped.txt", "/tmp/escaped_abs.txt"):
            lt.check(not os.path.exists(p), "%s: %s not written" % (name, p))
        for z in ("evil.zip", "abs.zip", "drive.zip", "crc.zip", "cut.zip", "garbage.zip"):
            lt.check(not os.path.exists(os.path.join(game, z)), "%s: archive %s deleted" % (name, z))
        lt.check(not os.path.exists(os.path.join(game, "inner.txt")), "%s: no file failing its check" % name)
        print("ok:", name)
    print("ok")


main()
