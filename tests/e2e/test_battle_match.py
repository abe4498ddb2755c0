"""A battle of two clients on the generated arena until time runs out:
alice (slot 1, team 1, in a window on Xvfb) drives off once the controls
open, bob (slot 2, team 0) runs headless and writes the null display's
pictures of the ready countdown, the play with the energy bars over the
cars, the time-out banner and the team result into
build/race-shots/battle-null/; alice's window pictures go to
build/race-shots/battle-window/. The host (slot 0, team 0) is a car the game
server keeps on its spot. Nobody is hit: when time runs out team 0 has two
cars' energy (6) against one (3) and wins; both clients write byte-equal `car` lines and leave the
match once, 8 s after the standings."""
import glob
import os
import shutil
import subprocess
import time
import unittest

import pdtest
import racetest
from racetest import wait_for

GAME = "race:mode=2,players=2,bots=0,bot_scripts=0:250:0,race_ms=16000,sync_ms=1000"
LOBBY = {"seed": "7", "seats": "alice+bob", "bots": "0", "mode": "2", "race_end_ms": "40000"}


def xdo(env, *args):
    return subprocess.run(["xdotool"] + list(args), env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          timeout=20).stdout.decode().split()


@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xdotool"), "needs Xvfb and xdotool")
class BattleMatch(racetest.RaceCase):
    def shot(self, env, out, name):
        pdtest.write_bmp(os.path.join(out, name), 1280, pdtest.XServer(env["DISPLAY"]).screenshot(1280, 1024))

    def test_a_battle_of_two_clients_alike(self):
        shots = os.path.join(pdtest.BINARY_DIR, "race-shots", "battle-null")
        window_shots = os.path.join(pdtest.BINARY_DIR, "race-shots", "battle-window")
        for d in (shots, window_shots):
            shutil.rmtree(d, ignore_errors=True)
            os.makedirs(d)
        port = self.start_game(GAME)
        with pdtest.xvfb(extra=["-ardelay", "60000"]) as env:
            alice, proc = self.start_client("alice", LOBBY, port, env_extra=env, headless=False)
            bob, _ = self.start_client("bob", LOBBY, port, env_extra=dict(os.environ, PDROME_SHOTS=shots))
            self.assertTrue(wait_for(lambda: len(self.game_in("GameReady")) == 2, 25), "no battle")
            start = time.monotonic() + 0.2  # the clock starts 200 ms after the last GameReady
            window = xdo(env, "search", "--sync", "--onlyvisible", "--pid", str(proc.pid))
            self.assertTrue(window, "no window")
            xdo(env, "windowfocus", "--sync", window[0])

            def at(seconds):
                time.sleep(max(0.0, start + seconds - time.monotonic()))

            at(8.0)  # the ready countdown
            self.shot(env, window_shots, "1_ready.bmp")
            at(9.3)  # the controls open at frame 226
            xdo(env, "keydown", "Up")
            self.assertTrue(wait_for(lambda: self.game_in("InputChange"), 5), "no InputChange")
            time.sleep(1.0)
            xdo(env, "keydown", "Left")
            time.sleep(0.4)
            xdo(env, "keyup", "Left")
            self.shot(env, window_shots, "2_play.bmp")
            xdo(env, "keyup", "Up")
            standings = lambda: [r for r in racetest.scripted.read_log(self.game_log)  # noqa: E731
                                 if r.get("dir") == "out" and r.get("name") == "ArenaStandings"]
            self.assertTrue(wait_for(standings, 20), "no standings")
            time.sleep(4.0)
            self.shot(env, window_shots, "3_result.bmp")
            leaves = lambda: self.game_in("LeaveRace")  # noqa: E731
            self.assertTrue(wait_for(lambda: len(leaves()) == 2, 12), leaves())
            t0 = standings()[0]["t_ms"]
            self.assertTrue(all(7900 <= r["t_ms"] - t0 <= 10000 for r in leaves()), [r["t_ms"] - t0 for r in leaves()])
            # Time ran out with every car at full energy: 6 : 3 for team 0.
            fields = standings()[0]["fields"]
            self.assertEqual((fields["end_kind"], fields["team"]["winner"], fields["score0"], fields["score1"]),
                             (1, 0, 6, 3))
            self.assertEqual(self.game_in("BattleHitReport"), [])
            proc.terminate()
            proc.wait(10)
        tags = sorted(os.path.basename(p).split("_", 1)[1] for p in glob.glob(os.path.join(shots, "*_*.bmp"))
                      if not os.path.basename(p).split("_", 1)[1].startswith("page"))
        self.assertEqual(tags, ["banner.bmp", "kickoff.bmp", "play.bmp", "results.bmp"])
        a, b = self.car_lines(alice), self.car_lines(bob)
        self.assertGreaterEqual(min(len(a), len(b)), 4, (a, b))
        self.maxDiff = None
        self.assertEqual(a[:len(b)], b[:len(a)], "\n".join(" ".join(x) for x in a + [["--"]] + b))
        # Alice drove: her car's lines do not all stand on one spot.
        self.assertGreater(len({tuple(x[3:5]) for x in a if x[2] == "1"}), 1, a)


if __name__ == "__main__":
    unittest.main()
