"""A player drives: the client in a window on Xvfb, the arrow keys pressed
with real X input once the race controls are on. The client sends
InputChange (frame, bits) on each change, its car moves off the start
point; the screen is saved in build/race-shots/race.bmp. Made smaller than
its frame from outside (xdotool, no window manager: 400 x 300, 1280 x 400,
300 x 700) and then its own size again, the window keeps the race going and
the keys answering at each size (race-shots/race_WxH.bmp)."""
import os
import shutil
import sys
import unittest

import pdtest
import racetest
from racetest import wait_for, xdo

LOBBY = {"seed": "8", "bots": "1"}


@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xdotool"), "needs Xvfb and xdotool")
class RaceWindow(racetest.RaceCase):
    def test_the_arrow_keys_drive_the_own_car(self):
        port = self.start_game("race:bots=0+2,sync_ms=1000")
        # No key repeat while a key is held: the held key stays one press.
        with pdtest.xvfb(extra=["-ardelay", "60000"]) as env:
            trace, proc = self.start_client("alice", LOBBY, port, env_extra=env, headless=False)
            self.wait_game_in("GameReady")
            self.focus_window(env, proc)
            self.wait_controls(trace)
            bits = lambda b: lambda r: r["fields"]["bits"] == b  # noqa: E731
            xdo(env, "keydown", "Up")
            self.wait_game_in("InputChange", where=bits(0x01))
            # The car moves: its reports run ahead of its start point (x -390).
            self.wait_game_in("CarStateUpdate", where=lambda r: r["fields"]["x"] > -300)
            xdo(env, "keydown", "Left")
            self.wait_game_in("InputChange", where=bits(0x09))
            xdo(env, "keyup", "Left")
            self.wait_game_in("InputChange", where=bits(0x01), count=2)
            out = os.path.join(pdtest.BINARY_DIR, "race-shots")
            os.makedirs(out, exist_ok=True)
            pdtest.write_bmp(os.path.join(out, "race.bmp"), 1280, pdtest.XServer(env["DISPLAY"]).screenshot(1280, 1024))
            xdo(env, "keyup", "Up")
            changes = self.wait_game_in("InputChange", 4)
            self.assertEqual([c["fields"]["bits"] for c in changes[:4]], [0x01, 0x09, 0x01, 0x00])
            self.assertTrue(all(len(bytes.fromhex(c["payload"])) == 5 for c in changes))
            frames = [c["fields"]["frame"] for c in changes]
            self.assertTrue(226 <= frames[0] and frames == sorted(frames), frames)
            proc.terminate()
            proc.wait(pdtest.patience(10))

    def test_a_window_smaller_than_its_frame_keeps_the_race_going(self):
        port = self.start_game("race:bots=0+2,sync_ms=1000")
        with pdtest.xvfb(extra=["-ardelay", "60000"]) as env:
            trace, proc = self.start_client("alice", LOBBY, port, env_extra=env, headless=False)
            self.wait_game_in("GameReady")
            window = self.focus_window(env, proc)
            self.wait_controls(trace)
            geometry = lambda: [int(v.split("=")[1]) for v in xdo(env, "getwindowgeometry", "--shell", window)[3:5]]  # noqa
            full = geometry()
            out = os.path.join(pdtest.BINARY_DIR, "race-shots")
            os.makedirs(out, exist_ok=True)
            changes = 0
            for w, h in ((400, 300), (1280, 400), (300, 700), tuple(full)):
                xdo(env, "windowsize", window, str(w), str(h))
                self.assertTrue(wait_for(lambda: geometry() == [w, h], 30), (geometry(), w, h))
                # The throttle pressed and let go at this size: both reach the game.
                for key, bits in (("keydown", 0x01), ("keyup", 0x00)):
                    xdo(env, key, "Up")
                    changes += 1
                    self.wait_game_in("InputChange", count=changes)
                    self.assertEqual(self.game_in("InputChange")[-1]["fields"]["bits"], bits)
                pdtest.write_bmp(os.path.join(out, "race_%dx%d.bmp" % (w, h)), 1280,
                                 pdtest.XServer(env["DISPLAY"]).screenshot(1280, 1024))
            self.assertIsNone(proc.poll(), "the client ended")
            proc.terminate()
            proc.wait(pdtest.patience(10))
            self.assertEqual(self.sanitizer_reports("alice"), [])


if __name__ == "__main__":
    sys.exit(pdtest.unittest_main())
