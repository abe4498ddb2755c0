"""An interrupted download leaves a resume record and is resumed from the
local part's length on the next run; the server's start offset decides where
writing continues (never past the local part); a file that fails again is
started over; an archive is always started over."""
import os
import struct
import time
import zipfile

import launchertest as lt

lt.enter_namespaces()

STAMP = "20240102030405"


def requests(srv, since):
    out = []
    for pk in srv.packets("patch")[since:]:
        cmd = struct.unpack("<H", pk[6:8])[0]
        if cmd in (2, 16) and pk[8:] not in (b"filelist", b"recent.ntc"):
            out.append((cmd, pk[8:]))
    return out


def run(game, root, script, srv_holder):
    with lt.PatchServer(root, script) as srv:
        trace = lt.run_launcher(game, ["a"])
        srv_holder.append(srv)
        return trace, requests(srv, 0)


def main():
    root = lt.make_root()
    big = os.urandom(50000)
    with open(os.path.join(root, "big.dat"), "wb") as f:
        f.write(big)
    for p in ("pdrome.exe", "big.dat"):
        lt.set_stamp(os.path.join(root, p), STAMP)
    game = lt.make_game()
    bigp = os.path.join(game, "big.dat")
    keep = []

    # Run 1: the connection drops after ten packets of big.dat.
    trace, _ = run(game, root, {"block": 1000, "close_in": {".\\big.dat": 10}}, keep)
    b = lt.boxes(trace)
    lt.check(b == [["box", "ok", "Launcher", ".\\\\big.dat Disconnected in downloading : 10000/50000"]], "failure box: %r" % b)
    lt.check(not lt.client_runs(game), "client not started after a failure")
    with open(os.path.join(game, "restfile"), "rb") as f:
        rec = f.read()
    lt.check(rec == b".\\big.dat\x0310000\x0350000\x03" + STAMP.encode(), "resume record: %r" % rec)
    lt.check(os.path.getsize(bigp) == 10000, "local part kept")

    # Run 2: resumed from the local length; the server goes back to 4000.
    trace, req = run(game, root, {"block": 1000, "start_offset": {".\\big.dat": 4000}}, keep)
    lt.check(not lt.boxes(trace), "resume run: no box %r" % lt.boxes(trace))
    lt.check((16, b".\\big.dat=10000;") in req, "resume request: %r" % req)
    with open(bigp, "rb") as f:
        lt.check(f.read() == big, "resumed file byte-exact")
    lt.check(os.stat(bigp).st_mtime == time.mktime(time.strptime(STAMP, "%Y%m%d%H%M%S")), "listed time")
    lt.check(not os.path.exists(os.path.join(game, "restfile")), "record consumed")
    lt.check(len(lt.wait_runs(game, 1)) == 1, "client started after the resume")

    # Run 3 and 4: a start offset past the local part fails the step, and a
    # file that failed in its resumed run is started over next time.
    os.remove(bigp)
    run(game, root, {"block": 1000, "close_in": {".\\big.dat": 10}}, keep)
    trace, req = run(game, root, {"block": 1000, "start_offset": {".\\big.dat": 20000}}, keep)
    lt.check(len(lt.boxes(trace)) == 1 and "Disconnected in downloading" in lt.boxes(trace)[0][3], "bad start offset fails")
    lt.check((16, b".\\big.dat=10000;") in req, "it was a resume: %r" % req)
    lt.check(not os.path.exists(os.path.join(game, "restfile")), "no record after failing twice")
    lt.check(os.path.getsize(bigp) == 10000, "nothing written past the local part")
    trace, req = run(game, root, {"block": 1000}, keep)
    lt.check(not lt.boxes(trace) and (2, b".\\big.dat") in req, "started over: %r" % req)
    with open(bigp, "rb") as f:
        lt.check(f.read() == big, "started-over file byte-exact")

    # An archive interrupted half-way is downloaded whole next time.
    zroot = lt.make_root()
    with zipfile.ZipFile(os.path.join(zroot, "pack.zip"), "w") as z:
        z.writestr("inside.bin", os.urandom(20000))
    lt.set_stamp(os.path.join(zroot, "pdrome.exe"), STAMP)
    rows = [[".\\inside.bin", STAMP, 20000, 0, ".\\pack.zip"],
            [".\\pdrome.exe", STAMP, os.path.getsize(os.path.join(zroot, "pdrome.exe")), 0, ".\\pdrome.exe"]]
    zgame = lt.make_game()
    run(zgame, zroot, {"block": 1000, "list": rows, "close_in": {".\\pack.zip": 5}}, keep)
    lt.check(os.path.exists(os.path.join(zgame, "restfile")), "archive failure recorded")
    trace, req = run(zgame, zroot, {"block": 1000, "list": rows}, keep)
    lt.check(not lt.boxes(trace), "archive run: no box %r" % lt.boxes(trace))
    lt.check(req[0] == (2, b".\\pack.zip"), "archive requested whole: %r" % req)
    lt.check(os.path.getsize(os.path.join(zgame, "inside.bin")) == 20000, "archive unpacked")
    print("ok")


main()
