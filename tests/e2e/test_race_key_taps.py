"""Key taps shorter than a step: the race reads the keyboard once every
40 ms, and a key pressed and released between two reads still counts. The
client races in a window on Xvfb with four missiles; once its controls are
on (its first CarStateUpdate), real X key taps of 20 ms each (xdotool
keydown, 20 ms, keyup, in one xdotool command) fire the items of slots 0 to
3 (A, S, D and F, each after the 2-s item clock: one launch's
ItemEventReport each) and show the emoticon of slot 0 (1: EmoticonRequest).
Without the latch a read falls inside a 20-ms tap about every other time,
so five taps in a row would all count about once in thirty runs."""
import shutil
import time
import unittest

import pdtest
import racetest
from racetest import wait_for, xdo

LOBBY = {"seed": "8", "bots": "1", "race_end_ms": "60000", "items": "1:2.2.2.2", "worn": "2"}
LAUNCH = 14
ITEM_CLOCK = 2.5  # the item clock's 2 s between two uses, with room for a client that catches up


@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xdotool"), "needs Xvfb and xdotool")
class RaceKeyTaps(racetest.RaceCase):
    def tap(self, env, key):
        xdo(env, "keydown", key, "sleep", "0.02", "keyup", key)

    def test_taps_between_two_reads_fire_the_item_and_the_emoticon(self):
        port = self.start_game("race:bots=0+2,sync_ms=1000")
        # No key repeat: a key held stays one press.
        with pdtest.xvfb(extra=["-ardelay", "60000"]) as env:
            trace, proc = self.start_client("alice", LOBBY, port, env_extra=env, headless=False)
            self.assertTrue(wait_for(lambda: self.game_in("GameReady"), 20), "no race")
            self.focus_window(env, proc)
            # The car's state goes out once the race controls are on (frame 226 on).
            self.assertTrue(wait_for(lambda: self.game_in("CarStateUpdate"), 25), "the controls never opened")
            launches = lambda: [r for r in self.game_in("ItemEventReport")  # noqa: E731
                                if r["fields"]["state"] == LAUNCH]
            for n, key in enumerate("asdf", 1):
                if n > 1:
                    time.sleep(ITEM_CLOCK)
                self.tap(env, key)
                self.assertTrue(wait_for(lambda: len(launches()) >= n, 5),
                                (key, self.game_in("ItemEventReport"), self.trace(trace)[-10:]))
            self.tap(env, "1")
            self.assertTrue(wait_for(lambda: self.game_in("EmoticonRequest"), 5), self.trace(trace)[-10:])
            # One tap, one launch from its own slot, one emoticon: a tap reads as one press.
            time.sleep(0.5)
            self.assertEqual([r["fields"]["item"] % 4 for r in launches()], [0, 1, 2, 3], launches())
            self.assertEqual([r["fields"]["command"] for r in self.game_in("EmoticonRequest")], [14])
            proc.terminate()
            proc.wait(10)


if __name__ == "__main__":
    unittest.main()
