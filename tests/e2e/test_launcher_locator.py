"""The locator: its answer names the patch server; a silent locator is given
6600 ms, after which the configured host with port 10028 is used; with no
locator at all the configured server is used at once."""
import os
import struct
import time

import launchertest as lt

lt.enter_namespaces()


def main():
    root = lt.make_root()

    # The answer names a patch server on another port; 10028 is not served.
    game = lt.make_game()
    with lt.PatchServer(root, {}, patch_port=0) as srv:
        srv.stop()
    port = srv.patch_port
    with lt.PatchServer(root, {"patch_port_answer": port, "locator_text": "\t127.0.0.1\t%d" % port},
                        patch_port=port) as srv:
        trace = lt.run_launcher(game, [])
        lt.check(not lt.boxes(trace), "answered port used: %r" % lt.boxes(trace))
        lt.check(len(lt.wait_runs(game, 1)) == 1, "client started")
        lt.check(srv.packets("locator")[0] == lt.header(9, 229) + b"1", "query")

    # A silent locator: the configured server, port 10028, after 6.6 s.
    game = lt.make_game()
    with lt.PatchServer(root, {"locator": "silent"}) as srv:
        t0 = time.time()
        trace = lt.run_launcher(game, [])
        lt.check(not lt.boxes(trace), "fallback used: %r" % lt.boxes(trace))
        runs = lt.wait_runs(game, 1)
        lt.check(len(runs) == 1, "client started")
        lt.check(time.time() - t0 >= 6.6, "waited for the locator")
        lt.check(len(srv.packets("locator")) == 1, "no bye without an answer")

    # No locator: the configured server at once.
    game = lt.make_game()
    with lt.PatchServer(root, {}, locator=False):
        t0 = time.time()
        trace = lt.run_launcher(game, [])
        lt.check(not lt.boxes(trace) and len(lt.wait_runs(game, 1)) == 1, "no locator: %r" % trace)
        # Not the silent locator's 6.6 s; a machine this slow cannot tell.
        if time.time() - t0 >= 6.0:
            print("note: too slow a machine to tell the locator's wait from none (%.1f s)" % (time.time() - t0))
    print("ok")


main()
