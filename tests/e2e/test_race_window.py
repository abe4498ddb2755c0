"""A player drives: the client in a window on Xvfb, the arrow keys pressed
with real X input once the race controls are on. The client sends
InputChange (frame, bits) on each change, its car moves off the start
point; the screen is saved in build/race-shots/race.bmp."""
import os
import shutil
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


if __name__ == "__main__":
    unittest.main()
