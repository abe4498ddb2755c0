"""The channel list, the lobby and their popups as a player uses them: the
real client in a window of the SDL backend under its own Xvfb, real X mouse
clicks and keys from xdotool, against the scripted lobby server's demo world.

After the login, a double click on the first channel row sends
JoinChannelRequest with that channel and the current car (exact bytes) and
the lobby shows; a double click on the locked room asks for its password
(no JoinRoomRequest goes out); the help popup opens and Enter closes it; a
line typed then (and after a click on the room list) is sent whole; in
the options WHISPER OFF and OK send SetInviteRefusal 0, then
SetWhisperRefusal 1; the make-room popup with the name "a&b" sends
CreateRoomRequest with "a&&b". Pictures of the channel list, the lobby and
the popups are kept in build/e2e-lobby/."""
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layouts  # noqa: E402
import pdtest  # noqa: E402

sys.path.insert(0, os.path.join(pdtest.SOURCE_DIR, "tests", "servers"))
import scripted  # noqa: E402

OUT = os.path.join(pdtest.BINARY_DIR, "e2e-lobby")

# Places on the 640 x 480 frame only this test clicks (the others: layouts.py).
OPTION_POPUP = layouts.dialog("COptionPopup")
WHISPER_OFF = layouts.centre(OPTION_POPUP.control(1025))  # id 1025 of COptionPopup.cpp's table
OPTION_OK = layouts.centre(OPTION_POPUP.control(layouts.ids()["IDOK"]))


def wait(predicate, what, seconds=30):
    assert pdtest.wait_for(predicate, seconds), what


def run(c):
    wait(lambda: ["page", "2"] in c.events("page"), "no channel list: %r" % c.events("page"))
    c.keep("page2", os.path.join(OUT, "channel_list.bmp"))

    # A double click on the first channel row: channel 0 with car 1.
    c.click(layouts.CHANNEL_ROW0, count=2)
    wait(lambda: c.requests("JoinChannelRequest"), "no JoinChannelRequest")
    joins = c.requests("JoinChannelRequest")
    assert [j["payload"] for j in joins] == ["000100"], joins
    wait(lambda: ["page", "3"] in c.events("page"), "no lobby page")
    wait(lambda: len(c.requests("UserListRequest")) == 2, "the lists never came")
    time.sleep(0.5)
    capture = os.path.join(c.game, "capture", "sc000.bmp")
    c.key("Print")
    wait(lambda: pdtest.bmp_written(capture), "Print Screen wrote nothing")
    shutil.copy(capture, os.path.join(OUT, "lobby.bmp"))

    # The locked room (number 2, the third row from the top: the highest
    # number comes first) asks for its password instead of joining.
    oks = c.sounds().count("lobby_ok.wav")
    c.click(layouts.room_row(2), count=2)
    wait(lambda: c.sounds().count("lobby_ok.wav") > oks, "the double click was not taken")  # its handler's sound
    assert not c.requests("JoinRoomRequest"), c.requests("JoinRoomRequest")
    c.key("Escape")

    c.click(layouts.LOBBY_HELP)
    wait(lambda: ["popup", "1"] in c.events("popup"), "no help popup")
    c.keep("popup1", os.path.join(OUT, "help.bmp"))
    c.key("Return")

    # Typing on the lobby goes to its chat input whatever had the focus (none
    # after the popup closed, the room list after a click on it): the key
    # that moves the focus there types its character too.
    for before, line in ((None, "after help"), (layouts.room_row(0), "after a click")):
        if before:
            c.click(before)
        c.type(line)
        c.key("Return")
        wait(lambda: any(r["fields"]["text"] == line for r in c.requests("ChatRequest")),
             "the line %r was not sent whole: %r" % (line, [r["fields"] for r in c.requests("ChatRequest")]))

    c.click(layouts.LOBBY_OPTIONS)
    wait(lambda: ["popup", "4"] in c.events("popup"), "no options popup")
    c.keep("popup4", os.path.join(OUT, "options.bmp"))
    c.click(WHISPER_OFF)
    c.click(OPTION_OK)
    wait(lambda: c.requests("SetWhisperRefusal"), "no refusal sent")
    sent = [r["name"] for r in scripted.read_log(c.log) if r.get("dir") == "in" and r.get("name", "").startswith("Set")]
    assert sent == ["SetInviteRefusal", "SetWhisperRefusal"], sent
    assert c.requests("SetInviteRefusal")[0]["fields"]["flag"] == 0
    assert c.requests("SetWhisperRefusal")[0]["fields"]["flag"] == 1

    c.click(layouts.LOBBY_MAKE_ROOM)
    wait(lambda: ["popup", "6"] in c.events("popup"), "no make-room popup")
    c.click(layouts.MAKE_ROOM_NAME)
    c.key("End", "shift+Home")
    c.type("a&b")
    c.keep("popup6", os.path.join(OUT, "make_room.bmp"))
    c.click(layouts.MAKE_ROOM_OK)
    wait(lambda: c.requests("CreateRoomRequest"), "no CreateRoomRequest")
    created = c.requests("CreateRoomRequest")[0]["fields"]
    assert created["name"] == "a&&b", created
    assert created["password"] == "", created
    wait(lambda: ["page", "4"] in c.events("page"), "the room was never entered")
    assert c.proc.poll() is None, "the client ended"


def main():
    def client(env, game, tmp):
        return pdtest.WindowClient(env, game, tmp, "demo", "SCREENS", shots=True)
    return pdtest.client_test(OUT, "pdscreens.", client, run)


if __name__ == "__main__":
    sys.exit(main())
