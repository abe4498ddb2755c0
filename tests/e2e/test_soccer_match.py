"""A soccer match of two clients on the generated arena: alice (slot 1, team 1,
in a window on Xvfb) kicks off facing the ball; she drives into it, takes it
(her client reports the take), shoots with C towards the goal of team 0 and
brakes; the ball rolls into the goal's cells and her client, the last
holder's, reports the goal once. The scripted game server announces it and
kicks off again two seconds later for team 0; the match ends by the clock.
Bob (slot 2, team 0) runs headless and writes the null display's pictures of
the kick-off, the play, the goal banner, the end banner and the result into
build/race-shots/soccer-null/; alice's window pictures go to
build/race-shots/soccer-window/. Both clients write byte-equal `car` lines
and leave the match once, 8 s after the standings. The host (slot 0,
team 0) is a car the game server keeps standing on its spot."""
import glob
import os
import shutil
import subprocess
import time
import unittest

import pdtest
import racetest
from racetest import wait_for

GAME = "race:mode=1,players=2,bots=0,bot_scripts=0:250:0,race_ms=24000,sync_ms=1000,kick_off_ms=2000"
LOBBY = {"seed": "7", "seats": "alice+bob", "bots": "0", "mode": "1", "race_end_ms": "40000"}
TAKEN, SHOT = 0x24, 0x1F


def xdo(env, *args):
    return subprocess.run(["xdotool"] + list(args), env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          timeout=20).stdout.decode().split()


@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xdotool"), "needs Xvfb and xdotool")
class SoccerMatch(racetest.RaceCase):
    def shot(self, env, out, name):
        pdtest.write_bmp(os.path.join(out, name), 1280, pdtest.XServer(env["DISPLAY"]).screenshot(1280, 1024))

    def ball_reports(self, state):
        return [r for r in self.game_in("BallStateReport") if r["fields"]["state"] == state]

    def test_a_goal_of_two_clients_alike(self):
        shots = os.path.join(pdtest.BINARY_DIR, "race-shots", "soccer-null")
        window_shots = os.path.join(pdtest.BINARY_DIR, "race-shots", "soccer-window")
        for d in (shots, window_shots):
            shutil.rmtree(d, ignore_errors=True)
            os.makedirs(d)
        port = self.start_game(GAME)
        with pdtest.xvfb(extra=["-ardelay", "60000"]) as env:
            alice, proc = self.start_client("alice", LOBBY, port, env_extra=env, headless=False)
            bob, _ = self.start_client("bob", LOBBY, port, env_extra=dict(os.environ, PDROME_SHOTS=shots))
            self.assertTrue(wait_for(lambda: len(self.game_in("GameReady")) == 2, 25), "no match")
            start = time.monotonic() + 0.2  # the clock starts 200 ms after the last GameReady
            window = xdo(env, "search", "--sync", "--onlyvisible", "--pid", str(proc.pid))
            self.assertTrue(window, "no window")
            xdo(env, "windowfocus", "--sync", window[0])

            def at(seconds):
                time.sleep(max(0.0, start + seconds - time.monotonic()))

            at(7.6)  # second 7: the kick-off banner
            self.shot(env, window_shots, "1_kickoff.bmp")
            at(9.3)  # the controls open at frame 226
            xdo(env, "keydown", "Up")
            self.assertTrue(wait_for(lambda: self.ball_reports(TAKEN), 6), self.game_in("BallStateReport"))
            time.sleep(0.3)  # the relay comes back: alice carries the ball
            self.shot(env, window_shots, "2_carrying.bmp")
            xdo(env, "keyup", "Up")
            xdo(env, "keydown", "c")
            time.sleep(0.15)
            xdo(env, "keyup", "c")
            xdo(env, "keydown", "Down")
            self.assertTrue(wait_for(lambda: self.ball_reports(SHOT), 3), self.game_in("BallStateReport"))
            self.assertTrue(wait_for(lambda: self.game_in("GoalReport"), 5), self.game_in("BallStateReport"))
            time.sleep(0.5)
            self.shot(env, window_shots, "3_goal.bmp")
            xdo(env, "keyup", "Down")
            kick_offs = lambda: [r for r in racetest.scripted.read_log(self.game_log)  # noqa: E731
                                 if r.get("dir") == "out" and r.get("name") == "KickOff"]
            self.assertTrue(wait_for(kick_offs, 5), "no kick-off")
            time.sleep(0.5)
            self.shot(env, window_shots, "4_kickoff_again.bmp")
            standings = lambda: [r for r in racetest.scripted.read_log(self.game_log)  # noqa: E731
                                 if r.get("dir") == "out" and r.get("name") == "ArenaStandings"]
            self.assertTrue(wait_for(standings, 20), "no standings")
            time.sleep(4.0)
            self.shot(env, window_shots, "5_result.bmp")
            leaves = lambda: self.game_in("LeaveRace")  # noqa: E731
            self.assertTrue(wait_for(lambda: len(leaves()) == 2, 12), leaves())
            t0 = standings()[0]["t_ms"]
            self.assertTrue(all(7900 <= r["t_ms"] - t0 <= 10000 for r in leaves()), [r["t_ms"] - t0 for r in leaves()])

            # Alice's client took the ball, shot it and reported the goal, once:
            # side 1 (the '2' goal, team 1's), alice's car.
            conn = self.ball_reports(TAKEN)[0]["conn"]
            self.assertEqual(self.ball_reports(TAKEN)[0]["fields"]["holder"], 1)
            self.assertEqual([r["conn"] for r in self.ball_reports(SHOT)], [conn])
            goals = self.game_in("GoalReport")
            self.assertEqual([(r["fields"]["side"], r["fields"]["car"], r["conn"]) for r in goals], [(1, 1, conn)])
            # Both players saw the goal announced and the final score 0 : 1.
            line = pdtest.text(self.game, "SYSTEM_GOAL_IN").replace("%s", "alice")
            lines = lambda path: [e[1] for e in self.trace(path) if e and e[0] == "line"]  # noqa: E731
            self.assertIn(line, lines(alice))
            self.assertIn(line, lines(bob))
            self.assertEqual((standings()[0]["fields"]["score0"], standings()[0]["fields"]["score1"]), (0, 1))
            proc.terminate()
            proc.wait(10)
        # The moments of bob's match, once each.
        tags = sorted(os.path.basename(p).split("_", 1)[1] for p in glob.glob(os.path.join(shots, "*_*.bmp"))
                      if not os.path.basename(p).split("_", 1)[1].startswith("page"))
        self.assertEqual(tags, ["banner.bmp", "goal.bmp", "kickoff.bmp", "play.bmp", "results.bmp"])
        a, b = self.car_lines(alice), self.car_lines(bob)
        self.assertGreaterEqual(min(len(a), len(b)), 6, (a, b))
        self.maxDiff = None
        self.assertEqual(a[:len(b)], b[:len(a)], "\n".join(" ".join(x) for x in a + [["--"]] + b))


if __name__ == "__main__":
    unittest.main()
