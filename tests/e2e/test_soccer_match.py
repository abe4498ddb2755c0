"""A soccer match of two clients on the generated arena (racetest.MatchCase):
alice (team 1) kicks off facing the ball; she drives into it, takes it (her
client reports the take), shoots with C towards the goal of team 0 and
brakes; the ball rolls into the goal's cells and her client, the last
holder's, reports the goal once. The scripted game server announces it and
kicks off again two seconds later for team 0; the match ends by the clock.
Bob's null display pictures the kick-off, the play, the goal banner, the end
banner and the result; alice's window is pictured at the kick-off, carrying
the ball, after the goal, at the second kick-off and at the result. Both
clients write byte-equal `car` lines and leave the match once, 8 s after the
standings."""
import shutil
import time
import unittest

import pdtest
import racetest
from racetest import wait_for, xdo

GAME = "race:mode=1,players=2,bots=0,bot_scripts=0:250:0,race_ms=24000,sync_ms=1000,kick_off_ms=2000"
LOBBY = {"seed": "7", "seats": "alice+bob", "bots": "0", "mode": "1", "race_end_ms": "40000"}
TAKEN, SHOT = 0x24, 0x1F


@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xdotool"), "needs Xvfb and xdotool")
class SoccerMatch(racetest.MatchCase):
    def ball_reports(self, state):
        return [r for r in self.game_in("BallStateReport") if r["fields"]["state"] == state]

    def test_a_goal_of_two_clients_alike(self):
        with pdtest.xvfb(extra=["-ardelay", "60000"]) as env:
            alice, proc, bob, at = self.start_match("soccer", GAME, LOBBY, env)
            at(7.6)  # second 7: the kick-off banner
            self.window_shot("1_kickoff.bmp")
            at(9.3)  # the controls open at frame 226
            xdo(env, "keydown", "Up")
            self.assertTrue(wait_for(lambda: self.ball_reports(TAKEN), 6), self.game_in("BallStateReport"))
            time.sleep(0.3)  # the relay comes back: alice carries the ball
            self.window_shot("2_carrying.bmp")
            xdo(env, "keyup", "Up")
            xdo(env, "keydown", "c")
            time.sleep(0.4)  # held past a step a loaded client may catch up at once
            xdo(env, "keyup", "c")
            xdo(env, "keydown", "Down")
            self.assertTrue(wait_for(lambda: self.ball_reports(SHOT), 3), self.game_in("BallStateReport"))
            self.assertTrue(wait_for(lambda: self.game_in("GoalReport"), 5), self.game_in("BallStateReport"))
            time.sleep(0.5)
            self.window_shot("3_goal.bmp")
            xdo(env, "keyup", "Down")
            self.assertTrue(wait_for(lambda: self.game_out("KickOff"), 5), "no kick-off")
            time.sleep(0.5)
            self.window_shot("4_kickoff_again.bmp")
            standings = self.wait_standings_and_leaves("5_result.bmp")

            # Alice's client took the ball, shot it and reported the goal, once:
            # side 1 (the '2' goal, team 1's), alice's car.
            conn = self.ball_reports(TAKEN)[0]["conn"]
            self.assertEqual(self.ball_reports(TAKEN)[0]["fields"]["holder"], 1)
            self.assertEqual([r["conn"] for r in self.ball_reports(SHOT)], [conn])
            goals = self.game_in("GoalReport")
            self.assertEqual([(r["fields"]["side"], r["fields"]["car"], r["conn"]) for r in goals], [(1, 1, conn)])
            # Both players saw the goal announced; team 1 won 0 : 1 as time ran out.
            line = pdtest.text(self.game, "SYSTEM_GOAL_IN").replace("%s", "alice")
            lines = lambda path: [e[1] for e in self.trace(path) if e and e[0] == "line"]  # noqa: E731
            self.assertIn(line, lines(alice))
            self.assertIn(line, lines(bob))
            self.assertEqual((standings["end_kind"], standings["team"]["winner"], standings["score0"],
                              standings["score1"]), (1, 1, 0, 1))
            proc.terminate()
            proc.wait(10)
        self.assert_moments(["banner", "goal", "kickoff", "play", "results"])
        self.assert_car_lines_alike(alice, bob, 6)


if __name__ == "__main__":
    unittest.main()
