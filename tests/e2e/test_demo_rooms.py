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

# Places on the 640 x 480 frame only this test clicks (the others: layouts.py).
BOX_OK = layouts.box_ok()  # a question's OK
SLOTS = layouts.ROOM_SLOT_RECTS[:2]  # the room's slots 0 and 1, whose pixels are counted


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
    c.click(layouts.CHANNEL_CAR_SHOP)
    wait(lambda: c.pages()[-1] == 7, "no car shop")
    c.click(layouts.CAR_SHOP_CLASSES[3])  # class S
    c.click(layouts.CAR_SHOP_CARS[0])
    c.click(layouts.CAR_SHOP_BUY)
    wait(lambda: c.events("open"), "car 5 opened no web shop: boxes %r" % c.events("box"))
    # No browser can start here (BROWSER names none): standard error says so.
    said = "no browser could be started for %s (xdg-open ended with code 3)" % c.events("open")[0][1]
    wait(lambda: said in open(c.stderr, encoding="utf-8").read().splitlines(), "standard error does not say %r" % said)
    time.sleep(0.4)
    c.picture(os.path.join(OUT, "car5_web_shop.bmp"))
    assert not c.events("box"), c.events("box")
    lists = len(c.requests("CarListRequest"))
    c.click(layouts.WEB_SHOP_CLOSE)
    wait(lambda: len(c.requests("CarListRequest")) > lists, "the web shop's close asked for no car list")
    assert not c.requests("BuyCarRequest"), c.requests("BuyCarRequest")
    c.click(layouts.CAR_SHOP_EXIT)
    wait(lambda: c.pages()[-1] == 2, "the car shop's exit leads to no channel list")


def current_car_in_a_joined_room(c):
    c.click(layouts.CHANNEL_GARAGE)
    wait(lambda: c.pages()[-1] == 5, "no garage")
    c.click(layouts.GARAGE_CARS[1])
    c.click(layouts.GARAGE_SWATCHES[1])
    c.click(layouts.GARAGE_BUY)
    confirm(c, 1)
    wait(lambda: c.sent("ChangeColorResult"), "no ChangeColorResult")
    c.click(layouts.GARAGE_SHOP[0])
    c.click(layouts.GARAGE_BUY)
    confirm(c, 2)
    wait(lambda: c.sent("BuyPartResult"), "no BuyPartResult")
    assert c.requests("BuyPartRequest")[0]["fields"] == {"car": 2, "part": 1}, c.requests("BuyPartRequest")
    # The spoiler's row, once the client lists it.
    for _ in range(10):
        c.click(layouts.GARAGE_ROWS[1])
        if pdtest.wait_for(lambda: c.requests("EquipPartsRequest"), 3):
            break
    wait(lambda: c.sent("EquipPartsResult"), "the spoiler was not fitted")
    c.click(layouts.GARAGE_EXIT)
    wait(lambda: c.pages()[-1] == 2, "the garage's exit leads to no channel list")

    c.click(layouts.CHANNEL_ROW0, count=2)
    wait(lambda: c.pages()[-1] == 3, "no lobby")
    assert c.requests("JoinChannelRequest")[-1]["fields"]["car"] == 2, c.requests("JoinChannelRequest")
    wait(lambda: len(c.requests("UserListRequest")) >= 2, "the lobby's lists never came")
    c.click(layouts.room_row(3), count=2)  # room 0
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
    c.click(layouts.ROOM_EXIT)
    wait(lambda: c.pages()[-1] == 3, "the room's exit leads to no lobby")


def expulsion_in_a_made_room(c):
    c.click(layouts.LOBBY_MAKE_ROOM)
    wait(lambda: ["popup", "6"] in c.events("popup"), "no make-room popup")
    c.click(layouts.MAKE_ROOM_OK)
    wait(lambda: c.pages()[-1] == 4, "the room was never made")
    wait(lambda: c.sent("PlayerStateChanged"), "no guest came ready")
    entered = c.sent("RoomPlayerEntered")[-1]["fields"]
    assert (entered["slot"], entered["nickname"]) == (1, "guest1"), entered
    time.sleep(0.4)
    c.picture(os.path.join(OUT, "made_room.bmp"))

    c.click(layouts.ROOM_SLOTS[1])  # the guest's slot
    wait(lambda: c.sent("ProfileResult"), "no profile of the guest")
    assert c.sent("ProfileResult")[-1]["fields"]["nickname"] == "guest1", c.sent("ProfileResult")
    time.sleep(0.4)
    c.picture(os.path.join(OUT, "guest_profile.bmp"))
    c.click(layouts.PROFILE_LEFT)  # expulsion, on the left for the master
    time.sleep(0.4)
    c.picture(os.path.join(OUT, "expulsion_request.bmp"))
    c.type("afk")
    c.key("Return")
    wait(lambda: c.requests("KickVoteRequest"), "no expulsion asked")
    assert c.requests("KickVoteRequest")[0]["fields"] == {"target": "guest1", "reason": "afk"}, \
        c.requests("KickVoteRequest")

    c.click(layouts.ROOM_START)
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
