"""The emoticon shop, the item shop, the web shop and the report popup as a
player uses them: the real client in a window under its own Xvfb, real X
clicks and keys from xdotool, against the scripted lobby server's demo world
(emoticons 1 and 2 owned, 1 worn on key 0).

From the channel list into the emoticon shop: emoticon 3 bought after the
confirmation (BuyEmoticonRequest, exact bytes) shows among the own ones;
emoticon 2 attached to the first free key (AttachEmoticonRequest 1, 2) and
key 0 detached (DetachEmoticonRequest 0); emoticon 12 of the second tab,
sold on the web, opens the web shop, which Enter and Esc leave open and
whose close button asks for the owned emoticons again, and the shop's page
in the desktop's browser (xdg-open, here a stand-in browser of the test's
that writes down its arguments): the address as one argument. Then into a channel,
a chat line, and the item shop from the lobby: the lobby's chat is there;
the bomb bought (BuyItemRequest 1) and sold (SellItemRequest 0); the report
button opens the report popup, whose report (after the confirmation) sends
the id, the reason and the chat as evidence. Pictures of the emoticon shop,
the web shop, the item shop and the report popup are read from the X
screen into build/e2e-shops/."""
import os
import sys
import time

import layouts
import pdtest

OUT = os.path.join(pdtest.BINARY_DIR, "e2e-shops")

# Places on the 640 x 480 frame only this test clicks (the others: layouts.py).
CONFIRM_OK = layouts.box_ok()   # the modal box's OK, left of Cancel


class Player(pdtest.WindowClient):
    """The window client with what this test asks of it: clicks on frame
    points given as x, y, the messages the server sent, waits that name what
    they wait for, and pictures of the X screen in build/e2e-shops/."""

    def click(self, x, y):
        super().click((x, y))

    def wait(self, what, predicate, seconds=30):
        assert pdtest.wait_for(predicate, seconds), "%s; trace %r" % (what, pdtest.read_trace(self.trace)[-20:])

    def shot(self, name):
        time.sleep(0.3)
        self.picture(os.path.join(OUT, name))


def payloads(p, name):
    return [r["payload"] for r in p.requests(name)]


def emoticon_shop(p):
    p.wait("the channel list", lambda: ["page", "2"] in p.events("page"))
    p.click(*layouts.CHANNEL_EMOTICON_SHOP)
    p.wait("the emoticon shop", lambda: ["page", "9"] in p.events("page"))
    # The first shop slot holds emoticon 3 (1 and 2 are owned): 200 PD.
    p.click(*layouts.EMOTICON_SHOP_SLOTS[0])
    p.click(*layouts.EMOTICON_BUY)
    p.wait("the confirmation", lambda: any(e[1] == "cmb1" for e in p.events("box")))
    p.click(*CONFIRM_OK)
    p.wait("the purchase", lambda: p.sent("BuyEmoticonResult"))
    assert payloads(p, "BuyEmoticonRequest") == ["0300"], payloads(p, "BuyEmoticonRequest")
    p.shot("emoticon_shop.bmp")

    # Own slot 1 is emoticon 2, not worn: it goes to key 1, the first free.
    p.click(*layouts.EMOTICON_OWN_SLOTS[1])
    p.click(*layouts.EMOTICON_ATTACH)
    p.wait("the attach", lambda: p.sent("AttachEmoticonResult"))
    assert payloads(p, "AttachEmoticonRequest") == ["010200"], payloads(p, "AttachEmoticonRequest")
    p.click(*layouts.EMOTICON_KEY_SLOTS[0])
    p.click(*layouts.EMOTICON_DETACH)
    p.wait("the detach", lambda: p.sent("DetachEmoticonResult"))
    assert payloads(p, "DetachEmoticonRequest") == ["00"], payloads(p, "DetachEmoticonRequest")

    # Emoticon 12, the second of the second set, is sold on the web.
    lists = len(p.requests("EmoticonListRequest"))
    p.click(*layouts.EMOTICON_TABS[1])
    p.click(*layouts.EMOTICON_SHOP_SLOTS[1])
    p.click(*layouts.EMOTICON_BUY)
    p.wait("the web shop's page", lambda: p.events("open"))
    p.key("Return")
    p.key("Escape")
    p.shot("web_shop.bmp")
    assert len(p.requests("EmoticonListRequest")) == lists, "the web shop closed on a key"
    p.click(*layouts.WEB_SHOP_CLOSE)
    p.wait("the owned emoticons asked for again", lambda: len(p.requests("EmoticonListRequest")) == lists + 1)
    assert p.requests("EmoticonListRequest")[-1]["payload"] == "0000"
    assert len(p.requests("BuyEmoticonRequest")) == 1, "the web shop's emoticon was bought with PD"
    address = p.events("open")[0][1]
    assert address.startswith(("http://", "https://")), p.events("open")
    p.wait("the browser started", lambda: os.path.exists(p.browsed))
    with open(p.browsed) as f:
        assert f.read().splitlines() == [address], "the browser was given %r" % f.read()
    p.click(*layouts.EMOTICON_EXIT)
    p.wait("back on the channel list", lambda: p.events("page")[-1] == ["page", "2"])


def item_shop(p):
    super(Player, p).click(layouts.CHANNEL_ROW0, count=2)
    p.wait("the lobby", lambda: ["page", "3"] in p.events("page"))
    p.wait("the lobby's lists", lambda: len(p.requests("UserListRequest")) == 2)
    p.click(*layouts.LOBBY_CHAT)
    p.type("which item is best")
    p.key("Return")
    p.wait("the chat echo", lambda: p.sent("ChatMessage"))
    p.click(*layouts.LOBBY_ITEM_SHOP)
    p.wait("the item shop", lambda: ["page", "6"] in p.events("page"))

    p.click(*layouts.ITEM_SHOP_ATTACK[0])
    p.click(*layouts.ITEM_SHOP_BUY)
    p.wait("the item bought", lambda: p.sent("BuyItemResult"))
    assert payloads(p, "BuyItemRequest") == ["01"], payloads(p, "BuyItemRequest")
    p.shot("item_shop.bmp")
    p.click(*layouts.ITEM_SHOP_OWN[0])
    p.click(*layouts.ITEM_SHOP_SELL)
    p.wait("the item sold", lambda: p.sent("SellItemResult"))
    assert payloads(p, "SellItemRequest") == ["00"], payloads(p, "SellItemRequest")

    # The report: the id, the reason, then OK and the confirmation.
    p.click(*layouts.ITEM_SHOP_REPORT)
    p.click(*layouts.REPORT_ID)
    p.type("user1")
    p.click(*layouts.REPORT_REASON)
    p.type("flooding the chat")
    p.shot("report_popup.bmp")
    p.click(*layouts.REPORT_OK)
    p.wait("the report's confirmation", lambda: sum(e[1] == "cmb1" for e in p.events("box")) == 2)
    p.click(*CONFIRM_OK)
    p.wait("the report", lambda: p.requests("ReportUserRequest"))
    report = p.requests("ReportUserRequest")[0]["fields"]
    assert (report["first"], report["second"], report["kind"]) == ("user1", "flooding the chat", 0), report
    assert "which item is best" in report["text"], report
    p.wait("the receipt", lambda: p.sent("ReportUserResult"))


def stand_in_browser(env, tmp):
    """BROWSER for xdg-open: a script that writes its arguments, one a line,
    to a file once it has them all. Returns the file's path."""
    browsed = os.path.join(tmp, "browsed.txt")
    script = os.path.join(tmp, "browser.sh")
    with open(script, "w") as f:
        f.write('#!/bin/sh\nprintf "%%s\\n" "$@" > "%s.part" && mv "%s.part" "%s"\n' % (browsed, browsed, browsed))
    os.chmod(script, 0o755)
    env["BROWSER"] = script
    return browsed


def main():
    def body(env, game, tmp):
        browsed = stand_in_browser(env, tmp)
        p = Player(env, game, tmp, "demo", "SHOPS")
        p.browsed = browsed
        try:
            emoticon_shop(p)
            item_shop(p)
            assert p.proc.poll() is None, "the client ended"
        finally:
            p.stop()
    return pdtest.window_test(OUT, "pdshops.", body)


if __name__ == "__main__":
    sys.exit(main())
