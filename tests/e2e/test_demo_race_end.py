"""The plain demo as a newcomer plays it (tests/servers/demo.py, what
scripts/demo runs, in a window on Xvfb, real clicks from xdotool): into the
first channel, a room made, its start button; the race then ends by itself
(here 6 s after its clock's start instead of four minutes): the standings,
the client's LeaveRace 12 s after them, and only then the lobby's
RaceEnded, which brings the player back to the room. The player, who drove
nothing, keeps the level: the results show no level mark. Closing the window
ends the demo. The room, the results and the room again are pictured (the
client's own pictures of those moments) in build/e2e-demo/keeps/.

The case "drops" plays the same world and race (demo.py's servers, with
its client started here) with the player at the first point of level 16:
the race's point less takes the player down a level, and the results show
the level mark (pictured in build/e2e-demo/drops/)."""
# ctest-cases: keeps drops
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layouts  # noqa: E402
import pdtest  # noqa: E402

sys.path.insert(0, os.path.join(pdtest.SOURCE_DIR, "tests", "servers"))
import demo  # noqa: E402
import scripted  # noqa: E402
from lobby_server import LEVEL_EXPERIENCE  # noqa: E402

OUT = os.path.join(pdtest.BINARY_DIR, "e2e-demo")
DEMO = os.path.join(pdtest.SOURCE_DIR, "tests", "servers", "demo.py")
RACE_SECONDS = 6


class Demo(pdtest.WindowClient):
    """demo.py in place of WindowClient's own server and client."""

    def __init__(self, env, game, tmp):
        self.env, self.game, self.tmp = env, game, tmp
        self.trace = os.path.join(tmp, "trace.txt")
        self.log = os.path.join(tmp, "lobby.log")
        self.game_log = os.path.join(tmp, "game.log")
        # The client's own pictures of the room and of the results moment.
        self.shots = os.path.join(tmp, "shots")
        self.proc = subprocess.Popen([sys.executable, DEMO, "--game", game, "--out", tmp,
                                      "--race-seconds", str(RACE_SECONDS)],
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


class LevelDown(pdtest.WindowClient):
    """The servers of the plain demo as demo.py starts them, the player at
    the first point of level 16, and the client in a window."""

    def __init__(self, env, game, tmp):
        game_scenario, lobby_scenario = demo.SCENARIOS["plain"]
        super().__init__(env, game, tmp, "%s:exp=%d" % (lobby_scenario, LEVEL_EXPERIENCE[16]), demo.TICKET,
                         shots=True, game_scenario="%s,race_ms=%d" % (game_scenario, RACE_SECONDS * 1000))

    game_messages = Demo.game_messages


def wait(predicate, what, seconds=15):
    assert pdtest.wait_for(predicate, seconds), what


def run(c, out, drops):
    wait(lambda: 2 in c.pages(), "no channel list: %r" % c.pages(), 30)
    c.click(layouts.CHANNEL_ROW0, count=2)
    wait(lambda: 3 in c.pages(), "no lobby: %r" % c.pages())
    wait(lambda: len(c.requests("UserListRequest")) >= 2, "the lobby's lists never came")
    c.click(layouts.LOBBY_MAKE_ROOM)
    wait(lambda: ["popup", "6"] in c.events("popup"), "no make-room popup")
    c.click(layouts.MAKE_ROOM_NAME)
    c.key("End", "shift+Home")
    c.type("demo race")
    c.click(layouts.MAKE_ROOM_OK)
    wait(lambda: 4 in c.pages(), "the room was never entered: %r" % c.pages())
    c.keep("_page4", os.path.join(out, "room.bmp"))
    c.click(layouts.ROOM_START)
    wait(lambda: 8 in c.pages(), "no race: %r" % c.pages(), 20)
    # Nobody drives: the race ends by itself, and the lobby brings the
    # player back to the room once the client has left the race.
    wait(lambda: c.game_messages("out", "RaceStandings"), "no standings", 60)
    results = os.path.join(out, "results.bmp")
    c.keep("_results", results, 40)
    # The results count the unfinished race a point less: halfway through
    # level 16, the demo's player keeps the level; at its first point the
    # player goes down to level 15, and the mark shows beside the own row.
    marked = pdtest.level_mark_pixels(results)
    if drops:
        assert marked > 0, "no level mark on the results of a level lost"
        print("ok: the level mark on the results, %d pixels of its rim" % marked)
        return
    assert marked == 0, "a level mark on the results"
    wait(lambda: 4 in c.pages()[c.pages().index(8):], "never back in the room: %r" % c.pages(), 40)
    c.keep("_page4", os.path.join(out, "room_again.bmp"))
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
    case = sys.argv[1] if len(sys.argv) > 1 else "keeps"
    assert case in ("keeps", "drops"), case
    out = os.path.join(OUT, case)
    return pdtest.client_test(out, "pddemo.", LevelDown if case == "drops" else Demo,
                              lambda c: run(c, out, case == "drops"))


if __name__ == "__main__":
    sys.exit(main())
