"""A missile in a race of two clients and two bots: alice (in a window on
Xvfb, item slot 0 holding a missile) presses A behind bob, who stands ahead
of her on the start grid. Only alice's client reports the hit; the game
server relays it, and both clients spin bob's car and post the hit line,
while their `car` trace lines stay byte-equal. The target is a player's car
that stands still: a spin is no part of the history and ends by each
client's own clock, and only a player's car reports (every 0.8 s) bring the
clients' copies of a car back together; bots send none. The screen right
after the hit is saved in build/race-shots/items.bmp."""
import os
import shutil
import sys
import unittest

import pdtest
import racetest
from racetest import wait_for, xdo

# Seed 7 puts bob (car 2) at the head of one file of the grid, alice (car 1)
# right behind him, the bots (cars 0 and 3) in the other file; the bots
# drive straight off and stop.
LOBBY = {"seed": "7", "seats": "alice+bob", "bots": "1", "items": "1:2"}
BOTS = "0:250:1/3:250:1/0:300:0/3:300:0"
MISSILE = 2
ITEM = 8 + 4 * 1  # car 1's first item slot


@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xdotool"), "needs Xvfb and xdotool")
class RaceItems(racetest.RaceCase):
    def test_a_missile_hits_on_both_clients_alike(self):
        # No end by time: a loaded machine may bring the launch late, and
        # what the test looks for needs no standings.
        port = self.start_game("race:players=2,bots=0+3,bot_scripts=%s,sync_ms=1000" % BOTS)
        with pdtest.xvfb(extra=["-ardelay", "60000"]) as env:
            alice, proc = self.start_client("alice", LOBBY, port, env_extra=env, headless=False)
            bob, _ = self.start_client("bob", LOBBY, port)
            self.wait_game_in("GameReady", 2)
            self.focus_window(env, proc)
            self.wait_controls(alice)
            reports = lambda state: [r for r in self.game_in("ItemEventReport") if r["fields"]["state"] == state]
            self.press(env, "a", lambda: reports(14), "no launch")
            self.wait_game_in("ItemEventReport", where=lambda r: r["fields"]["state"] == 19)
            out = os.path.join(pdtest.BINARY_DIR, "race-shots")
            os.makedirs(out, exist_ok=True)
            pdtest.write_bmp(os.path.join(out, "items.bmp"), 1280, pdtest.XServer(env["DISPLAY"]).screenshot(1280, 1024))
            launch, hit = reports(14), reports(19)
            self.assertEqual([(r["fields"]["item"], r["fields"]["target"]) for r in launch], [(ITEM, 255)])
            # One hit report, from alice's connection, naming bob's car.
            self.assertEqual([(r["fields"]["item"], r["fields"]["target"]) for r in hit], [(ITEM, 2)])
            self.assertEqual(hit[0]["conn"], launch[0]["conn"])

            line = pdtest.text(self.game, "SYSTEM_MSL_EXPLODE").replace("%s", "bob")
            lines = lambda path: [e[1] for e in self.trace(path) if e and e[0] == "line"]
            self.assertTrue(wait_for(lambda: line in lines(alice) and line in lines(bob), racetest.RACE_WAIT),
                            (lines(alice), lines(bob)))
            done = lambda: len(self.car_lines(alice)) >= 8 and len(self.car_lines(bob)) >= 8
            self.assertTrue(wait_for(done, racetest.RACE_WAIT), (self.car_lines(alice), self.car_lines(bob)))
            a, b = self.car_lines(alice)[:8], self.car_lines(bob)[:8]
            self.assertEqual([(l[1], l[2]) for l in a], [(f, c) for f in ("50", "300") for c in "0123"])
            self.assertEqual(a, b)
            # The bots did drive off.
            self.assertGreater(float.fromhex(a[4][3]), float.fromhex(a[0][3]))
            proc.terminate()
            proc.wait(pdtest.patience(10))


if __name__ == "__main__":
    sys.exit(pdtest.unittest_main())
