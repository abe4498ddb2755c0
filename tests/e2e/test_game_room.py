"""The game room as a player uses it: the real client in a window of the SDL
backend under its own Xvfb, real X input from xdotool (the 640 x 480 frame
mapped to the window's geometry), against the scripted lobby and game
servers. In one run: an invitation shown in the channel lobby and refused
with Esc; the password asked for a locked room; a room made (the server acts the player's make-room request); the
map list, the invite list and the invitation request, the own profile, a
guest's profile with the whisper and the expulsion request, the vote and
the refusal of an invitation, the start refused while the guest is not
ready; then the start button sends StartGameRequest (type 44, no payload)
and the lobby's race start leads to the loading page. Each screen and popup
is captured from the X screen into build/e2e-room/."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layouts  # noqa: E402
import pdtest  # noqa: E402

sys.path.insert(0, os.path.join(pdtest.SOURCE_DIR, "tests", "servers"))
import scripted  # noqa: E402
from testclient import ServerProcess  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
MAP_LIST_OK = layouts.centre(layouts.dialog("CMapListPopup").control(layouts.ids()["IDOK"]))
OUT = os.path.join(pdtest.BINARY_DIR, "e2e-room")
ITEMS = "0101010201050180018301840000"

# What the server plays of the player before the room exists: joining the
# channel, an invitation into room 0 once the lobby's lists are in, and the
# make-room request (then the room's settings) once the player's join of the
# locked room was refused.
STEPS = [
    {"after": "ChannelListRequest", "delay_ms": 100, "act": "JoinChannelRequest", "fields": {"channel": 0, "car": 1}},
    {"after": "UserListRequest", "count": 2, "delay_ms": 200, "send": "InvitationReceived",
     "fields": {"room": 0, "inviter": "user2", "message": "race with us"}},
    {"after": "JoinRoomRequest", "delay_ms": 300, "act": "CreateRoomRequest",
     "fields": {"channel": 0, "name": "e2e room", "password": "", "max_players": 6, "item_kind": 0, "game_mode": 0,
                "team_mode": 0, "item_set": ITEMS, "map": 2}},
    # The settings the make-room popup would have given the room.
    {"delay_ms": 200, "act": "ChangeRoomRequest",
     "fields": {"channel": 0, "room": 3, "name": "e2e room", "password": "", "max_players": 6, "item_kind": 0,
                "game_mode": 0, "team_mode": 0, "item_set": ITEMS, "map": 2}},
]


class Player:
    def __init__(self, env, game, tmp, fbdir):
        self.env, self.game, self.tmp, self.fbdir = env, game, tmp, fbdir
        self.trace = os.path.join(tmp, "trace.txt")
        self.log = os.path.join(tmp, "lobby.log")
        ini = os.path.join(game, "server.ini")
        self.servers = [ServerProcess("game_server.py", ["--ini", ini, "--scenario", "race"],
                                      log=os.path.join(tmp, "game.log"))]
        module = os.path.join(tmp, "play_scenario.py")
        with open(module, "w", encoding="utf-8") as f:
            f.write("import sys\nsys.path.insert(0, %r)\nimport lobby_play\n\n"
                    "def scenario(registry):\n    return lobby_play.play(registry, {}, %r)\n" % (HERE, STEPS))
        self.servers.append(ServerProcess("lobby_server.py", ["--ini", ini, "--scenario", module, "--game-port",
                                                              str(self.servers[0].port)], log=self.log))
        env = dict(env)
        env["PDROME_TRACE"] = self.trace
        env.pop("PDROME_ANSWERS", None)
        self.proc = subprocess.Popen([os.path.join(game, "pdrome.exe"), "ROOM-TICKET,127.0.0.1,%d" %
                                      self.servers[1].port], cwd=game, env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        found = pdtest.find_windows(env, "--name", "^Plinkerdrome$", alive=lambda: self.proc.poll() is None)
        assert found, "the client showed no window"
        self.window = found[0]

    def stop(self):
        pdtest.stop(self.proc)
        for s in self.servers:
            s.stop()

    def xdo(self, *args, timeout=10):
        r = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=pdtest.patience(timeout))
        assert r.returncode == 0, (args, r.stderr)
        return r.stdout.decode()

    def geometry(self):
        g = dict(line.split("=", 1) for line in self.xdo("getwindowgeometry", "--shell", self.window).split())
        return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])

    def at(self, x, y):
        """A frame point in the window's coordinates."""
        _, _, w, h = self.geometry()
        return x * w // 640, y * h // 480

    def click(self, x, y, double=False):
        wx, wy = self.at(x, y)
        self.xdo("mousemove", "--window", self.window, wx, wy)
        self.xdo("click", "--repeat", 2 if double else 1, "--delay", 80, 1)
        time.sleep(0.25)

    def key(self, keys):
        self.xdo("windowfocus", self.window)
        self.xdo("key", "--delay", 30, keys)
        time.sleep(0.25)

    def say(self, text):
        """A line typed into the room's chat input and sent."""
        self.click(*layouts.ROOM_CHAT)
        self.xdo("type", "--delay", 20, text)
        self.key("Return")

    def shot(self, name):
        time.sleep(0.3)
        x, y, w, h = self.geometry()
        pdtest.capture_window(self.fbdir, x, y, w, h, os.path.join(OUT, name))

    def events(self, kind):
        return [e for e in pdtest.read_trace(self.trace) if e and e[0] == kind]

    def requests(self, name):
        return [r for r in scripted.read_log(self.log) if r.get("dir") == "in" and r.get("name") == name]

    def sent(self, name):
        return [r for r in scripted.read_log(self.log) if r.get("dir") == "out" and r.get("name") == name]

    def wait(self, what, predicate, seconds=30):
        assert pdtest.wait_for(predicate, seconds), "%s; trace %r" % (what, pdtest.read_trace(self.trace)[-20:])


def play(p):
    p.wait("the invitation", lambda: p.sent("InvitationReceived"))
    p.shot("popup_invitation.bmp")
    # Escape refuses it, once the client shows it (a page takes no Escape).
    for _ in range(10):
        p.key("Escape")
        if pdtest.wait_for(lambda: p.requests("RefuseInvitation"), 3):
            break
    p.wait("the refusal", lambda: p.requests("RefuseInvitation"))

    # Room 2 (the second row: rooms come in highest first) is locked.
    p.click(*layouts.room_row(1), double=True)
    p.shot("popup_password.bmp")
    p.xdo("type", "--delay", 20, "9999")
    p.key("Return")
    p.wait("the join with its password", lambda: p.requests("JoinRoomRequest"))
    join = p.requests("JoinRoomRequest")[0]
    assert join["fields"] == {"channel": 0, "room": 1, "password": "9999"}, join

    p.wait("the room page", lambda: ["page", "4"] in p.events("page"))
    p.wait("the room's settings", lambda: p.sent("RoomChanged"))
    p.shot("page4_room.bmp")

    p.click(*layouts.ROOM_MAP_LIST)
    p.wait("the map list", lambda: ["popup", "2"] in p.events("popup"))
    p.shot("popup_maplist.bmp")
    p.click(*MAP_LIST_OK)  # its OK without a row: closes, asks nothing
    assert not p.requests("SelectMapRequest")

    p.click(*layouts.ROOM_INVITE)
    p.wait("the lobby's users", lambda: len(p.sent("UserList")) >= 3)
    p.shot("popup_invitelist.bmp")
    p.click(*layouts.INVITE_LIST_ROW0, double=True)  # the first user
    p.shot("popup_inviterequest.bmp")
    p.key("Return")
    p.wait("the invitation sent", lambda: p.requests("InviteRequest"))
    p.click(*layouts.INVITE_LIST_CANCEL)

    p.click(*layouts.ROOM_SLOTS[0])  # the own slot: the own profile
    p.shot("popup_profile_own.bmp")
    p.key("Escape")

    p.say("!enter guest")
    p.wait("the guest", lambda: p.sent("RoomPlayerEntered"))
    p.click(*layouts.ROOM_SLOTS[1])  # the guest's slot: the profile asked of the server
    p.wait("the guest's profile", lambda: p.sent("ProfileResult"))
    # The server answers for the member clicked (the slot's number in the room).
    profile = p.sent("ProfileResult")[0]["fields"]
    assert profile["nickname"] == "guest", profile
    p.shot("popup_profile_master.bmp")
    p.click(*layouts.PROFILE_MIDDLE)  # whisper, in the middle for a master
    p.shot("popup_whisper.bmp")
    p.xdo("type", "--delay", 20, "see you")
    p.key("Return")
    p.wait("the whisper", lambda: p.requests("WhisperRequest"))
    # The popup names no one: the whisper goes to the profile's player, and
    # the line the room's chat shows of it names the recipient.
    assert p.requests("WhisperRequest")[0]["fields"]["target"] == "guest", p.requests("WhisperRequest")
    p.wait("the whisper's line", lambda: ["line", "[To  guest] : see you"] in p.events("line"))
    p.key("Escape")

    p.click(*layouts.ROOM_SLOTS[1])
    p.wait("the guest's profile again", lambda: len(p.sent("ProfileResult")) >= 2)
    p.click(*layouts.PROFILE_LEFT)  # expulsion, on the left
    p.shot("popup_expulsionrequest.bmp")
    p.xdo("type", "--delay", 20, "afk")
    p.key("Return")
    p.wait("the expulsion asked", lambda: p.requests("KickVoteRequest"))
    assert p.requests("KickVoteRequest")[0]["fields"] == {"target": "guest", "reason": "afk"}, \
        p.requests("KickVoteRequest")

    p.say("!vote afk")
    p.wait("the vote", lambda: p.sent("KickVoteAsk"))
    p.shot("popup_expulsionvote.bmp")
    p.key("Escape")  # against: nothing is sent
    p.say("!refused not now")
    p.wait("the refusal of an invitation", lambda: p.sent("InvitationRefused"))
    p.shot("popup_inviterefused.bmp")
    p.click(*layouts.INVITE_REFUSED_OK)  # its OK (Enter closes no popup without a handler of its own)
    assert not p.requests("KickVoteAnswer")

    p.click(*layouts.ROOM_START)  # the guest waiting
    p.wait("the box", lambda: p.events("box"))
    p.shot("popup_messagebox.bmp")
    p.key("Return")
    assert not p.requests("StartGameRequest")
    p.say("!ready")
    p.wait("the guest ready", lambda: p.sent("PlayerStateChanged"))
    # Start; a start the client takes before it has read the guest's state
    # shows the box again, which Enter closes.
    for _ in range(10):
        boxes = len(p.events("box"))
        p.click(*layouts.ROOM_START)
        p.wait("the start or its box", lambda: p.requests("StartGameRequest") or len(p.events("box")) > boxes)
        if p.requests("StartGameRequest"):
            break
        p.key("Return")
    p.wait("the start", lambda: p.requests("StartGameRequest"))
    start = p.requests("StartGameRequest")
    assert [(r["type"], r["payload"]) for r in start] == [(44, "")], start
    p.wait("the loading page", lambda: ["page", "8"] in p.events("page"))


def main():
    if not shutil.which("Xvfb") or not shutil.which("xdotool"):
        return pdtest.skip("no Xvfb or xdotool (scripts/setup installs them)")
    shutil.rmtree(OUT, ignore_errors=True)
    os.makedirs(OUT)
    game = pdtest.game_copy()
    tmp = pdtest.temp_dir("pdroom.")
    fbdir = os.path.join(tmp, "fb")
    os.makedirs(fbdir)
    p = None
    try:
        with pdtest.xvfb(1024, 768, extra=["-fbdir", fbdir]) as env:
            p = Player(env, game, tmp, fbdir)
            try:
                play(p)
            finally:
                p.stop()
        shots = sorted(os.listdir(OUT))
        print("pictures saved in", OUT, shots)
        return 0
    finally:
        shutil.rmtree(game, ignore_errors=True)
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
