#!/usr/bin/env python3
"""The contact sheet of the generated data tree: every page and popup of
the client, with its texts, in one picture (build/contact-sheet.png), so a
person sees at a glance what a new player meets.

The real client runs against the scripted servers (tests/servers): in a
window of the SDL backend under an Xvfb of its own, driven with real X
input from xdotool through every page and popup of the lobby (each pictured
from the X screen once its background bitmap shows there; the login page
from the client's own PDROME_SHOTS picture), and headless for a race, a
soccer and a battle match, whose PDROME_SHOTS pictures of their moments
(countdown, race, banners, results) come into the sheet too; a moment
without its picture ends the tour with an error. The single pictures stay in
build/contact-sheet/. Needs the staged game directory (scripts/build) and
Xvfb and xdotool (scripts/setup); scripts/contact-sheet does it all."""
import os
import shutil
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layouts  # noqa: E402
import pdtest  # noqa: E402

sys.path.insert(0, os.path.join(pdtest.SOURCE_DIR, "tests", "servers"))
from testclient import ServerProcess  # noqa: E402

OUT = os.path.join(pdtest.BINARY_DIR, "contact-sheet")
TITLE = layouts.TITLE
SHEET = os.path.join(pdtest.BINARY_DIR, "contact-sheet.png")

# ---- places on the 640 x 480 frame only the tour clicks (the others: layouts.py) ----
BOX_OK, BOX_CANCEL = layouts.box_ok(), layouts.box_cancel()  # a question's buttons
CAR_LIST_CANCEL = layouts.centre(layouts.dialog("CCarListPopup").control(layouts.ids()["IDCANCEL"]))
MAP_LIST_CANCEL = layouts.centre(layouts.dialog("CMapListPopup").control(layouts.ids()["IDCANCEL"]))

# ---- the sheet ----

# 5 x 7 letters for the captions, one row per string (bit 4 leftmost).
GLYPHS = {
    "A": "0E 11 11 1F 11 11 11", "B": "1E 11 11 1E 11 11 1E", "C": "0E 11 10 10 10 11 0E",
    "D": "1E 11 11 11 11 11 1E", "E": "1F 10 10 1E 10 10 1F", "F": "1F 10 10 1E 10 10 10",
    "G": "0E 11 10 17 11 11 0F", "H": "11 11 11 1F 11 11 11", "I": "0E 04 04 04 04 04 0E",
    "J": "07 02 02 02 02 12 0C", "K": "11 12 14 18 14 12 11", "L": "10 10 10 10 10 10 1F",
    "M": "11 1B 15 15 11 11 11", "N": "11 19 15 13 11 11 11", "O": "0E 11 11 11 11 11 0E",
    "P": "1E 11 11 1E 10 10 10", "Q": "0E 11 11 11 15 12 0D", "R": "1E 11 11 1E 14 12 11",
    "S": "0F 10 10 0E 01 01 1E", "T": "1F 04 04 04 04 04 04", "U": "11 11 11 11 11 11 0E",
    "V": "11 11 11 11 11 0A 04", "W": "11 11 11 15 15 15 0A", "X": "11 11 0A 04 0A 11 11",
    "Y": "11 11 0A 04 04 04 04", "Z": "1F 01 02 04 08 10 1F", "0": "0E 11 13 15 19 11 0E",
    "1": "04 0C 04 04 04 04 0E", "2": "0E 11 01 02 04 08 1F", "3": "1F 02 04 02 01 11 0E",
    "4": "02 06 0A 12 1F 02 02", "5": "1F 10 1E 01 01 11 0E", "6": "06 08 10 1E 11 11 0E",
    "7": "1F 01 02 04 08 08 08", "8": "0E 11 11 0E 11 11 0E", "9": "0E 11 11 0F 01 02 0C",
    "-": "00 00 00 1F 00 00 00", ",": "00 00 00 00 00 04 08", "(": "02 04 08 08 08 04 02",
    ")": "08 04 02 02 02 04 08", " ": "00 00 00 00 00 00 00",
}


def write_png(path, w, rows):
    raw = b"".join(b"\0" + bytes(r) for r in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, len(rows), 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def caption(canvas, x, y, text, scale=2):
    for i, ch in enumerate(text.upper()):
        glyph = GLYPHS.get(ch, GLYPHS[" "]).split()
        for r, bits in enumerate(glyph):
            v = int(bits, 16)
            for c in range(5):
                if v & (0x10 >> c):
                    for dy in range(scale):
                        row = canvas[y + r * scale + dy]
                        px = x + (i * 6 + c) * scale
                        row[px * 3:(px + scale) * 3] = b"\xff\xff\xff" * scale


def compose(cells, path, columns=4):
    """Cells (caption, picture path) side by side at full size, a caption
    above each."""
    cw, ch, head = 640 + 16, 480 + 16 + 22, 22
    rows_n = (len(cells) + columns - 1) // columns
    width = cw * columns + 16
    canvas = [bytearray(b"\x28\x28\x30" * width) for _ in range(ch * rows_n + 16)]
    for k, (text, picture) in enumerate(cells):
        x0, y0 = 16 + (k % columns) * cw, 16 + (k // columns) * ch
        caption(canvas, x0, y0, text)
        w, h, rows = pdtest.read_bmp(picture)
        for y in range(h):
            canvas[y0 + head + y][x0 * 3:(x0 + w) * 3] = rows[y]
    write_png(path, width, canvas)


# ---- the window tour ----

class Tour(pdtest.WindowClient):
    """The window client with a game server beside its lobby server (the
    room's start leads to a race), pictures of the X screen into OUT, and
    the cells of the sheet."""

    def __init__(self, env, game, tmp, scenario, ticket, cells):
        super().__init__(env, game, tmp, scenario, ticket, shots=True, game_scenario="race:room=1,sync_ms=1000")
        self.cells = cells

    def at(self, x, y, count=1):
        self.click((x, y), count)

    def wait(self, what, predicate, seconds=15):
        assert pdtest.wait_for(predicate, seconds), "%s; trace %r" % (what, pdtest.read_trace(self.trace)[-12:])

    def page(self, n):
        self.wait("page %d" % n, lambda: self.pages() and self.pages()[-1] == n)

    def shot(self, name, text, background=None):
        """What the window shows, as a cell, once it shows the page's or the
        popup's background (a bitmap of the title directory) drawn."""
        if background:
            _, _, rows = pdtest.read_bmp(os.path.join(self.game, TITLE, background))
            self.wait("%s drawn" % background, lambda: pdtest.find_picture(self.seen(), rows[:4]))
        path = os.path.join(OUT, name + ".bmp")
        self.picture(path)
        self.cells.append((text, path))

    def box(self, boxes):
        """Until the client has shown a box more than the boxes before."""
        self.wait("a box", lambda: len(self.events("box")) > boxes)

    def kept(self, tag, name, text):
        """The newest PDROME_SHOTS picture of the tag, as a cell."""
        path = os.path.join(OUT, name + ".bmp")
        self.wait("the picture " + tag, lambda: os.path.isdir(self.shots) and
                  any(f.endswith(tag + ".bmp") for f in os.listdir(self.shots)))
        self.keep(tag, path)
        self.cells.append((text, path))

    def say(self, line):
        self.at(*layouts.ROOM_CHAT)
        self.type(line)
        self.key("Return")


def first_car(c):
    c.kept("page0", "page0_login", "page 0 login (pdrome shots)")
    c.page(1)
    c.at(*layouts.FIRST_CARS[2])
    c.at(*layouts.FIRST_SWATCHES[3])
    c.shot("page1_first_car", "page 1 first car", "bg_first.bmp")
    c.at(*layouts.FIRST_CONFIRM)
    c.box(0)
    c.shot("box_first_car", "message box (confirmation)", "bg_msgbox.bmp")
    c.at(*BOX_OK)
    c.page(2)


def lobby_tour(c):
    c.page(2)
    c.shot("page2_channels", "page 2 channel list", "bg_channel.bmp")
    c.at(*layouts.CHANNEL_OPTIONS)
    c.wait("the options", lambda: ["popup", "4"] in c.events("popup"))
    c.shot("popup_options", "popup options", "bg_option.bmp")
    c.key("Escape")
    c.at(*layouts.CHANNEL_CAR_LIST)
    c.wait("the car list", lambda: ["popup", "3"] in c.events("popup"))
    c.shot("popup_car_list", "popup car list", "bg_carlist.bmp")
    c.at(*CAR_LIST_CANCEL)

    c.at(*layouts.CHANNEL_GARAGE)
    c.page(5)
    c.at(*layouts.GARAGE_SWATCHES[1])
    c.at(*layouts.GARAGE_SHOP[0])
    c.shot("page5_garage", "page 5 garage", "bg_garage.bmp")
    c.at(*layouts.GARAGE_EXIT)
    c.page(2)

    c.at(*layouts.CHANNEL_CAR_SHOP)
    c.page(7)
    c.at(*layouts.CAR_SHOP_CLASSES[1])  # class B
    c.at(*layouts.CAR_SHOP_CARS[0])
    c.at(*layouts.CAR_SHOP_PARTS[0])
    c.shot("page7_car_shop", "page 7 car shop", "bg_autoshop.bmp")
    # A class-B car at the demo player's level: the refusal.
    c.at(*layouts.CAR_SHOP_BUY)
    c.box(0)
    c.shot("box_car_class", "message box (car class refused)", "bg_msgbox.bmp")
    c.key("Return")
    c.at(*layouts.CAR_SHOP_EXIT)
    c.page(2)

    c.at(*layouts.CHANNEL_EMOTICON_SHOP)
    c.page(9)
    c.at(*layouts.EMOTICON_SHOP_SLOTS[0])
    c.at(*layouts.EMOTICON_OWN_SLOTS[0])
    c.shot("page9_emoticon_shop", "page 9 emoticon shop", "bg_emotshop.bmp")
    # Emoticon 12, the second of the second set, is sold on the web.
    c.at(*layouts.EMOTICON_TABS[1])
    c.at(*layouts.EMOTICON_SHOP_SLOTS[1])
    c.at(*layouts.EMOTICON_BUY)
    c.wait("the web shop", lambda: c.events("open"))
    c.shot("popup_web_shop", "popup web shop", "bg_webshop.bmp")
    c.at(*layouts.WEB_SHOP_CLOSE)
    c.at(*layouts.EMOTICON_EXIT)
    c.page(2)

    boxes = len(c.events("box"))
    c.at(*layouts.CHANNEL_QUIT)
    c.box(boxes)
    c.shot("box_quit", "message box (quit)", "bg_msgbox.bmp")
    c.at(*BOX_CANCEL)

    c.at(*layouts.CHANNEL_ROW0, count=2)
    c.page(3)
    c.wait("the lobby's lists", lambda: len(c.requests("UserListRequest")) == 2)
    c.at(*layouts.LOBBY_CHAT)
    c.type("hello")
    c.key("Return")
    # The lists came before the chat's echo.
    c.wait("the chat line", lambda: any("hello" in e[1] for e in c.events("line")))
    c.shot("page3_lobby", "page 3 lobby", "bg_lobby.bmp")
    c.at(*layouts.LOBBY_HELP)
    c.wait("the help", lambda: ["popup", "1"] in c.events("popup"))
    c.shot("popup_help", "popup help", "bg_help.bmp")
    c.key("Return")
    c.at(*layouts.LOBBY_REPORT)
    c.shot("popup_report", "popup report", "bg_112.bmp")
    c.key("Escape")
    c.at(*layouts.room_row(2), count=2)  # room 2 is locked
    c.shot("popup_password", "popup room password", "bg_password.bmp")
    c.key("Escape")
    c.at(*layouts.LOBBY_CHAT)
    c.type("!invite race with us")
    c.key("Return")
    c.wait("the invitation", lambda: c.sent("InvitationReceived"))
    c.shot("popup_invitation", "popup invitation", "bg_invite.bmp")
    c.key("Escape")

    c.at(*layouts.LOBBY_MAKE_ROOM)
    c.wait("the make-room popup", lambda: ["popup", "6"] in c.events("popup"))
    c.shot("popup_make_room", "popup make room", "bg_makeroom.bmp")
    c.at(*layouts.MAKE_ROOM_OK)
    c.page(4)
    c.wait("the room's details", lambda: c.sent("CreateRoomResult"))
    # The demo's guest comes in ready (slot 1), the one entered here waiting.
    c.say("!enter guest")
    c.wait("the guests", lambda: len(c.sent("RoomPlayerEntered")) >= 2)
    c.shot("page4_game_room", "page 4 game room", "bg_gameroom.bmp")

    c.at(*layouts.ROOM_MAP_LIST)
    c.wait("the map list", lambda: ["popup", "2"] in c.events("popup"))
    c.shot("popup_map_list", "popup map list", "bg_invitelist.bmp")
    c.at(*MAP_LIST_CANCEL)
    c.at(*layouts.ROOM_INVITE)
    c.wait("the lobby's users", lambda: len(c.sent("UserList")) >= 3)
    c.shot("popup_invite_list", "popup invite list", "bg_invitelist.bmp")
    c.at(*layouts.INVITE_LIST_ROW0, count=2)
    c.shot("popup_invite_request", "popup invite request", "bg_inviterequest.bmp")
    c.key("Escape")
    c.at(*layouts.INVITE_LIST_CANCEL)

    c.at(*layouts.ROOM_SLOTS[0])  # the own slot
    c.shot("popup_profile", "popup profile (own)", "bg_profile.bmp")
    c.key("Escape")
    c.at(*layouts.ROOM_SLOTS[1])  # the guest's slot
    c.wait("the guest's profile", lambda: c.sent("ProfileResult"))
    c.shot("popup_profile_guest", "popup profile (guest)", "bg_profile.bmp")
    c.at(*layouts.PROFILE_MIDDLE)  # whisper, in the middle for a master
    c.shot("popup_whisper", "popup whisper", "bg_whisper.bmp")
    c.key("Escape")
    c.at(*layouts.ROOM_SLOTS[1])
    c.wait("the guest's profile again", lambda: len(c.sent("ProfileResult")) >= 2)
    c.at(*layouts.PROFILE_LEFT)  # expulsion, on the left
    c.shot("popup_expulsion_request", "popup expulsion request", "bg_expulsionrequest.bmp")
    c.key("Escape")
    c.say("!vote afk")
    c.wait("the vote", lambda: c.sent("KickVoteAsk"))
    c.shot("popup_expulsion_vote", "popup expulsion vote", "bg_expulsionvote.bmp")
    c.key("Escape")
    c.say("!refused not now")
    c.wait("the refusal", lambda: c.sent("InvitationRefused"))
    c.shot("popup_invite_refused", "popup invitation refused", "bg_inviterefuse.bmp")
    c.at(*layouts.INVITE_REFUSED_OK)
    boxes = len(c.events("box"))
    c.at(*layouts.ROOM_START)  # the guest is not ready
    c.box(boxes)
    c.shot("box_not_ready", "message box (not ready)", "bg_msgbox.bmp")
    c.key("Return")

    c.at(*layouts.ROOM_ITEM_SHOP)
    c.page(6)
    c.shot("page6_item_shop", "page 6 item shop", "bg_itemshop.bmp")
    c.at(*layouts.ITEM_SHOP_EXIT)
    c.page(4)
    ready = len(c.sent("PlayerStateChanged"))
    c.say("!ready")
    c.wait("the guest ready", lambda: len(c.sent("PlayerStateChanged")) > ready)
    # A start the client takes before it has read the guest's state shows
    # the box again, which Enter closes.
    for _ in range(10):
        boxes = len(c.events("box"))
        c.at(*layouts.ROOM_START)
        c.wait("the start or its box", lambda: c.requests("StartGameRequest") or len(c.events("box")) > boxes)
        if c.requests("StartGameRequest"):
            break
        c.key("Return")
    c.page(8)
    c.wait("the race", lambda: c.events("car"), 30)
    c.shot("page8_race", "page 8 race (window)")


# ---- the headless matches ----

# One player (car 1) and bots; the standings count the player first. Each
# match ends once the moments before its banner are pictured, and the
# soccer match gets an own goal by bot2 (team 0) for the player's side once
# its play is pictured, its kick-off two seconds later: at times of the
# server's clock a loaded machine could come to them too late.
MATCHES = [
    ("race", "race:bots=0+2+3,sync_ms=1000,finish=1:2500+0:2512", {"bots": "2"},
     ["countdown", "race", "banner", "results"]),
    ("soccer", "race:mode=1,bots=0+2+3,sync_ms=1000,kick_off_ms=2000", {"bots": "2", "mode": "1"},
     ["kickoff", "play", "goal", "banner", "results"]),
    ("battle", "race:mode=2,bots=0+2+3,sync_ms=1000", {"bots": "2", "mode": "2"},
     ["kickoff", "play", "banner", "results"]),
]


def match(game, tmp, name, game_scenario, lobby_args, tags, cells):
    shots = os.path.join(tmp, name + "-shots")
    ini = os.path.join(game, "server.ini")
    own_goal, end = os.path.join(tmp, name + "-goal"), os.path.join(tmp, name + "-end")
    game_scenario += ",end_file=" + end + (",goal_file=%s:2:1" % own_goal if "goal" in tags else "")
    servers = [ServerProcess("game_server.py", ["--ini", ini, "--scenario", game_scenario],
                             log=os.path.join(tmp, name + "-game.log"))]
    args = ",".join("%s=%s" % kv for kv in sorted(lobby_args.items()))
    servers.append(ServerProcess("lobby_server.py", ["--ini", ini, "--scenario", "race-demo:" + args,
                                                     "--game-port", str(servers[0].port)],
                                 log=os.path.join(tmp, name + "-lobby.log")))
    env = dict(os.environ, PDROME_HEADLESS="1", PDROME_SHOTS=shots, PDROME_TRACE=os.path.join(tmp, name + ".txt"))
    proc = subprocess.Popen([os.path.join(game, "pdrome.exe"), "SHEET,127.0.0.1,%d" % servers[1].port], cwd=game,
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    missing = []
    try:
        def found(tag):
            return sorted(f for f in os.listdir(shots) if f.endswith("_" + tag + ".bmp")) if os.path.isdir(shots) else []
        before = [t for t in tags if t not in ("goal", "banner", "results")]
        pdtest.wait_for(lambda: all(found(t) for t in before), 90)
        if "goal" in tags:
            open(own_goal, "w").close()
            pdtest.wait_for(lambda: found("goal"), 90)
        open(end, "w").close()
        # The results come last: every moment before them has been pictured.
        pdtest.wait_for(lambda: found("results") and pdtest.bmp_written(os.path.join(shots, found("results")[-1])), 90)
        for tag in tags:
            if not found(tag):
                missing.append("%s %s" % (name, tag))
                continue
            path = os.path.join(OUT, "%s_%s.bmp" % (name, tag))
            shutil.copy(os.path.join(shots, found(tag)[-1]), path)
            cells.append(("%s %s (headless)" % (name, tag), path))
    finally:
        pdtest.stop(proc)
        for s in servers:
            s.stop()
    return missing


def main():
    pdtest.isolate()
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print("contact sheet: needs %s (scripts/setup installs it)" % tool)
            return 1
    if not os.path.exists(os.path.join(pdtest.GAME_DIR, "pdrome.exe")):
        print("contact sheet: no staged game directory in", pdtest.GAME_DIR, "(scripts/build)")
        return 1
    shutil.rmtree(OUT, ignore_errors=True)
    os.makedirs(OUT)
    cells = []
    game = pdtest.game_copy()
    tmp = pdtest.temp_dir("pdsheet.")
    try:
        with pdtest.xvfb() as env:
            os.makedirs(tmp + "/first")
            c = Tour(env, game, tmp + "/first", "demo:cars=", "SHEET", cells)
            try:
                first_car(c)
            finally:
                c.stop()
            os.makedirs(tmp + "/tour")
            # At level 0 (the demo's player is of level 16), where the car
            # shop refuses a class-B car.
            c = Tour(env, game, tmp + "/tour", "demo:exp=0", "SHEET", cells)
            try:
                lobby_tour(c)
            finally:
                c.stop()
        missing = [m for args in MATCHES for m in match(game, tmp, *args, cells)]
    finally:
        shutil.rmtree(game, ignore_errors=True)
    compose(cells, SHEET)
    print("contact sheet: %d pictures in %s (single pictures in %s)" % (len(cells), SHEET, OUT))
    if missing:
        print("contact sheet: no picture of %s" % ", ".join(missing))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
