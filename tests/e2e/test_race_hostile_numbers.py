"""Relayed records with numbers outside the world, headless: the scripted
game server injects car states of the own car and of another with an
infinite, NaN or huge position, heading or speed, an item event with NaN,
and in soccer ball states with a NaN push, speed and heading. The client
drops them: its own reports (CarStateUpdate) stay finite, the race goes on,
and a sanitizer tree reports nothing (standard error is read)."""
import math
import struct
import unittest

import racetest
from racetest import wait_for

INF, NAN, HUGE = float("inf"), float("nan"), 3e38
OWN, OTHER = 1, 0  # the player sits in slot 1; the host (slot 0) is a bot


def car_state(frame, car, x=0.0, z=0.0, heading=0.0, vx=0.0, vz=0.0):
    return struct.pack("<IIB5fB", frame, 0, car, x, z, heading, vx, vz, 0).hex()


def item_event(frame, item, x=0.0, z=0.0, heading=0.0):
    return struct.pack("<BBIBBB3f", 0, 19, frame, item, 255, 0, x, z, heading).hex()


def ball_state(frame, push=0.0, x=0.0, z=0.0, vx=0.0, vz=0.0, heading=0.0):
    return struct.pack("<BIB6f", 1, frame, 255, push, x, z, vx, vz, heading).hex()


def injects(pairs):
    """The game server's inject argument: (frame, type, payload hex) each at
    its own server frame."""
    return "/".join("%d:%d:%s" % p for p in pairs)


CAR_STATES = [
    (240, 4, car_state(240, OWN, x=INF)),
    (245, 4, car_state(245, OTHER, z=NAN)),
    (250, 4, car_state(250, OWN, heading=NAN, vx=INF)),
    (255, 4, car_state(255, OTHER, x=-HUGE, heading=HUGE)),
    (260, 4, car_state(260, OWN, vz=HUGE)),
    (265, 4, car_state(265, OWN, x=20000.0)),
    (270, 20, item_event(270, 8 + 4 * OWN, x=NAN)),
    (275, 20, item_event(275, 8, heading=INF)),
]
LAST_INJECT = 275


class RaceHostileNumbers(racetest.RaceCase):
    def check_reports(self, name, past_frame):
        """Waits for the own car's reports well past the injections; all finite.
        The race has no end by time, which a loaded machine could bring
        before those reports."""
        later = lambda: [r for r in self.game_in("CarStateUpdate") if r["fields"]["frame"] > past_frame]  # noqa: E731
        self.assertTrue(wait_for(lambda: len(later()) >= 4, racetest.RACE_WAIT),
                        (self.game_in("CarStateUpdate")[-3:], self.sanitizer_reports(name)))
        reports = self.game_in("CarStateUpdate")
        bad = [r["fields"] for r in reports
               if not all(math.isfinite(r["fields"][k]) for k in ("x", "z", "heading", "vx", "vz"))]
        self.assertEqual(bad, [])
        self.assertTrue(all(r["fields"]["car"] == OWN for r in reports))

    def test_car_and_item_records_outside_the_world_are_dropped(self):
        port = self.start_game("race:bots=0,sync_ms=1000,inject=" + injects(CAR_STATES))
        _, proc = self.start_client("alice", {"seed": "8"}, port)
        self.check_reports("alice", LAST_INJECT + 40)
        self.assertIsNone(proc.poll(), self.sanitizer_reports("alice"))
        self.assertEqual(self.sanitizer_reports("alice"), [])

    def test_soccer_ball_records_outside_the_world_are_dropped(self):
        balls = [
            (240, 26, ball_state(240, push=NAN)),
            (245, 26, ball_state(245, vx=INF, vz=NAN)),
            (250, 26, ball_state(250, heading=NAN, push=1e6)),
            (255, 26, ball_state(255, x=HUGE, vx=HUGE)),
            (260, 4, car_state(260, OWN, x=INF, heading=NAN)),
            (265, 4, car_state(265, OTHER, vx=NAN)),
        ]
        port = self.start_game("race:mode=1,bots=0,bot_scripts=0:250:0,sync_ms=1000,kick_off_ms=2000,"
                               "inject=" + injects(balls))
        _, proc = self.start_client("alice", {"seed": "7", "mode": "1"}, port)
        self.check_reports("alice", 265 + 40)
        self.assertIsNone(proc.poll(), self.sanitizer_reports("alice"))
        self.assertEqual(self.sanitizer_reports("alice"), [])


if __name__ == "__main__":
    unittest.main()
