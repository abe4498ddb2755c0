"""A battle of two clients on the generated arena until time runs out
(racetest.MatchCase), which the test has the server call once both
displays showed the hit and bob's pictured the play (a match of a fixed
length would end before the hit on a loaded machine, and the clients then
take it no more): the server fills alice's (team 1) first item slot
with a missile; once the controls open she drives up behind the host's car
(slot 0, team 0, standing on its spot) and fires. Only her client reports
the hit; both clients post the hit line and take one energy off the host,
and alice's score panel shows 05 VS 03. The host's car has no client of
its own to send a BattleHitReport: the server counts the hit it relayed,
so its standings say what both displays showed, 5 (the host's 2 and bob's
3) against alice's 3, and team 0 wins. Bob's null display pictures the
ready countdown, the play with the energy bars over the cars, the time-out
banner and the team result; alice's window is pictured at the countdown,
after the hit and at the result. Both clients write byte-equal `car` lines
and leave the match once after the standings."""
import os
import shutil
import sys
import unittest

import pdtest
import racetest
from racetest import wait_for, xdo

# At frame 230 the server fills alice's first item slot (item 12) with a
# missile, as a box claim's relay does.
GAME = "race:mode=2,players=2,bots=0,bot_scripts=0:250:0,sync_ms=1000,inject=230:29:010c020000000000"
ITEM = 8 + 4 * 1  # car 1's first item slot
LOBBY = {"seed": "7", "seats": "alice+bob", "bots": "0", "mode": "2"}
TEAMS = {"host1": 0, "alice": 1, "bob": 0}
# A point of the lower left stroke of a 6 as team 0's second score digit,
# which a 5 leaves open.
SIX_NOT_FIVE, WHITE = (244, 84), (255, 255, 255)


@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xdotool"), "needs Xvfb and xdotool")
class BattleMatch(racetest.MatchCase):
    def test_a_battle_of_two_clients_alike(self):
        with pdtest.xvfb(extra=["-ardelay", "60000"]) as env:
            time_out = os.path.join(self.tmp, "time-out")
            alice, proc, bob = self.start_match("battle", "%s,end_file=%s" % (GAME, time_out), LOBBY, env)
            self.window_shot("1_ready.bmp", "kickoff")  # the ready countdown
            self.wait_controls(alice)
            # Alice drives up behind the host until her reports show her off her spot.
            xdo(env, "keydown", "Up")
            start = self.wait_game_in("CarStateUpdate", where=lambda r: r["fields"]["car"] == 1)[0]["fields"]
            self.wait_game_in("CarStateUpdate", where=lambda r: r["fields"]["car"] == 1 and
                              abs(r["fields"]["z"] - start["z"]) + abs(r["fields"]["x"] - start["x"]) > 200)
            xdo(env, "keyup", "Up")
            reports = lambda state: [r for r in self.game_in("ItemEventReport")  # noqa: E731
                                     if r["fields"]["state"] == state]
            self.press(env, "a", lambda: reports(14), "no launch")
            self.wait_game_in("ItemEventReport", where=lambda r: r["fields"]["state"] == 19)
            line = pdtest.text(self.game, "SYSTEM_MSL_EXPLODE").replace("%s", "host1")
            lines = lambda path: [e[1] for e in self.trace(path) if e and e[0] == "line"]  # noqa: E731
            self.assertTrue(wait_for(lambda: line in lines(alice) and line in lines(bob), racetest.RACE_WAIT),
                            (lines(alice), lines(bob)))
            # Alice's score panel shows team 0's 06 become 05.
            self.assertTrue(wait_for(lambda: self.frame_pixel(*SIX_NOT_FIVE) != WHITE, racetest.RACE_WAIT))
            self.window_shot("2_hit.bmp", "play")
            # The match ends once both clients' car lines have Alice off her
            # spot (a line each 10 s of the match: on a loaded machine her
            # drive may come after the second).
            moved = lambda path: len({tuple(x[3:5]) for x in self.car_lines(path) if x[2] == "1"}) > 1  # noqa: E731
            self.assertTrue(wait_for(lambda: moved(alice) and moved(bob), racetest.RACE_WAIT),
                            (self.car_lines(alice), self.car_lines(bob)))
            open(time_out, "w").close()
            launch, hit = reports(14), reports(19)
            self.assertEqual([(r["fields"]["item"], r["fields"]["target"]) for r in launch], [(ITEM, 255)])
            self.assertEqual([(r["fields"]["item"], r["fields"]["target"], r["conn"]) for r in hit],
                             [(ITEM, 0, launch[0]["conn"])])
            standings = self.wait_standings_and_leaves("3_result.bmp")
            self.assertEqual((standings["end_kind"], standings["team"]["winner"], standings["score0"],
                              standings["score1"]), (1, 0, 5, 3))
            self.assertEqual(self.game_in("BattleHitReport"), [])
            self.assertEqual(self.assert_standings_as_shown(standings, [alice, bob], TEAMS, 2), [5, 3])
            proc.terminate()
            proc.wait(pdtest.patience(10))
        self.assert_moments(["banner", "kickoff", "play", "results"])
        a = self.assert_car_lines_alike(alice, bob, 4)
        # Alice drove: her car's lines do not all stand on one spot.
        self.assertGreater(len({tuple(x[3:5]) for x in a if x[2] == "1"}), 1, a)


if __name__ == "__main__":
    sys.exit(pdtest.unittest_main())
