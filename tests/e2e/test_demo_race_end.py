"""The plain demo as a newcomer plays it (tests/servers/demo.py, what
scripts/demo runs, in a window on Xvfb, real clicks from xdotool): into the
first channel, a room made, its start button; the race then ends by itself
(here 6 s after its clock's start instead of four minutes): the standings,
the client's LeaveRace 12 s after them, and only then the lobby's
RaceEnded, which brings the player back to the room. The player, who drove
nothing, keeps the level: the results show no level mark. Closing the window
ends the demo. The room, the results and the room again are pictured (the
client's own pictures of those moments) in build/e2e-demo/."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdtest  # noqa: E402

sys.path.insert(0, os.path.join(pdtest.SOURCE_DIR, "tests", "servers"))
import scripted  # noqa: E402

OUT = os.path.join(pdtest.BINARY_DIR, "e2e-demo")
DEMO = os.path.join(pdtest.SOURCE_DIR, "tests", "servers", "demo.py")

# Places on the 640 x 480 frame.
CHANNEL_ROW0, MAKE_ROOM, START = (60, 103), (45, 34), (530, 77)
MAKE_ROOM_POPUP = ((640 - 324) // 2, (480 - 299) // 2)


class Demo(pdtest.WindowClient):
    """demo.py in place of WindowClient's own server and client."""

    def __init__(self, env, game, tmp):
        self.env, self.game, self.tmp = env, game, tmp
        self.trace = os.path.join(tmp, "trace.txt")
        self.log = os.path.join(tmp, "lobby.log")
        self.game_log = os.path.join(tmp, "game.log")
        # The client's own pictures of the room and of the results moment.
        self.shots = os.path.join(tmp, "shots")
        self.proc = subprocess.Popen([sys.executable, DEMO, "--game", game, "--out", tmp, "--race-seconds", "6"],
                                     env=dict(env, PDROME_SHOTS=self.shots), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        found = pdtest.find_windows(env, "--name", "^Plinkerdrome$", seconds=40, alive=self.alive)
        assert found, "the demo showed no window"
        self.window = found[0]

    def stop(self):
        pdtest.stop(self.proc)

    def game_messages(self, direction, name):
        return [r for r in scripted.read_log(self.game_log) if r.get("dir") == direction and r.get("name") == name]

    def sent(self, name):
        return [r for r in scripted.read_log(self.log) if r.get("dir") == "out" and r.get("name") == name]


def wait(predicate, what, seconds=15):
    assert pdtest.wait_for(predicate, seconds), what


def run(c):
    wait(lambda: 2 in c.pages(), "no channel list: %r" % c.pages(), 30)
    c.click(CHANNEL_ROW0, count=2)
    wait(lambda: 3 in c.pages(), "no lobby: %r" % c.pages())
    wait(lambda: len(c.requests("UserListRequest")) >= 2, "the lobby's lists never came")
    c.click(MAKE_ROOM)
    wait(lambda: ["popup", "6"] in c.events("popup"), "no make-room popup")
    mx, my = MAKE_ROOM_POPUP
    c.click((mx + 60, my + 66))              # into the name edit
    c.key("End", "shift+Home")
    c.type("demo race")
    c.click((mx + 69 + 33, my + 249 + 22))   # OK
    wait(lambda: 4 in c.pages(), "the room was never entered: %r" % c.pages())
    c.keep("_page4", os.path.join(OUT, "room.bmp"))
    c.click(START)
    wait(lambda: 8 in c.pages(), "no race: %r" % c.pages(), 20)
    # Nobody drives: the race ends by itself, and the lobby brings the
    # player back to the room once the client has left the race.
    wait(lambda: c.game_messages("out", "RaceStandings"), "no standings", 60)
    c.keep("_results", os.path.join(OUT, "results.bmp"), 40)
    # The results count the unfinished race a point less: halfway through
    # level 16, the demo's player keeps the level.
    assert pdtest.level_mark_pixels(os.path.join(OUT, "results.bmp")) == 0, "a level mark on the results"
    wait(lambda: 4 in c.pages()[c.pages().index(8):], "never back in the room: %r" % c.pages(), 40)
    c.keep("_page4", os.path.join(OUT, "room_again.bmp"))
    standings = c.game_messages("out", "RaceStandings")[0]["t_ms"]
    leave = c.game_messages("in", "LeaveRace")
    assert len(leave) == 1, leave
    # The results stand 12 s (wide: a loaded machine catches its steps up).
    assert 10000 <= leave[0]["t_ms"] - standings <= 16000, (standings, leave)
    ended = c.sent("RaceEnded")
    assert len(ended) == 1, ended
    # Not the lobby's own time-out (a minute after the standings were due).
    started = c.sent("RaceStart")[0]["t_ms"]
    assert ended[0]["t_ms"] - started < 50000, (started, ended)
    # The client was back in the room by the lobby's word, after its leave:
    # the room's details asked again after the race end (the request may
    # reach the lobby's log after the room shows).
    wait(lambda: [r for r in c.requests("RoomDetailsRequest") if r["t_ms"] > ended[0]["t_ms"]],
         "the room's details were not asked again after the race end")
    # Closing the window ends the demo.
    c.key("alt+F4")
    wait(lambda: c.proc.poll() is not None, "the demo did not end with its window", 20)
    assert c.proc.returncode == 0, c.proc.returncode


def main():
    return pdtest.client_test(OUT, "pddemo.", Demo, run)


if __name__ == "__main__":
    sys.exit(main())
