"""Off the road and back on the generated track: a car of the scripted game
server (its inputs relayed to the client frame by frame, so every client
steps it alike) drives off the road onto the lawn beside it, brakes to a
stop there, turns and drives back onto the road, and stops again: the lawn
is ground a car drives over and leaves, not a wall. The client runs in a
window on Xvfb, the player's own car standing behind; the screen with the
car on the lawn and back on the road is saved in build/race-shots/lawn.bmp
and road.bmp. The car's places come from the trace's `car` lines."""
import math
import os
import shutil
import sys
import unittest

import pdtest
import racetest
from racetest import wait_for, xdo

# The generated track (tests/fixtures/VikWrite.h TrackLayout): straights at
# |z| = 3600 for |x| <= 4500, bends of radius 3600 around (+-4500, 0); the
# road within 300 of that centreline, the lawn up to 680, then the barrier.
STRAIGHT, RADIUS, ROAD, VERGE, CAR = 4500.0, 3600.0, 300.0, 680.0, 48.0

# Car 2 (right ahead of the player on the start line) from the controls'
# opening: throttle and left, throttle, the brake (standing on the lawn by
# frame 300); throttle and right, throttle, the brake (standing on the road
# by frame 400). Bits: 1 throttle, 2 brake, 4 right, 8 left.
BOT = 2
DRIVE = [(250, 9), (279, 1), (282, 2), (330, 5), (368, 1), (380, 2)]
GAME = "race:bots=%d,bot_scripts=%s,sync_ms=1000" % (
    BOT, "/".join("%d:%d:%d" % (BOT, f, b) for f, b in DRIVE))
LOBBY = {"bots": "2"}


def off_centre(x, z):
    ax = abs(x)
    if ax <= STRAIGHT:
        return abs(abs(z) - RADIUS)
    return abs(math.hypot(ax - STRAIGHT, z) - RADIUS)


@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xdotool"), "needs Xvfb and xdotool")
class RaceLawn(racetest.RaceCase):
    def window_picture(self, env, window, path):
        geometry = dict(line.split("=", 1) for line in xdo(env, "getwindowgeometry", "--shell", window))
        pdtest.window_picture(pdtest.XServer(env["DISPLAY"]), [int(geometry[k]) for k in ("X", "Y", "WIDTH", "HEIGHT")],
                              path)

    def test_a_car_drives_onto_the_lawn_stops_and_drives_back(self):
        out = os.path.join(pdtest.BINARY_DIR, "race-shots")
        os.makedirs(out, exist_ok=True)
        port = self.start_game(GAME)
        with pdtest.xvfb() as env:
            trace, proc = self.start_client("alice", LOBBY, port, env_extra=env, headless=False)
            self.assertTrue(wait_for(lambda: self.game_in("GameReady"), 30), "no race")
            found = pdtest.find_windows(env, "--pid", str(proc.pid), alive=lambda: proc.poll() is None)
            self.assertTrue(found, "no window")
            window = found[0]

            # The car stands on the lawn from frame 297 to 330 and on the road
            # from 400: each picture once the client has reported its own car
            # at a frame of that span (every 20 frames, from 226 on), so a
            # slow client is pictured at the moment too.
            at_frame = lambda frame: self.wait_game_in(  # noqa: E731
                "CarStateUpdate", where=lambda r: r["fields"]["frame"] >= frame)
            at_frame(300)
            self.window_picture(env, window, os.path.join(out, "lawn.bmp"))
            at_frame(400)
            self.window_picture(env, window, os.path.join(out, "road.bmp"))
            # The trace writes frame 300 at frame 500 and frame 550 at 750.
            self.assertTrue(wait_for(lambda: len(self.places(trace)) >= 3, racetest.RACE_WAIT), self.places(trace))
            proc.terminate()
            proc.wait(pdtest.patience(10))
        places = self.places(trace)
        (_, x0, z0, _), (_, x1, z1, v1), (_, x2, z2, v2) = places[:3]
        self.assertEqual((round(x0), round(z0)), (-120, -RADIUS + 90), "car 2 starts elsewhere")
        # Frame 300: standing on the lawn, clear of the barrier.
        self.assertTrue(ROAD + CAR < off_centre(x1, z1) < VERGE - CAR and v1 == 0, places)
        # Frame 550: standing on the road again.
        self.assertTrue(off_centre(x2, z2) < ROAD - CAR and v2 == 0, places)

    def places(self, trace):
        """Car 2's (frame, x, z, speed) from the trace's car lines."""
        out = []
        for e in self.car_lines(trace):
            if int(e[2]) == BOT:
                vx, vz = float.fromhex(e[6]), float.fromhex(e[7])
                out.append((int(e[1]), float.fromhex(e[3]), float.fromhex(e[4]), math.hypot(vx, vz)))
        return out


if __name__ == "__main__":
    sys.exit(pdtest.unittest_main())
