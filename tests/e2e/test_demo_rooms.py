"""The demo's world as its player meets it in the car shop and the rooms:
the real client in a window of the SDL backend under its own Xvfb, real X
mouse clicks and keys from xdotool, against the scripted lobby server's
demo world (the scenario the README's demo runs).

- The car shop: car 5 of class S, sold for real money, opens the web shop
  at the demo player's level (the shop's page goes to the browser: the
  trace's open event), and buys nothing with PD.
- The garage: car 2 painted blue and given the spoiler, fitted; its exit
  makes car 2 the current car. Joining room 0 of the first channel, the
  own slot shows that car as it is now: the blue body with the spoiler's
  mark, no red of the first car's first colour, while the host's slot
  (car 1, blue, bare) shows no mark.
- A room made: a guest comes in, ready; a click on its slot, the profile's
  expel button and OK ask the expulsion of the guest (KickVoteRequest);
  the start button asks the start at once, everyone being ready.

Pictures of each step are kept in build/e2e-demo-rooms/."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layouts  # noqa: E402
import pdtest  # noqa: E402

OUT = os.path.join(pdtest.BINARY_DIR, "e2e-demo-rooms")

# Places on the 640 x 480 frame: the middle of each control.
BOX_OK = layouts.box_ok()  # a question's OK
CHANNEL_ROW0, CHANNEL_GARAGE, CHANNEL_CAR_SHOP, EXIT = (60, 103), (302, 433), (403, 433), (598, 446)
SHOP_CLASS_S, SHOP_CAR0, SHOP_BUY = (40, 167), (136, 81), (493, 273)
WEB_SHOP_CLOSE = layouts.centre(layouts.dialog("CWebShopPopup").control(layouts.ids()["IDOK"]))
GARAGE_CAR = lambda i: (142, 85 + 37 * i)  # noqa: E731  the owned cars' rows
GARAGE_SWATCH = lambda i: (297 + 61 * i, 424)  # noqa: E731
GARAGE_SHOP = lambda i: (306 + 80 * i, 349)  # noqa: E731
GARAGE_ROW = lambda i: (480, 51 + 31 * i)  # noqa: E731
GARAGE_BUY = (174, 426)
ROOM_ROW = lambda row: (60, 103 + 13 * row)  # noqa: E731  the highest number first
MAKE_ROOM = (45, 34)
MAKE_ROOM_OK = ((640 - 324) // 2 + 69 + 33, (480 - 299) // 2 + 249 + 22)
SLOTS = [(8, 92, 109, 193), (8, 196, 109, 297)]  # the room's slots 0 and 1
ROOM_START = (530, 77)
PROFILE = ((640 - 353) // 2, (480 - 324) // 2)


def shades(body):
    """The body band of a car palette of the generated tree (tests/fixtures
    SpriteTree.cpp BasePalette): 16 shades of the colour."""
    out = set()
    for i in range(16):
        out.add(tuple(max(8, min(255, ((body >> s) & 0xFF) * (8 + i) // 14)) for s in (16, 8, 0)))
    return out


RED, BLUE = shades(0xD02020), shades(0x2050D0)  # colours 0 and 1
SPOILER_MARK = (0x40, 0xC0, 0x40)  # the first part of a car's parts file: the spoiler


def slot_colours(path, slot):
    """How many pixels of the room slot are of the red body, of the blue
    body and of the spoiler's mark."""
    _, _, rows = pdtest.read_bmp(path)
    x0, y0, x1, y1 = SLOTS[slot]
    counts = {"red": 0, "blue": 0, "spoiler": 0}
    for y in range(y0, y1):
        line = rows[y]
        for x in range(x0, x1):
            p = tuple(line[3 * x:3 * x + 3])
            if p in RED:
                counts["red"] += 1
            elif p in BLUE:
                counts["blue"] += 1
            elif p == SPOILER_MARK:
                counts["spoiler"] += 1
    return counts


def wait(predicate, what, seconds=30):
    assert pdtest.wait_for(predicate, seconds), what


def confirm(c, boxes):
    wait(lambda: len(c.events("box")) >= boxes, "no question box: %r" % c.events("box"))
    c.click(BOX_OK)


def web_shop_for_car_5(c):
    c.click(CHANNEL_CAR_SHOP)
    wait(lambda: c.pages()[-1] == 7, "no car shop")
    c.click(SHOP_CLASS_S)
    c.click(SHOP_CAR0)
    c.click(SHOP_BUY)
    wait(lambda: c.events("open"), "car 5 opened no web shop: boxes %r" % c.events("box"))
    # No browser can start here (BROWSER names none): standard error says so.
    said = "no browser could be started for %s (xdg-open ended with code 3)" % c.events("open")[0][1]
    wait(lambda: said in open(c.stderr, encoding="utf-8").read().splitlines(), "standard error does not say %r" % said)
    time.sleep(0.4)
    c.picture(os.path.join(OUT, "car5_web_shop.bmp"))
    assert not c.events("box"), c.events("box")
    lists = len(c.requests("CarListRequest"))
    c.click(WEB_SHOP_CLOSE)
    wait(lambda: len(c.requests("CarListRequest")) > lists, "the web shop's close asked for no car list")
    assert not c.requests("BuyCarRequest"), c.requests("BuyCarRequest")
    c.click(EXIT)
    wait(lambda: c.pages()[-1] == 2, "the car shop's exit leads to no channel list")


def current_car_in_a_joined_room(c):
    c.click(CHANNEL_GARAGE)
    wait(lambda: c.pages()[-1] == 5, "no garage")
    c.click(GARAGE_CAR(1))
    c.click(GARAGE_SWATCH(1))
    c.click(GARAGE_BUY)
    confirm(c, 1)
    wait(lambda: c.sent("ChangeColorResult"), "no ChangeColorResult")
    c.click(GARAGE_SHOP(0))
    c.click(GARAGE_BUY)
    confirm(c, 2)
    wait(lambda: c.sent("BuyPartResult"), "no BuyPartResult")
    assert c.requests("BuyPartRequest")[0]["fields"] == {"car": 2, "part": 1}, c.requests("BuyPartRequest")
    # The spoiler's row, once the client lists it.
    for _ in range(10):
        c.click(GARAGE_ROW(1))
        if pdtest.wait_for(lambda: c.requests("EquipPartsRequest"), 3):
            break
    wait(lambda: c.sent("EquipPartsResult"), "the spoiler was not fitted")
    c.click(EXIT)
    wait(lambda: c.pages()[-1] == 2, "the garage's exit leads to no channel list")

    c.click(CHANNEL_ROW0, count=2)
    wait(lambda: c.pages()[-1] == 3, "no lobby")
    assert c.requests("JoinChannelRequest")[-1]["fields"]["car"] == 2, c.requests("JoinChannelRequest")
    wait(lambda: len(c.requests("UserListRequest")) >= 2, "the lobby's lists never came")
    c.click(ROOM_ROW(3), count=2)  # room 0
    wait(lambda: c.pages()[-1] == 4, "room 0 was never entered")
    assert c.sent("JoinRoomResult")[-1]["fields"]["slot"] == 1, c.sent("JoinRoomResult")
    shot = os.path.join(OUT, "joined_room.bmp")

    def own_car_shown():
        c.picture(shot)
        seen = slot_colours(shot, 1)
        return seen["spoiler"] > 0 and seen["blue"] > 50
    pdtest.wait_for(own_car_shown, 15)
    own = slot_colours(shot, 1)
    assert own["spoiler"] > 0 and own["blue"] > 50 and own["red"] == 0, "not the current car: %r" % own
    host = slot_colours(shot, 0)
    assert host["blue"] > 50 and host["spoiler"] == 0, host
    c.click(EXIT)
    wait(lambda: c.pages()[-1] == 3, "the room's exit leads to no lobby")


def expulsion_in_a_made_room(c):
    c.click(MAKE_ROOM)
    wait(lambda: ["popup", "6"] in c.events("popup"), "no make-room popup")
    c.click(MAKE_ROOM_OK)
    wait(lambda: c.pages()[-1] == 4, "the room was never made")
    wait(lambda: c.sent("PlayerStateChanged"), "no guest came ready")
    entered = c.sent("RoomPlayerEntered")[-1]["fields"]
    assert (entered["slot"], entered["nickname"]) == (1, "guest1"), entered
    time.sleep(0.4)
    c.picture(os.path.join(OUT, "made_room.bmp"))

    px, py = PROFILE
    c.click((58, 246))  # the guest's slot
    wait(lambda: c.sent("ProfileResult"), "no profile of the guest")
    assert c.sent("ProfileResult")[-1]["fields"]["nickname"] == "guest1", c.sent("ProfileResult")
    time.sleep(0.4)
    c.picture(os.path.join(OUT, "guest_profile.bmp"))
    c.click((px + 84, py + 294))  # expulsion, on the left for the master
    time.sleep(0.4)
    c.picture(os.path.join(OUT, "expulsion_request.bmp"))
    c.type("afk")
    c.key("Return")
    wait(lambda: c.requests("KickVoteRequest"), "no expulsion asked")
    assert c.requests("KickVoteRequest")[0]["fields"] == {"target": "guest1", "reason": "afk"}, \
        c.requests("KickVoteRequest")

    c.click(ROOM_START)
    wait(lambda: c.requests("StartGameRequest"), "the start was refused: %r" % c.events("box"))


def run(c):
    wait(lambda: c.pages() and c.pages()[-1] == 2, "no channel list: %r" % c.pages())
    web_shop_for_car_5(c)
    current_car_in_a_joined_room(c)
    expulsion_in_a_made_room(c)
    assert c.proc.poll() is None, "the client ended"


def main():
    def client(env, game, tmp):
        env["BROWSER"] = os.path.join(tmp, "no-such-browser")
        c = pdtest.WindowClient(env, game, tmp, "demo", "ROOMS", stderr=os.path.join(tmp, "stderr.txt"))
        c.stderr = os.path.join(tmp, "stderr.txt")
        return c
    return pdtest.client_test(OUT, "pdrooms.", client, run)


if __name__ == "__main__":
    sys.exit(main())
