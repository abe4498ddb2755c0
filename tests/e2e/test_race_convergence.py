"""Two clients in one race on the scripted game server, two bot cars driven
by scripted inputs, and every relay to one client 30 frames late, so that
client keeps rolling back: both write byte-equal `car` lines for every
traced frame, also when the bots back into the players' cars."""
import unittest

import racetest
from racetest import wait_for

# Seed 8 puts the bots (cars 0 and 3) on the front row, ahead of the players
# (cars 1 and 2), and their scripts steer them apart: no car touches another.
BOTS = "0:250:1/3:250:1/3:300:5/3:306:1/0:330:9/0:336:1/3:380:3/0:400:0"
# Each bot backs into the player's car standing 180 behind it: car 0 into
# car 2, which steps after it and is pushed back, car 3 into car 1, which
# stepped before it, so that car stands and car 3 stops against it.
BACKING = "0:250:2/3:250:2/0:400:0/3:400:0"


class Convergence(racetest.RaceCase):
    def race_lines(self, scripts, frames):
        """Both clients' `car` lines of the traced frames, bots driven by the
        scripts and every relay to car 1's client 30 frames late; they are
        checked alike and returned."""
        port = self.start_game("race:players=2,bots=0+3,bot_scripts=%s,delay=1:30,sync_ms=1000" % scripts)
        lobby = {"seed": "8", "seats": "alice+bob", "bots": "1"}
        alice, _ = self.start_client("alice", lobby, port)
        bob, _ = self.start_client("bob", lobby, port)
        count = 4 * len(frames)
        done = lambda: len(self.car_lines(alice)) >= count and len(self.car_lines(bob)) >= count
        self.assertTrue(wait_for(done, racetest.RACE_WAIT), (self.car_lines(alice), self.car_lines(bob)))
        a, b = self.car_lines(alice)[:count], self.car_lines(bob)[:count]
        self.assertEqual([(l[1], l[2]) for l in a], [(f, c) for f in frames for c in "0123"])
        self.assertEqual(a, b)
        return a

    def test_a_late_client_writes_the_same_car_lines(self):
        a = self.race_lines(BOTS, ("50", "300"))
        # The bots did drive by frame 300, and the late client did roll back.
        self.assertGreater(float.fromhex(a[4][3]), -120.0)
        self.assertTrue(self.game_in("CarStateUpdate"))

    def test_contacts_are_stepped_alike(self):
        a = self.race_lines(BACKING, ("50", "300", "550"))
        x = {l[2]: float.fromhex(l[3]) for l in a[8:]}
        # Car 1 stands on its spot, car 3 against it; car 2 was pushed back.
        self.assertEqual(x["1"], -390.0)
        self.assertLess(abs(x["3"] - (-390.0 + 96.0)), 1.0, x)
        self.assertLess(x["2"], -400.0, x)

if __name__ == "__main__":
    unittest.main()
