"""What the racers see, in one scripted race of two real clients on the
generated track: alice headless (the null display writes the pictures of the
countdown, the race, her finish banner and the result table into
build/race-shots/display-null/), bob in a window on Xvfb, who types a chat
line, holds TAB for his emoticon panel and shows an emoticon with real X
input (screenshots in build/race-shots/display-window/). The standings
count alice first; each client sends LeaveRace once, 12 s after them, and
both write byte-equal `car` lines."""
import glob
import os
import shutil
import time
import unittest

import pdtest
import racetest
from racetest import wait_for, xdo

# Seed 8 puts the bots (cars 0 and 3) on the front row; their scripts steer
# them apart, so no car touches another.
BOTS = "0:250:1/3:250:1/3:300:5/3:306:1/0:330:9/0:336:1/3:380:3/0:400:0"
GAME = "race:players=2,bots=0+3,bot_scripts=%s,race_ms=15000,sync_ms=1000,finish=1:2500+0:2512" % BOTS
LOBBY = {"seed": "8", "seats": "alice+bob", "bots": "1", "race_end_ms": "31000", "worn": "2"}


@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xdotool"), "needs Xvfb and xdotool")
class RaceDisplay(racetest.RaceCase):
    def shot(self, env, out, name):
        pdtest.write_bmp(os.path.join(out, name), 1280, pdtest.XServer(env["DISPLAY"]).screenshot(1280, 1024))

    def test_two_racers_see_the_countdown_the_race_their_banners_and_the_results(self):
        shots = os.path.join(pdtest.BINARY_DIR, "race-shots", "display-null")
        window_shots = os.path.join(pdtest.BINARY_DIR, "race-shots", "display-window")
        for d in (shots, window_shots):
            shutil.rmtree(d, ignore_errors=True)
            os.makedirs(d)
        port = self.start_game(GAME)
        with pdtest.xvfb(extra=["-ardelay", "60000"]) as env:
            # The window's client first: the second runs in a process namespace of its own.
            bob, proc = self.start_client("bob", LOBBY, port, env_extra=env, headless=False)
            alice, _ = self.start_client("alice", LOBBY, port, env_extra=dict(os.environ, PDROME_SHOTS=shots))
            self.assertTrue(wait_for(lambda: len(self.game_in("GameReady")) == 2, 25), "no race")
            start = time.monotonic() + 0.2  # the server starts the clock 200 ms after the last GameReady
            window = xdo(env, "search", "--sync", "--onlyvisible", "--pid", str(proc.pid))
            self.assertTrue(window, "no window")
            xdo(env, "windowfocus", "--sync", window[0])

            def at(seconds):
                time.sleep(max(0.0, start + seconds - time.monotonic()))

            at(8.6)  # second 8: four lights
            self.shot(env, window_shots, "1_countdown.bmp")
            at(10.5)
            # The chat opens on Enter, takes the typed line and sends it on Enter.
            # The race reads its keys' state once a step, so a press is held
            # long enough to be seen by a client catching up steps under load.
            for keys in (["Return"], None, ["Return"]):
                if keys is None:
                    xdo(env, "type", "--delay", "60", "gg")
                    continue
                xdo(env, "keydown", *keys)
                time.sleep(0.4)
                xdo(env, "keyup", *keys)
                time.sleep(0.15)
            xdo(env, "keydown", "Tab")
            time.sleep(0.2)
            xdo(env, "keydown", "1")
            time.sleep(0.4)
            xdo(env, "keyup", "1")
            time.sleep(0.6)
            self.shot(env, window_shots, "2_race.bmp")
            xdo(env, "keyup", "Tab")
            standings = lambda: [r for r in racetest.scripted.read_log(self.game_log)  # noqa: E731
                                 if r.get("name") == "RaceStandings"]
            self.assertTrue(wait_for(standings, 10), "no standings")
            time.sleep(0.3)
            self.shot(env, window_shots, "3_banner.bmp")
            time.sleep(7.0)
            self.shot(env, window_shots, "4_results.bmp")
            leaves = lambda: self.game_in("LeaveRace")  # noqa: E731
            self.assertTrue(wait_for(lambda: len(leaves()) == 2, 12), leaves())
            t0 = standings()[0]["t_ms"]
            # 12 s of race after the standings, told apart from the 8 s of the
            # arenas and the 18 s of team races; the bounds are wide because a
            # client that stalled under load catches its steps up at once.
            self.assertTrue(all(10500 <= r["t_ms"] - t0 <= 15500 for r in leaves()), [r["t_ms"] - t0 for r in leaves()])
            # Bob's chat line and emoticon went out; the line came back to his display.
            self.assertTrue(any(r["fields"]["text"] == "gg" for r in self.lobby_in("bob", "ChatRequest")))
            emoticons = self.game_in("EmoticonRequest")
            self.assertEqual([(r["fields"]["command"], r["fields"]["object"]) for r in emoticons], [(14, 60)])
            self.assertTrue(wait_for(lambda: any(e[0] == "line" and "gg" in e[1] for e in self.trace(bob)), 5))
            proc.terminate()
            proc.wait(10)
        # Once each, after its leave, nothing more: the four moments of alice's race.
        time.sleep(1.0)
        tags = sorted(os.path.basename(p).split("_", 1)[1] for p in glob.glob(os.path.join(shots, "*_*.bmp"))
                      if not os.path.basename(p).split("_", 1)[1].startswith("page"))
        self.assertEqual(tags, ["banner.bmp", "countdown.bmp", "race.bmp", "results.bmp"])
        a, b = self.car_lines(alice), self.car_lines(bob)
        self.assertGreaterEqual(len(a), 8)
        self.assertEqual(a[:len(b)], b[:len(a)])

    def lobby_in(self, name, message):
        return [r for r in racetest.scripted.read_log(self.lobby_logs[name])
                if r.get("dir") == "in" and r.get("name") == message]


if __name__ == "__main__":
    unittest.main()
