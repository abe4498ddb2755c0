"""The race against the scripted servers, headless: the room's start
connects the game server; the client asks the time, joins, and sends
GameReady once the world is built; after the clock start it reports its
car every 0.8 s and writes the `car` trace lines; the standings end the race
and the lobby's race end brings it back to the room. A refused join and a
hostile game server neither crash nor hang it."""
import os
import unittest

import racetest
from racetest import wait_for

LOBBY = {"seed": "8", "bots": "1"}


class RaceRoad(racetest.RaceCase):
    def test_join_ready_reports_standings_and_back_to_the_room(self):
        # The standings come once the client has reported its car three
        # times, not at a time of the server's clock a slow client could
        # reach with fewer.
        end = os.path.join(self.tmp, "standings")
        port = self.start_game("race:bots=0+2,sync_ms=500,end_file=" + end)
        trace, proc = self.start_client("alice", LOBBY, port)
        self.wait_game_in("CarStateUpdate", 3)
        open(end, "w").close()
        # The standings reach the client (its end of race sound), then the
        # lobby's race end brings it back to the room page.
        self.assertTrue(wait_for(lambda: "ui_end.mp3" in self.sounds(trace), racetest.RACE_WAIT),
                        self.trace(trace)[-20:])
        self.end_race()
        self.assertTrue(wait_for(lambda: self.trace(trace).count(["page", "4"]) >= 2, racetest.RACE_WAIT),
                        self.trace(trace)[-20:])
        self.assertIsNone(proc.poll())
        names = [r["name"] for r in self.game_in()]
        self.assertEqual(names[:3], ["TimeRequest", "GameJoinRequest", "GameReady"])
        join = self.game_in("GameJoinRequest")[0]["fields"]
        self.assertEqual((join["channel"], join["room"], join["slot"]), (0, 0, 1))
        # Car-state reports: the own car, 30 bytes, 0.8 s of steps apart: 20
        # frames of 40 ms, 19 or 20 of 42 and 21 or 22 of 38 while the time
        # sync adjusts the clock.
        reports = self.game_in("CarStateUpdate")
        self.assertGreaterEqual(len(reports), 3)
        self.assertTrue(all(len(bytes.fromhex(r["payload"])) == 30 and r["fields"]["car"] == 1 for r in reports))
        frames = [r["fields"]["frame"] for r in reports]
        self.assertTrue(all(226 <= f for f in frames), frames)
        self.assertTrue(all(19 <= b - a <= 22 for a, b in zip(frames, frames[1:])), frames)
        # Frame 50: one line per car, its start point, floats in "%a".
        lines = self.car_lines(trace)
        self.assertEqual([(l[1], l[2]) for l in lines[:3]], [("50", "0"), ("50", "1"), ("50", "2")])
        # Three cars on the first three start points, in the seed's order.
        self.assertEqual(sorted(float.fromhex(l[3]) for l in lines[:3]), [-300.0, -210.0, -120.0])
        # The standings reached the client: it reports no more after them
        # (one report may have been on its way).
        standings = [r for r in racetest.scripted.read_log(self.game_log) if r.get("name") == "RaceStandings"]
        self.assertEqual(len(standings), 1)
        self.assertLessEqual(len([r for r in reports if r["t_ms"] > standings[0]["t_ms"]]), 1, reports)

    def test_a_refused_join_and_a_hostile_server_neither_crash_nor_hang(self):
        port = self.start_game("join-refused:3")
        trace, proc = self.start_client("alice", LOBBY, port)
        self.assertTrue(wait_for(lambda: [r for r in racetest.scripted.read_log(self.game_log)
                                          if r.get("name") == "GameJoinResult"], racetest.RACE_WAIT), "no join")
        self.end_race()
        self.assertTrue(wait_for(lambda: self.trace(trace).count(["page", "4"]) >= 2, racetest.RACE_WAIT),
                        self.trace(trace)[-20:])
        self.assertIsNone(proc.poll())

    def test_hostile_messages_are_consumed(self):
        big = "ee" * 4000
        injects = "/".join([
            "5:19:0102",                 # InputRelay cut short
            "6:19:090a00000001",         # car 9
            "7:20:" + "00" * 21,         # item 0
            "8:4:" + "00" * 10,          # CarStateUpdate cut short
            "9:25:0e0800",               # an emoticon relay naming an item, short
            "10:22:ff",                  # standings of 255 entries, none there
            "11:29:0108010000000000",    # car 1 claiming car 0's item
            "12:200:" + big,             # unknown and large
            "13:28:01",                  # KickOff cut short
            "14:23:0100",                # TimeSync cut short
        ])
        # No end of the race by time: on a loaded machine it could come
        # before the first report, and nothing here needs the standings.
        port = self.start_game("race:bots=0+2,sync_ms=0,inject=" + injects)
        trace, proc = self.start_client("alice", LOBBY, port)
        # It still builds the world, writes its car lines and, after the
        # clock start, reports its car.
        self.assertTrue(wait_for(lambda: self.car_lines(trace), racetest.RACE_WAIT), self.trace(trace)[-20:])
        self.assertTrue(wait_for(lambda: self.game_in("CarStateUpdate"), racetest.RACE_WAIT),
                        self.trace(trace)[-20:])
        self.assertIsNone(proc.poll())


if __name__ == "__main__":
    unittest.main()
