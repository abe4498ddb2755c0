"""The first car, the car list, the garage and the car shop as a player uses
them: the real client in a window of the SDL backend under its own Xvfb,
real X mouse clicks from xdotool, against the scripted lobby server's demo
world with an empty car list.

The login reaches the first-car page; choosing car 2 in colour 3 and
confirming sends ChooseFirstCarRequest (car 2, colour 3) and the login road
ends on the channel list. The car list shows the one car; in the garage a
new colour (ChangeColorRequest) and a part (BuyPartRequest) are bought and
the part is fitted (EquipPartsRequest); in the car shop a car is bought
(BuyCarRequest, exact bytes); each purchase costs what its question showed.
A class-B car is refused at the player's level, in words that say so.
Pictures of the window on each screen, with the car previews in the colours
chosen, are kept in build/e2e-cars/."""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layouts  # noqa: E402
import pdtest  # noqa: E402

OUT = os.path.join(pdtest.BINARY_DIR, "e2e-cars")

# Places on the 640 x 480 frame only this test clicks (the others: layouts.py).
BOX_OK = layouts.box_ok()  # a question's OK
CAR_LIST_OK = layouts.centre(layouts.dialog("CCarListPopup").control(layouts.ids()["IDOK"]))


def wait(predicate, what, seconds=30):
    assert pdtest.wait_for(predicate, seconds), what


def confirm(c, boxes):
    """The question box (the boxes-th of the run) is up: its OK."""
    wait(lambda: len(c.events("box")) >= boxes, "no question box: %r" % c.events("box"))
    c.click(BOX_OK)


def shown_price(c, boxes):
    """The price the boxes-th box of the run showed ("가격 : N PD")."""
    text = c.events("box")[boxes - 1][3]
    found = re.search(r"가격 :\s*(\d+) PD", text)
    assert found, text
    return int(found.group(1))


def charged(c, answer, before):
    """What the server's answer took of the money it had before."""
    wait(lambda: c.sent(answer), "no " + answer)
    fields = c.sent(answer)[-1]["fields"]
    assert fields["result"] == 0, fields
    return before - fields["money"], fields["money"]


def run(c):
    # An empty car list: the first-car page.
    wait(lambda: c.pages() and c.pages()[-1] == 1, "no first-car page: %r" % c.pages())
    c.click(layouts.FIRST_CARS[2])
    c.click(layouts.FIRST_SWATCHES[3])
    time.sleep(0.4)
    c.picture(os.path.join(OUT, "first_car.bmp"))
    c.click(layouts.FIRST_CONFIRM)
    confirm(c, 1)
    wait(lambda: c.requests("ChooseFirstCarRequest"), "no ChooseFirstCarRequest")
    assert [r["payload"] for r in c.requests("ChooseFirstCarRequest")] == ["020003"], c.requests("ChooseFirstCarRequest")
    wait(lambda: c.pages()[-1] == 2, "the login road did not reach the channel list: %r" % c.pages())

    # The car list: the chosen car in its colour.
    c.click(layouts.CHANNEL_CAR_LIST)
    time.sleep(0.5)
    c.picture(os.path.join(OUT, "car_list.bmp"))
    c.click(CAR_LIST_OK)
    assert not c.requests("SelectCarRequest"), "the channel list sends no car"

    # The garage: a new colour, a part bought and fitted.
    c.click(layouts.CHANNEL_GARAGE)
    wait(lambda: c.pages()[-1] == 5, "no garage")
    c.click(layouts.GARAGE_SWATCHES[1])
    time.sleep(0.4)
    c.picture(os.path.join(OUT, "garage.bmp"))
    c.click(layouts.GARAGE_BUY)
    confirm(c, 2)
    wait(lambda: c.requests("ChangeColorRequest"), "no ChangeColorRequest")
    assert c.requests("ChangeColorRequest")[0]["payload"] == "020001", c.requests("ChangeColorRequest")
    cost, money = charged(c, "ChangeColorResult", c.sent("LoginResult")[0]["fields"]["money"])
    assert cost == shown_price(c, 2), (cost, c.events("box")[1])
    c.click(layouts.GARAGE_SHOP[0])
    c.click(layouts.GARAGE_BUY)
    confirm(c, 3)
    wait(lambda: c.requests("BuyPartRequest"), "no BuyPartRequest")
    assert c.requests("BuyPartRequest")[0]["payload"] == "020001", c.requests("BuyPartRequest")
    cost, money = charged(c, "BuyPartResult", money)
    assert cost == shown_price(c, 3), (cost, c.events("box")[2])
    # The bought part's row, clicked again while the client has not listed it yet.
    for _ in range(10):
        c.click(layouts.GARAGE_ROWS[0])
        if pdtest.wait_for(lambda: c.requests("EquipPartsRequest"), 3):
            break
    wait(lambda: c.requests("EquipPartsRequest"), "no EquipPartsRequest")
    assert c.requests("EquipPartsRequest")[0]["payload"] == "02000100", c.requests("EquipPartsRequest")
    time.sleep(0.4)
    c.picture(os.path.join(OUT, "garage_fitted.bmp"))
    c.click(layouts.GARAGE_EXIT)
    wait(lambda: c.pages()[-1] == 2, "the garage's exit leads to no channel list")

    # The car shop: the first car of class C in colour 2, bought.
    c.click(layouts.CHANNEL_CAR_SHOP)
    wait(lambda: c.pages()[-1] == 7, "no car shop")
    c.click(layouts.CAR_SHOP_SWATCHES[2])
    time.sleep(0.4)
    c.picture(os.path.join(OUT, "car_shop.bmp"))
    c.click(layouts.CAR_SHOP_BUY)
    confirm(c, 4)
    wait(lambda: c.requests("BuyCarRequest"), "no BuyCarRequest")
    assert [r["payload"] for r in c.requests("BuyCarRequest")] == ["010002"], c.requests("BuyCarRequest")
    cost, money = charged(c, "BuyCarResult", money)
    assert cost == shown_price(c, 4), (cost, c.events("box")[3])
    # Class B at level 0: refused before anything is asked or sent, in words
    # that name the level.
    c.click(layouts.CAR_SHOP_CLASSES[1])  # class B
    time.sleep(0.4)
    c.click(layouts.CAR_SHOP_BUY)
    wait(lambda: len(c.events("box")) >= 5, "no refusal: %r" % c.events("box"))
    refusal = c.events("box")[4][3]
    assert "레벨" in refusal and "클래스" in refusal, refusal
    c.picture(os.path.join(OUT, "car_class_refused.bmp"))
    c.key("Return")
    assert len(c.requests("BuyCarRequest")) == 1, c.requests("BuyCarRequest")
    # The answer and the refusal taken: the client still leaves the shop.
    c.click(layouts.CAR_SHOP_EXIT)
    wait(lambda: c.pages()[-1] == 2, "the car shop's exit leads to no channel list")
    assert c.proc.poll() is None, "the client ended"


def main():
    def client(env, game, tmp):
        # At level 0 (the demo's player is of level 16), where class B is refused.
        return pdtest.WindowClient(env, game, tmp, "demo:cars=,exp=0", "CARS")
    return pdtest.client_test(OUT, "pdcars.", client, run)


if __name__ == "__main__":
    sys.exit(main())
