"""The news page: shown once per new "recent.ntc" (its line end stripped);
its close request while the download runs answers "Downloading.." and starts
nothing; after the download it starts the client. An unchanged news file
shows nothing, and an address that is not http or https is never opened."""
import os
import time

import launchertest as lt

lt.enter_namespaces()

STAMP = "20240102030405"
URL = "http://127.0.0.1:8080/news.html"


def news_events(trace):
    return [r for r in trace if r and r[0] == "news"]


def main():
    root = lt.make_root()
    with open(os.path.join(root, "recent.ntc"), "wb") as f:
        f.write(URL.encode() + b"\r\nsecond line\r\n")
    with open(os.path.join(root, "big.dat"), "wb") as f:
        f.write(os.urandom(1000000))
    for p in ("pdrome.exe", "recent.ntc", "big.dat"):
        lt.set_stamp(os.path.join(root, p), STAMP)
    game = lt.make_game()
    with lt.PatchServer(root, {"block": 500}):
        t0 = time.time()
        trace = lt.run_launcher(game, ["x"], env={"PDROME_NEWS_CLOSE": "0,3000"})
        lt.check(news_events(trace) == [["news", URL]], "page opened once: %r" % news_events(trace))
        lt.check(lt.boxes(trace) == [["box", "ok", "kidupdate", "Downloading.."]], "early close: %r" % lt.boxes(trace))
        runs = lt.wait_runs(game, 1)
        lt.check(len(runs) == 1 and runs[0]["argv"] == ["x"], "client started on the page's close: %r" % runs)
        lt.check(time.time() - t0 >= 3.0, "not before the page closed")
        ntc, ntd = (os.path.join(game, n) for n in ("recent.ntc", "recent.ntd"))
        lt.check(os.stat(ntc).st_mtime == time.mktime(time.strptime(STAMP, "%Y%m%d%H%M%S")), "news time from the list")
        lt.check(os.stat(ntd).st_mtime_ns == os.stat(ntc).st_mtime_ns, "shown news remembered")

        # Unchanged news: no page, the client starts without a close.
        trace = lt.run_launcher(game, ["y"])
        lt.check(not news_events(trace) and not lt.boxes(trace), "no page the second time: %r" % trace)
        lt.check(len(lt.wait_runs(game, 2)) == 2, "client started without news")

    # A news file naming another kind of address opens nothing.
    with open(os.path.join(root, "recent.ntc"), "wb") as f:
        f.write(b"file:///etc/passwd\r\n")
    lt.set_stamp(os.path.join(root, "recent.ntc"), "20250101000000")
    with lt.PatchServer(root, {"block": 500}):
        trace = lt.run_launcher(game, ["z"], env={"PDROME_NEWS_CLOSE": "0"})
        lt.check(not news_events(trace), "no page for a file address")
        lt.check(len(lt.wait_runs(game, 3)) == 3, "client started")
    print("ok")


main()
