"""The channel list, the lobby and their popups as a player uses them: the
real client in a window of the SDL backend under its own Xvfb, real X mouse
clicks and keys from xdotool, against the scripted lobby server's demo world.

After the login, a double click on the first channel row sends
JoinChannelRequest with that channel and the current car (exact bytes) and
the lobby shows; a double click on the locked room asks for its password
(no JoinRoomRequest goes out); the help popup opens and Enter closes it; in
the options WHISPER OFF and OK send SetInviteRefusal 0, then
SetWhisperRefusal 1; the make-room popup with the name "a&b" sends
CreateRoomRequest with "a&&b". Pictures of the channel list, the lobby and
the popups are kept in build/e2e-lobby/."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdtest  # noqa: E402

sys.path.insert(0, os.path.join(pdtest.SOURCE_DIR, "tests", "servers"))
import scripted  # noqa: E402
from testclient import ServerProcess  # noqa: E402

OUT = os.path.join(pdtest.BINARY_DIR, "e2e-lobby")

# Places on the 640 x 480 frame.
CHANNEL_ROW0 = (60, 103)           # the channel list's first row
ROOM_ROW = lambda row: (60, 103 + 13 * row)  # noqa: E731  the room list's rows
MAKE_ROOM, HELP, OPTIONS = (45, 34), (445, 34), (598, 328)
OPTION_POPUP = ((640 - 226) // 2, (480 - 294) // 2)
MAKE_ROOM_POPUP = ((640 - 324) // 2, (480 - 299) // 2)


class Client:
    def __init__(self, env, game, tmp):
        self.env, self.game, self.tmp = env, game, tmp
        self.trace = os.path.join(tmp, "trace.txt")
        self.log = os.path.join(tmp, "lobby.log")
        self.shots = os.path.join(tmp, "shots")
        ini = os.path.join(game, "server.ini")
        self.server = ServerProcess("lobby_server.py", ["--ini", ini, "--scenario", "demo"], log=self.log)
        env = dict(env)
        env["PDROME_TRACE"] = self.trace
        env["PDROME_SHOTS"] = self.shots
        env.pop("PDROME_ANSWERS", None)
        self.proc = subprocess.Popen([os.path.join(game, "pdrome.exe"), "SCREENS,127.0.0.1,%d" % self.server.port],
                                     cwd=game, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = self.xdo("search", "--sync", "--onlyvisible", "--name", "^Plinkerdrome$", timeout=20).split()[0]

    def stop(self):
        pdtest.stop(self.proc)
        self.server.stop()

    def xdo(self, *args, timeout=10):
        r = subprocess.run(["xdotool"] + list(args), env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=timeout)
        assert r.returncode == 0, (args, r.stderr)
        return r.stdout.decode()

    def scale(self):
        fields = dict(line.split("=", 1) for line in self.xdo("getwindowgeometry", "--shell", self.window).split())
        return int(fields["WIDTH"]) / 640.0

    def point(self, at):
        """The frame's point in the window, which may be scaled."""
        k = self.scale()
        return str(int(at[0] * k + k / 2)), str(int(at[1] * k + k / 2))

    def click(self, at, count=1):
        self.xdo("mousemove", "--window", self.window, *self.point(at))
        time.sleep(0.05)
        self.xdo("click", "--repeat", str(count), "--delay", "80", "1")
        time.sleep(0.2)

    def key(self, *keys):
        self.xdo("windowfocus", self.window)
        self.xdo("key", "--delay", "30", *keys)
        time.sleep(0.2)

    def type(self, text):
        self.xdo("type", "--delay", "30", text)
        time.sleep(0.2)

    def events(self, kind):
        return [e for e in pdtest.read_trace(self.trace) if e[0] == kind]

    def requests(self, name):
        return [r for r in scripted.read_log(self.log) if r.get("dir") == "in" and r.get("name") == name]

    def keep(self, tag, name):
        found = sorted(f for f in os.listdir(self.shots) if f.endswith(tag + ".bmp"))
        assert found, "no picture %r in %r" % (tag, os.listdir(self.shots))
        shutil.copy(os.path.join(self.shots, found[-1]), os.path.join(OUT, name))


def wait(predicate, what, seconds=10):
    assert pdtest.wait_for(predicate, seconds), what


def run(c):
    wait(lambda: ["page", "2"] in c.events("page"), "no channel list: %r" % c.events("page"))
    time.sleep(0.5)
    c.keep("page2", "channel_list.bmp")

    # A double click on the first channel row: channel 0 with car 1.
    c.click(CHANNEL_ROW0, count=2)
    wait(lambda: c.requests("JoinChannelRequest"), "no JoinChannelRequest")
    joins = c.requests("JoinChannelRequest")
    assert [j["payload"] for j in joins] == ["000100"], joins
    wait(lambda: ["page", "3"] in c.events("page"), "no lobby page")
    wait(lambda: len(c.requests("UserListRequest")) == 2, "the lists never came")
    time.sleep(0.5)
    capture = os.path.join(c.game, "capture", "sc000.bmp")
    c.key("Print")
    wait(lambda: os.path.exists(capture) and os.path.getsize(capture) > 54, "Print Screen wrote nothing")
    time.sleep(0.3)
    shutil.copy(capture, os.path.join(OUT, "lobby.bmp"))

    # The locked room (number 2, the third row from the top: the highest
    # number comes first) asks for its password instead of joining.
    c.click(ROOM_ROW(2), count=2)
    time.sleep(0.5)
    assert not c.requests("JoinRoomRequest"), c.requests("JoinRoomRequest")
    c.key("Escape")

    c.click(HELP)
    wait(lambda: ["popup", "1"] in c.events("popup"), "no help popup")
    time.sleep(0.4)
    c.keep("popup1", "help.bmp")
    c.key("Return")

    c.click(OPTIONS)
    wait(lambda: ["popup", "4"] in c.events("popup"), "no options popup")
    time.sleep(0.4)
    c.keep("popup4", "options.bmp")
    ox, oy = OPTION_POPUP
    c.click((ox + 156 + 7, oy + 122 + 6))    # WHISPER OFF
    c.click((ox + 64, oy + 240))             # OK
    wait(lambda: c.requests("SetWhisperRefusal"), "no refusal sent")
    sent = [r["name"] for r in scripted.read_log(c.log) if r.get("dir") == "in" and r.get("name", "").startswith("Set")]
    assert sent == ["SetInviteRefusal", "SetWhisperRefusal"], sent
    assert c.requests("SetInviteRefusal")[0]["fields"]["flag"] == 0
    assert c.requests("SetWhisperRefusal")[0]["fields"]["flag"] == 1

    c.click(MAKE_ROOM)
    wait(lambda: ["popup", "6"] in c.events("popup"), "no make-room popup")
    mx, my = MAKE_ROOM_POPUP
    c.click((mx + 60, my + 66))              # into the name edit
    c.key("End", "shift+Home")
    c.type("a&b")
    time.sleep(0.3)
    c.keep("popup6", "make_room.bmp")
    c.click((mx + 69 + 33, my + 249 + 22))   # OK
    wait(lambda: c.requests("CreateRoomRequest"), "no CreateRoomRequest")
    created = c.requests("CreateRoomRequest")[0]["fields"]
    assert created["name"] == "a&&b", created
    assert created["password"] == "", created
    wait(lambda: ["page", "4"] in c.events("page"), "the room was never entered")
    assert c.proc.poll() is None, "the client ended"


def main():
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print("SKIP: no %s (scripts/setup installs it)" % tool)
            return 0
    shutil.rmtree(OUT, ignore_errors=True)
    os.makedirs(OUT)
    game = pdtest.game_copy()
    tmp = tempfile.mkdtemp(prefix="pdscreens.")
    try:
        with pdtest.xvfb() as env:
            c = Client(env, game, tmp)
            try:
                run(c)
            finally:
                c.stop()
    finally:
        shutil.rmtree(game, ignore_errors=True)
        shutil.rmtree(tmp, ignore_errors=True)
    print("pictures saved in", OUT)
    return 0


if __name__ == "__main__":
    sys.exit(main())
