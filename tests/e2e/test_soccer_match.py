"""A soccer match of two clients on the generated arena (racetest.MatchCase):
alice (team 1) kicks off facing the ball; she drives into it, takes it (her
client reports the take), and once her client carries it taps C with the
throttle still held, shooting towards the goal of team 0, and brakes; the
ball rolls into the goal's cells and her client, the last holder's, reports
the goal once. The scripted game server announces it and
kicks off again two seconds later for team 0. Once alice's window shows
that kick-off, the host's car (slot 0, team 0), which the server drives,
scores an own goal, which the server reports as the car's own client
would; after its kick-off the match ends as by the clock, 0 : 2, as both
displays counted the two goals.
Bob's null display pictures the kick-off, the play, the goal banner, the end
banner and the result; alice's window is pictured at the kick-off, after her
shot, after the goal, at the second kick-off and at the result. Both
clients write byte-equal `car` lines and leave the match once after the
standings."""
import os
import shutil
import sys
import unittest

import pdtest
import racetest
from racetest import wait_for, xdo

# The host's own goal and the end come when the test has seen what goes
# before them, not at times of the server's clock that a loaded machine
# could reach first.
GAME = "race:mode=1,players=2,bots=0,bot_scripts=0:250:0,sync_ms=1000,kick_off_ms=2000"
LOBBY = {"seed": "7", "seats": "alice+bob", "bots": "0", "mode": "1"}
TEAMS = {"host1": 0, "alice": 1, "bob": 0}
TAKEN, SHOT = 0x24, 0x1F


@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xdotool"), "needs Xvfb and xdotool")
class SoccerMatch(racetest.MatchCase):
    def ball_reports(self, state):
        return [r for r in self.game_in("BallStateReport") if r["fields"]["state"] == state]

    def test_a_goal_of_two_clients_alike(self):
        with pdtest.xvfb(extra=["-ardelay", "60000"]) as env:
            own_goal, time_out = os.path.join(self.tmp, "own-goal"), os.path.join(self.tmp, "time-out")
            alice, proc, bob = self.start_match("soccer", "%s,goal_file=%s:0:1,end_file=%s" % (GAME, own_goal, time_out),
                                                LOBBY, env)
            self.window_shot("1_kickoff.bmp", "kickoff")
            self.wait_controls(alice)
            xdo(env, "keydown", "Up")
            conn = self.wait_game_in("BallStateReport", where=lambda r: r["fields"]["state"] == TAKEN)[0]["conn"]
            # Alice's client has applied the take's relay (its step plays the
            # take's sound): she carries the ball, and with the throttle still
            # held shoots before she drives into anyone. The relay's send on
            # the server is too early a cue: a tap read by the step before the
            # one that applies it is a tap at a free ball.
            self.assertTrue(wait_for(lambda: "soccer_get.wav" in self.sounds(alice), racetest.RACE_WAIT))
            self.press(env, "c", lambda: self.ball_reports(SHOT), "no shot")
            xdo(env, "keyup", "Up")
            xdo(env, "keydown", "Down")
            self.window_shot("2_shot.bmp")
            self.wait_game_in("GoalReport")
            self.window_shot("3_goal.bmp", "goal")
            xdo(env, "keyup", "Down")
            self.assertTrue(wait_for(lambda: self.game_out("KickOff"), racetest.RACE_WAIT), "no kick-off")
            # The kick-off ends the goal banner: alice's window shows the grass again.
            grass = lambda rgb: rgb[1] > rgb[0] + 20 and rgb[1] > rgb[2] + 20  # noqa: E731
            self.assertTrue(wait_for(lambda: grass(self.frame_pixel(160, 300)), racetest.RACE_WAIT))
            self.window_shot("4_kickoff_again.bmp")
            # The host's own goal, its kick-off, and then the end.
            announced = lambda name: {r["fields"]["frame"] for r in self.game_out(name)}  # noqa: E731
            open(own_goal, "w").close()
            self.assertTrue(wait_for(lambda: len(announced("GoalNotice")) >= 2 and len(announced("KickOff")) >= 2,
                                     racetest.RACE_WAIT), (self.game_out("GoalNotice"), self.game_out("KickOff")))
            open(time_out, "w").close()
            standings = self.wait_standings_and_leaves("5_result.bmp")

            # Alice's client took the ball, shot it and reported the goal, once:
            # side 1 (the '2' goal, team 1's), alice's car.
            self.assertEqual(self.ball_reports(TAKEN)[0]["fields"]["holder"], 1)
            self.assertEqual([r["conn"] for r in self.ball_reports(SHOT)], [conn])
            goals = self.game_in("GoalReport")
            self.assertEqual([(r["fields"]["side"], r["fields"]["car"], r["conn"]) for r in goals], [(1, 1, conn)])
            # Both goals were announced, the host's an own goal for team 1.
            notices = sorted({(r["fields"]["frame"], r["fields"]["side"], r["fields"]["car"])
                              for r in self.game_out("GoalNotice")})
            self.assertEqual([n[1:] for n in notices], [(1, 1), (1, 0)])
            lines = lambda path: [e[1] for e in self.trace(path) if e and e[0] == "line"]  # noqa: E731
            for key, name in (("SYSTEM_GOAL_IN", "alice"), ("SYSTEM_SUICIDE_GOAL_IN", "host1")):
                line = pdtest.text(self.game, key).replace("%s", name)
                self.assertIn(line, lines(alice))
                self.assertIn(line, lines(bob))
            # Team 1 won 0 : 2 as time ran out, as both displays counted.
            self.assertEqual((standings["end_kind"], standings["team"]["winner"], standings["score0"],
                              standings["score1"]), (1, 1, 0, 2))
            self.assertEqual(self.assert_standings_as_shown(standings, [alice, bob], TEAMS, 1), [0, 2])
            proc.terminate()
            proc.wait(pdtest.patience(10))
        self.assert_moments(["banner", "goal", "kickoff", "play", "results"])
        self.assert_car_lines_alike(alice, bob, 6)


if __name__ == "__main__":
    sys.exit(pdtest.unittest_main())
