"""Keys as a player presses them: the real client in a window of the SDL
backend under its own Xvfb with a window manager (evilwm), and real X key
presses from xdotool.

On the login page, which has no control and no focus: Print Screen writes
capture/sc000.bmp (the 640 x 480 frame), a second press within 4 s writes
nothing, one after 4 s writes sc001.bmp; F11 switches to full screen and back
(the window's geometry changes); Alt+F4 closes the client. On the race page
(while the race loads against a silent game server, and while it runs):
Alt+F4 and the window manager's close request (evilwm's Ctrl+Alt+Esc) leave
the client running, and once the race runs each puts the refusal on the race
display (its trace line); Print Screen captures the race there too; back in
the room after the race, the window manager's close ends it. The captures are
kept in build/e2e-keys/."""
import os
import shutil
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdtest  # noqa: E402


HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(pdtest.BINARY_DIR, "e2e-keys")
DESKTOP = (1024, 768)


class Session(pdtest.WindowSession):
    """One client in the window, the servers it talks to, and xdotool."""

    def __init__(self, env, game, tmp, name):
        super().__init__(env, game, tmp, name + ".trace", "KEYS-TICKET")

    def press(self, keys):
        """Real key presses (XTEST) into the client's window, which the
        pointer and the focus are moved to first."""
        self.xdo("mousemove", "--window", self.window, "20", "20")
        self.xdo("windowfocus", self.window)
        self.xdo("key", "--delay", "30", keys)


def bmp_header(path):
    with open(path, "rb") as f:
        head = f.read(54)
    assert head[:2] == b"BM", path
    width, height = struct.unpack_from("<ii", head, 18)
    bits, = struct.unpack_from("<H", head, 28)
    return width, height, bits


def login_page(s):
    """The login page: the server never answers the login (its time-out is
    30 s away), so the page stays."""
    scenario = os.path.join(s.tmp, "silent_login.json")
    with open(scenario, "w") as f:
        f.write('{"extends": "login", "rules": [{"on": "LoginRequest", "action": "ignore"}]}')
    s.start(scenario)
    assert pdtest.wait_for(lambda: s.pages() == [0]), s.events()
    capture = os.path.join(s.game, "capture")
    first, second = os.path.join(capture, "sc000.bmp"), os.path.join(capture, "sc001.bmp")

    pressed = time.monotonic()
    s.press("Print")
    assert pdtest.wait_for(lambda: pdtest.bmp_written(first), 30), "Print Screen wrote no capture/sc000.bmp"
    # The client's 4 s count from its capture, which a loaded machine may
    # make well after the press: the file's arrival is no earlier.
    captured = time.monotonic()
    assert bmp_header(first) == (640, 480, 24), bmp_header(first)
    shutil.copy(first, os.path.join(OUT, "login_sc000.bmp"))
    s.press("Print")
    # A second press within 4 s of the capture takes none; a machine too
    # slow to press again within them cannot tell, and goes on.
    if time.monotonic() - pressed < 3.5:
        time.sleep(0.5)
        assert os.listdir(capture) == ["sc000.bmp"], os.listdir(capture)
    else:
        print("note: the second press came too late to see the 4 s between captures")
    # The 4 s are the client's, from its capture: it takes the next one then.
    time.sleep(max(0.0, captured + 4.5 - time.monotonic()))
    for _ in range(10):
        s.press("Print")
        if pdtest.wait_for(lambda: pdtest.bmp_written(second), 5):
            break
    assert pdtest.bmp_written(second), "Print Screen after 4 s wrote no capture/sc001.bmp"
    assert sorted(os.listdir(capture)) == ["sc000.bmp", "sc001.bmp"], os.listdir(capture)

    size = lambda: s.geometry()[2:]  # noqa: E731
    windowed = size()
    assert windowed[0] % 640 == 0 and windowed[0] * 480 == windowed[1] * 640, windowed
    s.press("F11")
    assert pdtest.wait_for(lambda: size() == DESKTOP, 5), "F11 gave %r, not full screen" % (size(),)
    s.press("F11")
    assert pdtest.wait_for(lambda: size() == windowed, 5), "F11 again gave %r, not %r" % (size(), windowed)

    # Elsewhere than the race, Alt+F4 is the normal close.
    s.press("alt+F4")
    assert pdtest.wait_for(lambda: not s.alive(), 10), "Alt+F4 on the login page left the client running"
    assert s.events("exit") == [["exit", "0"]], s.events()


def race_page(s, game_scenario):
    """The race page while the race loads (a silent game server) or runs (the
    scripted race: its display shows the refusal as a race line), then the
    room after the race end, which the test asks for."""
    trigger = os.path.join(s.tmp, "race_end_" + game_scenario)
    steps = [
        {"after": "ChannelListRequest", "delay_ms": 100, "act": "JoinChannelRequest",
         "fields": {"channel": 0, "car": 1}},
        {"after": "UserListRequest", "count": 2, "delay_ms": 100, "act": "JoinRoomRequest",
         "fields": {"channel": 0, "room": 1, "password": "1234"}},
        {"after": "RoomDetailsRequest", "delay_ms": 200, "act": "StartGameRequest", "fields": {}},
        {"after_file": trigger, "act": "ChatRequest", "fields": {"kind": 0, "text": "!raceend"}},
    ]
    module = os.path.join(s.tmp, "play_race.py")
    with open(module, "w") as f:
        f.write("import sys\nsys.path.insert(0, %r)\nimport lobby_play\n\n"
                "def scenario(registry):\n    return lobby_play.play(registry, {}, %r)\n" % (HERE, steps))
    s.start(module, game_scenario=game_scenario)
    assert pdtest.wait_for(lambda: 8 in s.pages()), s.events()
    running = game_scenario != "silent"
    if running:
        # The race is set up once the client says it is ready.
        assert pdtest.wait_for(lambda: s.game_requests("GameReady"), 30), "the race never ran"
    refusal = pdtest.text(s.game, "SYSTEM_CANNOT_GAME_EXIT")
    refusals = lambda: [e for e in s.events("line") if e[1] == refusal]  # noqa: E731
    s.press("ctrl+alt+Escape")  # evilwm asks the window to close
    if running:
        assert pdtest.wait_for(lambda: len(refusals()) == 1, 30), "no refusal line: %r" % s.events()[-10:]
    s.press("alt+F4")
    if running:
        assert pdtest.wait_for(lambda: len(refusals()) == 2, 30), "no second refusal line: %r" % s.events()[-10:]
    # The client takes its keys in order: once the capture is there, the
    # close requests before it have been handled.
    shot = os.path.join(s.game, "capture", "sc000.bmp")
    s.press("Print")
    assert pdtest.wait_for(lambda: pdtest.bmp_written(shot), 30), "Print Screen on the race page wrote nothing"
    if running:
        shutil.copy(shot, os.path.join(OUT, "race_sc000.bmp"))
    else:
        assert not refusals(), "a race line while the race loads: %r" % s.events()
    assert s.alive(), "the client closed on the race page"
    assert s.pages()[-1] == 8 and not s.events("exit"), s.events()

    with open(trigger, "w"):
        pass
    assert pdtest.wait_for(lambda: s.pages()[-1] == 4), "no room after the race end: %r" % s.events()
    s.press("ctrl+alt+Escape")
    assert pdtest.wait_for(lambda: not s.alive(), 10), "the window manager's close left the client running in the room"
    assert s.events("exit") == [["exit", "0"]], s.events()


def main():
    for tool in ("Xvfb", "xdotool", "evilwm"):
        if not shutil.which(tool):
            return pdtest.skip("no %s (scripts/setup installs it)" % tool)
    shutil.rmtree(OUT, ignore_errors=True)
    os.makedirs(OUT)
    game = pdtest.game_copy()
    tmp = pdtest.temp_dir("pdkeys.")
    try:
        with pdtest.xvfb(*DESKTOP) as env:
            with pdtest.window_manager(env):
                runs = [("login", login_page, ()), ("loading", race_page, ("silent",)),
                        ("race", race_page, ("race",))]
                for name, run, args in runs:
                    shutil.rmtree(os.path.join(game, "capture"), ignore_errors=True)
                    s = Session(env, game, tmp, name)
                    try:
                        run(s, *args)
                    finally:
                        s.stop()
                    print("ok:", name)
    finally:
        shutil.rmtree(game, ignore_errors=True)
        shutil.rmtree(tmp, ignore_errors=True)
    print("capture saved in", OUT)
    return 0


if __name__ == "__main__":
    sys.exit(main())
