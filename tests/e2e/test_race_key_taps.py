"""Key taps shorter than a step: the race reads the keyboard once every
40 ms, and a key pressed and released between two reads still counts, also
while another key is held. The client races in a window on Xvfb with four
missiles; once its controls are on (its first CarStateUpdate), real X key
taps of 20 ms each (xdotool keydown, 20 ms, keyup, in one xdotool command)
fire the items of slots 0 to 3 (A, S, D and F, each once the client's car
reports show it 2 s of steps past the last launch: one launch's
ItemEventReport each) and show the emoticon of slot 0 (1: EmoticonRequest);
the later taps come while the throttle (UP) is held, as a player taps, once
the client has sent the throttle's InputChange.
Without the latch a read falls inside a 20-ms tap about every other time,
so five taps in a row would all count about once in thirty runs."""
import shutil
import sys
import unittest

import pdtest
import racetest
from racetest import wait_for, xdo

LOBBY = {"seed": "8", "bots": "1", "items": "1:2.2.2.2", "worn": "2"}
LAUNCH = 14
# The item clock's 2 s between two uses are the client's own steps: 50 of
# them, and a couple more for the clock's float sum.
ITEM_FRAMES = 52
# (the key held down through the tap, or None; the key tapped; what the tap
# sends): the items of slots 0 to 3, then the emoticon of slot 0.
# The rows that hold a key come last, and one press holds it through them.
TAPS = [(None, "a", "ItemEventReport"), (None, "s", "ItemEventReport"), ("Up", "d", "ItemEventReport"),
        ("Up", "f", "ItemEventReport"), ("Up", "1", "EmoticonRequest")]


@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xdotool"), "needs Xvfb and xdotool")
class RaceKeyTaps(racetest.RaceCase):
    def tap(self, env, key):
        xdo(env, "keydown", key, "sleep", "0.02", "keyup", key)

    def test_taps_between_two_reads_fire_the_item_and_the_emoticon(self):
        port = self.start_game("race:bots=0+2,sync_ms=1000")
        # No key repeat: a key held stays one press.
        with pdtest.xvfb(extra=["-ardelay", "60000"]) as env:
            trace, proc = self.start_client("alice", LOBBY, port, env_extra=env, headless=False)
            self.wait_game_in("GameReady")
            self.focus_window(env, proc)
            # The car's state goes out once the race controls are on (frame 226 on).
            self.wait_game_in("CarStateUpdate")
            launches = lambda: [r for r in self.game_in("ItemEventReport")  # noqa: E731
                                if r["fields"]["state"] == LAUNCH]
            sent = {"ItemEventReport": launches, "EmoticonRequest": lambda: self.game_in("EmoticonRequest")}
            throttles = lambda: [r for r in self.game_in("InputChange") if r["fields"]["bits"] & 1]  # noqa: E731
            down = None  # the key held now
            for held, key, what in TAPS:
                n = len(sent[what]()) + 1
                if what == "ItemEventReport" and launches():
                    # The car's reports, every 20 frames, say when the client has stepped that far.
                    since = launches()[-1]["fields"]["frame"]
                    self.wait_game_in("CarStateUpdate", where=lambda r: r["fields"]["frame"] >= since + ITEM_FRAMES)
                if held != down:
                    # Held from a read before the tap on: the client has sent the throttle.
                    pressed = len(throttles()) + 1
                    xdo(env, "keydown", held)
                    self.assertTrue(wait_for(lambda: len(throttles()) >= pressed, racetest.RACE_WAIT), held)
                    down = held
                self.tap(env, key)
                self.assertTrue(wait_for(lambda: len(sent[what]()) >= n, racetest.RACE_WAIT),
                                (held, key, self.game_in(what), self.trace(trace)[-10:]))
            xdo(env, "keyup", down)
            # One tap, one launch from its own slot, one emoticon: a tap reads as one press.
            self.assertEqual([r["fields"]["item"] % 4 for r in launches()], [0, 1, 2, 3], launches())
            self.assertEqual([r["fields"]["command"] for r in self.game_in("EmoticonRequest")], [14])
            proc.terminate()
            proc.wait(pdtest.patience(10))


if __name__ == "__main__":
    sys.exit(pdtest.unittest_main())
