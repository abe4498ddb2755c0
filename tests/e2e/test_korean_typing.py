"""Korean typed as a Korean player types it: the real client in a window
under Xvfb and evilwm, a private D-Bus session and the real input method at
its stock settings, started as a desktop starts it (IBus with its Hangul
engine, or fcitx5 with hangul as the second input method) with the
environment a desktop sets for its programs; keys of the two-set layout
pressed with xdotool, the Hangul mode toggled with the input method's own
default key. What the scripted lobby receives, decoded as CP949, is the
table below, exactly: the chat lines in the lobby (the room list focused
too), a whisper, a name searched for with Enter mid-syllable, the report
popup's reason with its OK pressed mid-syllable, the make-room password
(as typed: no input method in a password field) and name with OK pressed
mid-syllable and the room's next line, and the race chat line,
after which the arrows drive the car again. F9 after a syllable opens the input method's candidate window at
the caret, in the lobby's chat input and in the race chat line after text
typed before it, and the Hanja taken from it is sent. Then the input method
is killed mid-syllable: the syllable stays and Latin typing goes on.
Pictures of the syllable being composed at the caret, in the lobby's chat
and find inputs, the report's reason and the race chat line, and of the candidate windows are kept in
build/e2e-korean/<case>/."""
# ctest-cases: ibus fcitx5
import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layouts  # noqa: E402
import pdtest  # noqa: E402

OUT = os.path.join(pdtest.BINARY_DIR, "e2e-korean")

# Regions of the 640 x 480 frame where a composition shows: x, y, width, height.
RACE_CHAT = (45, 210, 300, 16)             # where the race display writes its chat line


def region(rect):
    left, top, right, bottom = rect
    return (left, top, right - left, bottom - top)


LOBBY_CHAT = region(layouts.LOBBY_CHAT_INPUT)
LOBBY_FIND = region(layouts.LOBBY_FIND_INPUT)
REPORT_REASON = region(layouts.REPORT_POPUP.control(1004))  # kReasonEdit

# The lobby's chat lines: the keys pressed (xdotool's names), what the
# server receives. A "click" presses the mouse in the chat input, a
# "roomlist" on the room list's first row before the keys.
BS = "BackSpace"
LINES = [
    (list("gksrmf"), "한글"),
    (list("dkssudgktpdy"), "안녕하세요"),
    (list("gksrmf") + ["space"] + list("dkssud"), "한글 안녕"),
    (["g", "k", "period"], "하."),
    (list("gksrmf123"), "한글123"),
    (list("gks") + ["click"] + list("rmf"), "한글"),
    (list("gksrmf") + [BS] * 3, "한"),
    (list("gksrmf") + [BS] * 4 + ["g", "k"], "하"),
    (["roomlist"] + list("gksrmf"), "한글"),
]


class InputMethod:
    """A private D-Bus session, and the input method on it at its stock
    settings (a fresh home of its own), with the environment a desktop's
    programs get for it (im-config's)."""

    def __init__(self, kind, env, tmp):
        self.kind = kind
        self.procs = []
        home = os.path.join(tmp, "home")
        dirs = {"XDG_CONFIG_HOME": "config", "XDG_RUNTIME_DIR": "run", "XDG_CACHE_HOME": "cache",
                "XDG_DATA_HOME": "data"}
        self.env = dict(env, HOME=home)
        for var, name in dirs.items():
            path = os.path.join(home, name)
            os.makedirs(path, mode=0o700, exist_ok=True)
            self.env[var] = path
        module = "ibus" if kind == "ibus" else "fcitx"
        self.env.update(GTK_IM_MODULE=module, QT_IM_MODULE=module, SDL_IM_MODULE=module,
                        XMODIFIERS="@im=" + module)
        r, w = os.pipe()
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=%d" % w], pass_fds=(w,),
                               env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(bus)
        os.close(w)
        with os.fdopen(r) as f:
            address = f.readline().strip()
        assert address, "the session bus did not start"
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        if kind == "ibus":
            self.start_ibus()
        else:
            self.start_fcitx5()

    def run(self, *args):
        return subprocess.run(list(args), env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=pdtest.patience(10))

    def start_ibus(self):
        # Korean as the player's one input source, as the settings make it;
        # the daemon (and its panel, which draws the candidate window) as a
        # desktop session starts it (ibus-daemon -drx): one that stays in the
        # foreground ends when its parent is the first process, as the test
        # is in its namespace.
        self.run("gsettings", "set", "org.freedesktop.ibus.general", "preload-engines", "['hangul']")
        self.run("ibus-daemon", "--daemonize", "--replace", "--xim")
        # The engine set as the player sets it, once the daemon answers.
        assert pdtest.wait_for(lambda: self.run("ibus", "engine", "hangul").returncode == 0, 30), \
            "ibus-daemon did not start"
        assert self.run("ibus", "engine").stdout.strip() == b"hangul", "the Hangul engine is not IBus's engine"
        bus = os.path.join(self.env["XDG_CONFIG_HOME"], "ibus", "bus")
        with open(os.path.join(bus, os.listdir(bus)[0])) as f:
            said = dict(line.strip().split("=", 1) for line in f if "=" in line and not line.startswith("#"))
        self.pid = int(said["IBUS_DAEMON_PID"])
        # The panel draws the candidate window; one that comes after the
        # lookup table never shows it. It starts on its own time, later on a
        # loaded machine.
        panel = lambda: b"true" in self.run(  # noqa: E731
            "dbus-send", "--address=" + said["IBUS_ADDRESS"], "--print-reply", "--dest=org.freedesktop.DBus",
            "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.IBus.Panel").stdout
        assert pdtest.wait_for(panel, 30), "IBus's panel did not start"

    def start_fcitx5(self):
        profile = os.path.join(self.env["XDG_CONFIG_HOME"], "fcitx5")
        os.makedirs(profile, exist_ok=True)
        with open(os.path.join(profile, "profile"), "w") as f:
            f.write("[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=hangul\n\n"
                    "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
                    "[Groups/0/Items/1]\nName=hangul\nLayout=\n\n[GroupOrder]\n0=Default\n")
        daemon = subprocess.Popen(["fcitx5"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(daemon)
        self.pid = daemon.pid
        owned = lambda: b"true" in self.run(  # noqa: E731
            "dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus.NameHasOwner", "string:org.fcitx.Fcitx5").stdout
        assert pdtest.wait_for(owned, 30), "fcitx5 did not start"

    # The key that switches Hangul mode on and off, each input method's default.
    def toggle_keys(self):
        return ["shift+space"] if self.kind == "ibus" else ["ctrl+space"]

    def name(self):
        return "ibus" if self.kind == "ibus" else "fcitx5"

    def kill(self):
        os.kill(self.pid, signal.SIGKILL)

    def stop(self):
        if self.kind == "ibus":
            self.run("ibus", "exit")
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(pdtest.patience(5))
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()


def wait(predicate, what, seconds=30):
    assert pdtest.wait_for(predicate, seconds), what


# The client's flood rule: a sixth line within 3.5 s of the first of five
# blocks the chat for two minutes. The player types no faster.
FLOOD_LINES, FLOOD_WINDOW_S = 5, 3.5


class Player:
    """The client, the input method and what the lobby received."""

    def __init__(self, c, im, out):
        self.c, self.im, self.out = c, im, out
        self.flood = []  # when the lines of the client's flood window came (the server's clock, later than its)

    def send(self, name="ChatRequest"):
        """Enter, once the flood rule lets the line go; until the line has come."""
        if len(self.flood) >= FLOOD_LINES:
            # A rule about time itself: noted, not waited for as an event.
            time.sleep(max(0.0, self.flood[0] + FLOOD_WINDOW_S + 0.2 - time.monotonic()))
            self.flood = []
        before = len(self.c.requests(name))
        self.press("Return")
        wait(lambda: len(self.c.requests(name)) > before, "no %s: %r" % (name, self.texts(name)))
        self.flood.append(time.monotonic())
        return self.c.requests(name)[before]["fields"]["text"]

    def press(self, *keys):
        self.c.xdo("key", "--delay", "40", *keys)

    def chat_texts(self):
        return [r["fields"]["text"] for r in self.c.requests("ChatRequest")]

    def texts(self, name, field="text"):
        return [r["fields"][field] for r in self.c.requests(name)]

    def line(self, keys, want, name="ChatRequest"):
        """Types the keys and Enter; the next request of that name is exactly the line."""
        for k in keys:
            if k == "click":
                self.c.click(layouts.LOBBY_CHAT)
            elif k == "roomlist":
                self.c.click(layouts.room_row(0))
            else:
                self.press(k)
        got = self.send(name)
        assert got == want, "%r typed gave %r, not %r" % (" ".join(keys), got, want)

    def race_chat_open(self):
        """Whether the race display shows its chat line's icon (the test
        data's: a green disc with a white band), drawn while the line is open."""
        rows = self.c.seen()
        return rows[212][3 * 30:3 * 31] == b"\x40\xc0\x40" and rows[215][3 * 30:3 * 31] == b"\xff\xff\xff"

    def open_race_chat(self):
        """Enter, and the line opens at the race's next step."""
        assert not self.race_chat_open(), "the race chat is open already"
        self.press("Return")
        wait(self.race_chat_open, "Enter did not open the race chat")

    def composed_picture(self, region, name, past=0):
        """Waits until the window shows a composition underlined in region
        (x, y, width, height of the frame), starting at least past pixels
        right of its left (after text typed before it: the display may still
        show a syllable the input method has since committed): a run of the
        text's colour below the text, which no committed text has; the
        window's picture is kept. Returns where the underline ends (the caret
        stands after it): x, y."""
        x, y, w, h = region
        found = []

        def underlined():
            rows = self.c.seen()
            for ry in range(y + h // 2, y + h + 2):
                row = rows[ry]
                run = 0
                for rx in range(x, x + w + 1):
                    if rx < x + w and row[3 * rx:3 * rx + 3] == b"\xff\xff\xff":
                        run += 1
                    elif run >= 9 and rx - run >= x + past:
                        found.append((rx, ry))
                        return True
                    else:
                        run = 0
            return False
        wait(underlined, "no composition shown underlined in %r" % (region,))
        self.c.picture(os.path.join(self.out, name))
        return found[0]

    def windows(self):
        """The shown windows of the display but the client's: id -> (x, y, w, h)."""
        out = {}
        for i in self.c.xdo("search", "--onlyvisible", "--name", ".*").split():
            if i == self.c.window:
                continue
            r = subprocess.run(["xdotool", "getwindowgeometry", "--shell", i], env=self.c.env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            if r.returncode == 0:
                f = dict(line.split("=", 1) for line in r.stdout.decode().split())
                out[i] = (int(f["X"]), int(f["Y"]), int(f["WIDTH"]), int(f["HEIGHT"]))
        return out

    def candidates_at(self, caret, picture="candidates.bmp"):
        """F9 after a syllable opens the candidate window (the Hanja for it)
        at the caret (a frame point): its left edge there, above or below the
        caret's line; the first candidate is taken."""
        before = set(self.windows())
        self.press("F9")
        new = lambda: {i: g for i, g in self.windows().items() if i not in before and g[2] > 20}  # noqa: E731
        wait(new, "no candidate window")
        wx, wy, ww, _ = self.c.geometry()
        k = ww // 640
        x, y, w, h = list(new().values())[0]
        screen = pdtest.XServer(self.c.env["DISPLAY"])
        pdtest.write_bmp(os.path.join(self.out, picture), 1280, screen.screenshot(1280, 1024))
        screen.close()
        cx, cy = wx + caret[0] * k, wy + caret[1] * k
        assert abs(x - cx) <= 2 * k, "the candidate window at x %d, the caret at %d" % (x, cx)
        # Just below the caret's line, or (no room there) just above it.
        below, above = -2 * k <= y - cy <= 20 * k, 0 <= cy - (y + h) <= 20 * k
        assert below or above, "the candidate window %r, the caret's line ends at %d" % ((x, y, w, h), cy)
        self.press("1")


def lobby(p):
    c = p.c
    wait(lambda: 2 in c.pages(), "no channel list: %r" % c.pages())
    c.click(layouts.CHANNEL_ROW0, count=2)
    wait(lambda: 3 in c.pages(), "no lobby: %r" % c.pages())
    wait(lambda: len(c.requests("UserListRequest")) >= 2, "the lobby's lists never came")
    # The client talks to the input method itself, and keys go to it.
    wait(lambda: ["ime", p.im.name()] in c.events("ime"), "no connection to %s: %r" % (p.im.name(), c.events("ime")))
    c.click(layouts.LOBBY_CHAT)
    p.press(*p.im.toggle_keys())
    p.press("g", "k", "s")
    caret = p.composed_picture(LOBBY_CHAT, "lobby_composing.bmp")
    p.candidates_at(caret)
    assert p.send() == "韓", p.chat_texts()
    for keys, want in LINES:
        p.line(keys, want)
    # A whisper: its command typed in Latin mode, the text in Hangul mode.
    p.press(*p.im.toggle_keys())
    c.xdo("type", "--delay", "40", "/w guest1 ")
    p.press(*p.im.toggle_keys())
    chats = len(p.chat_texts())
    p.line(list("dkssud"), "안녕", name="WhisperRequest")
    assert p.texts("WhisperRequest", "target")[-1] == "guest1", p.texts("WhisperRequest", "target")
    # Nothing of it is left for the next line.
    p.line(list("gksrmf"), "한글")
    assert len(p.chat_texts()) == chats + 1, p.chat_texts()


def find_user(p):
    """A Korean name typed into the lobby's find-user input: Enter
    mid-syllable asks for the whole name."""
    c = p.c
    c.click(layouts.LOBBY_FIND)
    p.press(*list("rlacjftn"))
    p.composed_picture(LOBBY_FIND, "find_composing.bmp", past=20)
    boxes = len(c.events("box"))
    p.press("Return")
    wait(lambda: c.requests("FindUserRequest"), "no FindUserRequest")
    assert p.texts("FindUserRequest", "name") == ["김철수"], p.texts("FindUserRequest", "name")
    # The lobby's answer (nobody of that name) in a notice, which Enter,
    # handed back by the input method, closes.
    wait(lambda: len(c.events("box")) > boxes, "no answer to the search")
    assert c.events("box")[boxes][1] == "cmb0", c.events("box")
    p.press("Return")


def report(p):
    """The report popup's reason typed in Hangul mode after an id typed in
    Latin mode, its OK pressed mid-syllable: the reason goes whole, once the
    confirmation is answered."""
    c = p.c
    c.click(layouts.LOBBY_REPORT)
    c.click(layouts.REPORT_ID)
    p.press(*p.im.toggle_keys())
    c.xdo("type", "--delay", "40", "user1")
    p.press(*p.im.toggle_keys())
    c.click(layouts.REPORT_REASON)
    p.press(*list("dkssudgktpdy"))
    p.composed_picture(REPORT_REASON, "report_composing.bmp", past=40)
    boxes = len(c.events("box"))
    c.click(layouts.REPORT_OK)
    wait(lambda: len(c.events("box")) > boxes, "no confirmation of the report")
    assert c.events("box")[boxes][1] == "cmb1", c.events("box")
    c.click(layouts.box_ok())
    wait(lambda: c.requests("ReportUserRequest"), "no ReportUserRequest")
    fields = c.requests("ReportUserRequest")[0]["fields"]
    assert (fields["first"], fields["second"]) == ("user1", "안녕하세요"), fields


def make_room(p):
    """The room's password typed in Hangul mode takes its keys as typed, as
    a desktop's password fields do; the name typed in Hangul mode, OK
    pressed mid-syllable."""
    c = p.c
    c.click(layouts.LOBBY_MAKE_ROOM)
    wait(lambda: ["popup", "6"] in c.events("popup"), "no make-room popup")
    c.click(layouts.MAKE_ROOM_PRIVATE)
    c.click(layouts.MAKE_ROOM_PASSWORD)
    p.press(*list("pass12"))
    c.click(layouts.MAKE_ROOM_NAME)
    p.press("End", "shift+Home", "BackSpace")
    p.press(*list("gksrmf"))
    c.click(layouts.MAKE_ROOM_OK)
    wait(lambda: c.requests("CreateRoomRequest"), "no CreateRoomRequest")
    made = c.requests("CreateRoomRequest")[0]["fields"]
    assert (made["name"], made["password"]) == ("한글", "pass12"), made
    wait(lambda: 4 in c.pages(), "the room was never entered: %r" % c.pages())
    p.line(list("dkssud"), "안녕")


def race(p):
    c = p.c
    c.click(layouts.ROOM_START)
    wait(lambda: 8 in c.pages(), "no race: %r" % c.pages())
    wait(lambda: c.events("car"), "the race controls never came on", 90)
    pages = len(c.events("page"))
    # Enter opens the chat line, Enter sends it and closes it.
    p.open_race_chat()
    p.press("g", "k", "s")
    p.composed_picture(RACE_CHAT, "race_composing.bmp")
    p.press("r", "m", "f")
    assert p.send() == "한글", p.chat_texts()
    wait(lambda: not p.race_chat_open(), "the race chat stayed open")
    # The candidates open at the caret of the line the display draws, past
    # what is typed before the syllable.
    p.open_race_chat()
    p.press(*list("dkssud"), "g", "k", "s")
    # Past 안 and 녕, which their syllable's width puts 13 pixels apart.
    p.candidates_at(p.composed_picture(RACE_CHAT, "race_composing_after_text.bmp", past=20), "race_candidates.bmp")
    assert p.send() == "안녕韓", p.chat_texts()
    wait(lambda: not p.race_chat_open(), "the race chat stayed open")
    assert len(c.events("page")) == pages, "the page changed: %r" % c.events("page")
    # The line is closed: the arrows drive the car.
    moved = len(c.game_requests("InputChange"))
    c.xdo("keydown", "Up")
    wait(lambda: len(c.game_requests("InputChange")) > moved, "the arrows do not drive after the chat")
    assert c.game_requests("InputChange")[moved]["fields"]["bits"] == 0x01, c.game_requests("InputChange")
    c.xdo("keyup", "Up")


def input_method_dies(p):
    """Killed mid-syllable: the syllable stays, Latin typing goes on."""
    c = p.c
    p.open_race_chat()
    p.press("g", "k")
    p.composed_picture(RACE_CHAT, "race_composing_before_kill.bmp")
    p.im.kill()
    wait(lambda: ["ime", "lost", p.im.name()] in c.events("ime"), "the input method's end was not seen")
    c.xdo("type", "--delay", "40", "gg")
    assert p.send() == "하gg", p.chat_texts()
    assert c.alive(), "the client ended"


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in ("ibus", "fcitx5"):
        print("usage: test_korean_typing.py ibus|fcitx5")
        return 2
    kind = sys.argv[1]
    needs = {"ibus": ["ibus-daemon", "ibus", "gsettings"], "fcitx5": ["fcitx5"]}[kind] + ["dbus-daemon", "dbus-send", "evilwm"]
    missing = [t for t in needs if not shutil.which(t)]
    if missing:
        return pdtest.skip("no %s (scripts/setup installs it)" % ", ".join(missing))
    out = os.path.join(OUT, kind)

    def body(env, game, tmp):
        im = InputMethod(kind, env, tmp)
        try:
            with pdtest.window_manager(im.env):
                c = pdtest.WindowClient(im.env, game, tmp, "demo", "KOREAN-" + kind.upper(),
                                        game_scenario="race:room=1,sync_ms=1000")
                try:
                    p = Player(c, im, out)
                    lobby(p)
                    find_user(p)
                    report(p)
                    make_room(p)
                    race(p)
                    input_method_dies(p)
                finally:
                    c.stop()
        finally:
            im.stop()
    return pdtest.window_test(out, "pdkorean.", body)


if __name__ == "__main__":
    sys.exit(main())
