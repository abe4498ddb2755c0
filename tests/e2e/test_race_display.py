"""What the racers see, in one scripted race of two real clients on the
generated track: alice headless (the null display writes the pictures of the
countdown, the race, her finish banner and the result table into
build/race-shots/display-null/), bob in a window on Xvfb, who types a chat
line, holds TAB for his emoticon panel and shows an emoticon with real X
input (screenshots in build/race-shots/display-window/, each once alice's
null display pictured that moment). The standings count alice first; each
client sends LeaveRace once after them, and both write byte-equal `car`
lines."""
import glob
import os
import shutil
import sys
import time
import unittest

import pdtest
import racetest
from racetest import wait_for, xdo

# Seed 8 puts the bots (cars 0 and 3) on the front row; their scripts steer
# them apart, so no car touches another.
BOTS = "0:250:1/3:250:1/3:300:5/3:306:1/0:330:9/0:336:1/3:380:3/0:400:0"
GAME = "race:players=2,bots=0+3,bot_scripts=%s,sync_ms=1000,finish=1:2500+0:2512" % BOTS
LOBBY = {"seed": "8", "seats": "alice+bob", "bots": "1", "worn": "2"}


@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xdotool"), "needs Xvfb and xdotool")
class RaceDisplay(racetest.RaceCase):
    def test_two_racers_see_the_countdown_the_race_their_banners_and_the_results(self):
        shots = os.path.join(pdtest.BINARY_DIR, "race-shots", "display-null")
        window_shots = os.path.join(pdtest.BINARY_DIR, "race-shots", "display-window")
        for d in (shots, window_shots):
            shutil.rmtree(d, ignore_errors=True)
            os.makedirs(d)
        # The standings come once bob's window has pictured the race, not at
        # a time of the server's clock a slow client could reach first.
        end = os.path.join(self.tmp, "standings")
        port = self.start_game(GAME + ",end_file=" + end)
        wait = racetest.RACE_WAIT
        with pdtest.xvfb(extra=["-ardelay", "60000"]) as env:
            # The window's client first: the second runs in a process namespace of its own.
            bob, proc = self.start_client("bob", LOBBY, port, env_extra=env, headless=False)
            alice, _ = self.start_client("alice", LOBBY, port, env_extra=dict(os.environ, PDROME_SHOTS=shots))
            self.wait_game_in("GameReady", 2)
            self.focus_window(env, proc)

            def shot(name, moment):
                """Bob's window once alice's null display has pictured the moment."""
                self.assertTrue(wait_for(lambda: glob.glob(os.path.join(shots, "*_%s.bmp" % moment)), wait),
                                os.listdir(shots))
                pdtest.write_bmp(os.path.join(window_shots, name), 1280,
                                 pdtest.XServer(env["DISPLAY"]).screenshot(1280, 1024))

            shot("1_countdown.bmp", "countdown")  # second 8 or 9: four or five lights
            self.wait_controls(bob)
            # The chat opens on Enter, takes the typed line and sends it on
            # Enter; typed before the chat has opened, the line is lost and
            # is typed again.
            said = lambda: any(r["fields"]["text"] == "gg" for r in self.lobby_in("bob", "ChatRequest"))  # noqa: E731
            for _ in range(5):
                if said():
                    break
                for keys in (["Return"], None, ["Return"]):
                    if keys is None:
                        xdo(env, "type", "--delay", "60", "gg")
                        continue
                    xdo(env, "keydown", *keys)
                    time.sleep(0.2)  # held over a step
                    xdo(env, "keyup", *keys)
                    time.sleep(0.3)  # the pace of a player; a slower client has the line typed again
                wait_for(said, 5)
            self.assertTrue(said(), self.lobby_in("bob", "ChatRequest"))
            # The chat is closed again: TAB shows the emoticon panel and 1 sends the emoticon.
            xdo(env, "keydown", "Tab")
            self.press(env, "1", lambda: self.game_in("EmoticonRequest"), "no emoticon")
            shot("2_race.bmp", "race")
            xdo(env, "keyup", "Tab")
            open(end, "w").close()
            standings = lambda: [r for r in racetest.scripted.read_log(self.game_log)  # noqa: E731
                                 if r.get("name") == "RaceStandings"]
            self.assertTrue(wait_for(standings, wait), "no standings")
            shot("3_banner.bmp", "banner")
            shot("4_results.bmp", "results")
            leaves = self.wait_game_in("LeaveRace", 2)
            # Once each, after the standings (how long after: the display tests).
            self.assertEqual(sorted(r["conn"] for r in leaves), sorted(r["conn"] for r in self.game_in("GameReady")))
            self.assertTrue(all(r["t_ms"] >= standings()[0]["t_ms"] for r in leaves), leaves)
            # Bob's chat line and emoticon went out; the line came back to his display.
            emoticons = self.game_in("EmoticonRequest")
            self.assertEqual([(r["fields"]["command"], r["fields"]["object"]) for r in emoticons], [(14, 60)])
            self.assertTrue(wait_for(lambda: any(e[0] == "line" and "gg" in e[1] for e in self.trace(bob)), wait))
            proc.terminate()
            proc.wait(pdtest.patience(10))
        # Once each: the four moments of alice's race (the results are the last).
        tags = sorted(os.path.basename(p).split("_", 1)[1] for p in glob.glob(os.path.join(shots, "*_*.bmp"))
                      if not os.path.basename(p).split("_", 1)[1].startswith("page"))
        self.assertEqual(tags, ["banner.bmp", "countdown.bmp", "race.bmp", "results.bmp"])
        self.assert_car_lines_alike(alice, bob, 8)

    def lobby_in(self, name, message):
        return [r for r in racetest.scripted.read_log(self.lobby_logs[name])
                if r.get("dir") == "in" and r.get("name") == message]


if __name__ == "__main__":
    sys.exit(pdtest.unittest_main())
