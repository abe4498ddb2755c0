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
import sys
import time

import screentest

HERE = os.path.dirname(os.path.abspath(__file__))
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


def lobby_args(tmp):
    """The lobby server playing the steps above."""
    module = os.path.join(tmp, "play_scenario.py")
    with open(module, "w", encoding="utf-8") as f:
        f.write("import sys\nsys.path.insert(0, %r)\nimport lobby_play\n\n"
                "def scenario(registry):\n    return lobby_play.play(registry, {}, %r)\n" % (HERE, STEPS))
    return ["--scenario", module]


def say(p, text):
    """A line typed into the room's chat input and sent."""
    p.click(200, 447)
    p.xdo("type", "--delay", 20, text)
    p.key("Return")


def play(p):
    p.wait("the invitation", lambda: p.sent("InvitationReceived"))
    p.shot("popup_invitation.bmp")
    p.key("Escape")
    p.wait("the refusal", lambda: p.requests("RefuseInvitation"))

    # Room 2 (the second row: rooms come in highest first) is locked.
    p.click(150, 77 + 20 + 15 + 7, double=True)
    p.shot("popup_password.bmp")
    p.xdo("type", "--delay", 20, "9999")
    p.key("Return")
    p.wait("the join with its password", lambda: p.requests("JoinRoomRequest"))
    join = p.requests("JoinRoomRequest")[0]
    assert join["fields"] == {"channel": 0, "room": 1, "password": "9999"}, join

    p.wait("the room page", lambda: ["page", "4"] in p.events("page"))
    p.wait("the room's settings", lambda: p.sent("RoomChanged"))
    p.shot("page4_room.bmp")

    p.click(530, 164)  # the map list
    p.wait("the map list", lambda: ["popup", "2"] in p.events("popup"))
    p.shot("popup_maplist.bmp")
    p.click(221 + 23 + 30, 94 + 241 + 20)  # its OK without a row: closes, asks nothing
    assert not p.requests("SelectMapRequest")

    p.click(137, 67)  # invite
    p.wait("the lobby's users", lambda: len(p.sent("UserList")) >= 3)
    p.shot("popup_invitelist.bmp")
    p.click(221 + 60, 94 + 56 + 28, double=True)  # the first user
    p.shot("popup_inviterequest.bmp")
    p.key("Return")
    p.wait("the invitation sent", lambda: p.requests("InviteRequest"))
    p.click(221 + 107 + 30, 94 + 241 + 20)  # the list's cancel

    p.click(58, 142)  # the own slot: the own profile
    p.shot("popup_profile_own.bmp")
    p.key("Escape")

    say(p, "!enter guest")
    p.wait("the guest", lambda: p.sent("RoomPlayerEntered"))
    p.click(58, 246)  # the guest's slot: the profile asked of the server
    p.wait("the guest's profile", lambda: p.sent("ProfileResult"))
    p.shot("popup_profile_master.bmp")
    p.click(143 + 173, 78 + 294)  # whisper, in the middle for a master
    p.shot("popup_whisper.bmp")
    p.xdo("type", "--delay", 20, "see you")
    p.key("Return")
    p.wait("the whisper", lambda: p.requests("WhisperRequest"))
    p.key("Escape")

    p.click(58, 246)
    p.wait("the guest's profile again", lambda: len(p.sent("ProfileResult")) >= 2)
    p.click(143 + 84, 78 + 294)  # expulsion, on the left
    p.shot("popup_expulsionrequest.bmp")
    p.xdo("type", "--delay", 20, "afk")
    p.key("Return")
    p.wait("the expulsion asked", lambda: p.requests("KickVoteRequest"))
    assert p.requests("KickVoteRequest")[0]["fields"] == {"target": "user1", "reason": "afk"}, \
        p.requests("KickVoteRequest")

    say(p, "!vote afk")
    p.wait("the vote", lambda: p.sent("KickVoteAsk"))
    p.shot("popup_expulsionvote.bmp")
    p.key("Escape")  # against: nothing is sent
    say(p, "!refused not now")
    p.wait("the refusal of an invitation", lambda: p.sent("InvitationRefused"))
    p.shot("popup_inviterefused.bmp")
    p.click(152 + 135 + 30, 151 + 127 + 20)  # its OK (Enter closes no popup without a handler of its own)
    assert not p.requests("KickVoteAnswer")

    p.click(530, 77)  # start, the guest waiting
    p.wait("the box", lambda: p.events("box"))
    p.shot("popup_messagebox.bmp")
    p.key("Return")
    assert not p.requests("StartGameRequest")
    say(p, "!ready")
    p.wait("the guest ready", lambda: p.sent("PlayerStateChanged"))
    time.sleep(0.3)
    p.click(530, 77)
    p.wait("the start", lambda: p.requests("StartGameRequest"))
    start = p.requests("StartGameRequest")
    assert [(r["type"], r["payload"]) for r in start] == [(44, "")], start
    p.wait("the loading page", lambda: ["page", "8"] in p.events("page"))


if __name__ == "__main__":
    sys.exit(screentest.main("e2e-room", play, lobby_args, game_scenario="race"))
