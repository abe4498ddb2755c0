"""A changed launcher.exe on the server: the launcher downloads it, restarts
itself exactly once (through the "indicator" marker) and then starts the
client exactly once with the original arguments. A second launcher started
while the copy runs is refused."""
import os
import shutil
import struct
import subprocess
import time

import launchertest as lt
import pdtest

lt.enter_namespaces()

STAMP = "20240601101010"
ARGS = ["one", "two words", "--x=3"]


def main():
    game = lt.make_game()
    root = lt.make_root()
    shutil.copy(os.path.join(game, "launcher.exe"), os.path.join(root, "launcher.exe"))
    with open(os.path.join(root, "slow.dat"), "wb") as f:
        f.write(os.urandom(200000))
    for p in ("pdrome.exe", "launcher.exe", "slow.dat"):
        lt.set_stamp(os.path.join(root, p), STAMP)
    with lt.PatchServer(root, {"block": 4000}) as srv:
        trace = lt.run_launcher(game, ARGS)
        lt.wait_runs(game, 1)
        lt.check(pdtest.wait_for(lt.clients_ended, 30), "the client never ended")
        runs = lt.client_runs(game)
        lt.check(not lt.boxes(trace), "no box: %r" % lt.boxes(trace))
        lt.check(len(runs) == 1 and runs[0]["argv"] == ARGS, "client started once with the arguments: %r" % runs)
        hellos = [p for p in srv.packets("patch") if struct.unpack("<H", p[6:8])[0] == 0]
        lt.check(len(hellos) == 2, "exactly one restart: %d sessions" % len(hellos))
        want = time.mktime(time.strptime(STAMP, "%Y%m%d%H%M%S"))
        lt.check(os.stat(os.path.join(game, "launcher.exe")).st_mtime == want, "new launcher has the listed time")
        lt.check(os.stat(os.path.join(game, "launcher.exe")).st_mode & 0o111, "new launcher executable")
        lt.check(not os.path.exists(os.path.join(game, "indicator")), "marker removed")
        copy = os.path.join(game, "temp", "kidupdate.exe")
        lt.check(os.stat(copy).st_mtime_ns == os.stat(os.path.join(game, "launcher.exe")).st_mtime_ns,
                 "copy keeps the time in nanoseconds")

    # The single-run guard: a second launcher while the copy downloads. The
    # download is paced until the second launcher has ended, so that the
    # copy is still running however slowly that one starts.
    root2 = lt.make_root()
    with open(os.path.join(root2, "big.dat"), "wb") as f:
        f.write(os.urandom(300000))
    game2 = lt.make_game()
    go = os.path.join(pdtest.temp_dir("pdpace."), "go")
    with lt.PatchServer(root2, {"block": 100, "pace": {".\\big.dat": go}}):
        env = dict(os.environ, PDROME_HEADLESS="1", PDROME_TRACE=os.path.join(game2, "first.txt"))
        subprocess.Popen([os.path.join(game2, "launcher.exe")], env=env).wait(timeout=pdtest.patience(20))
        lt.check(pdtest.wait_for(lambda: os.path.exists(os.path.join(game2, "big.dat")), 30), "no download")
        b = lt.boxes(lt.run_launcher(game2, [], others=False))
        lt.check(["box", "ok", "Launcher", "Update is already in progress. Wait a moment"] in b, "guard: %r" % b)
        lt.check(not os.path.exists(go) and lt.launcher_processes(game2), "the copy still ran")
        open(go, "w").close()
        lt.wait_runs(game2, 1)
        lt.check(pdtest.wait_for(lt.clients_ended, 30), "the client never ended")
        lt.check(len(lt.client_runs(game2)) == 1, "the first run still started the client once")
    print("ok")


main()
