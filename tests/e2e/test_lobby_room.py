"""Rooms against the scripted lobby: creating one, joining one (the room
details that follow and the game-room page), chat and whisper lines of the
room, a kick back to the lobby, the server notices of each kind and the play
limit's box."""
import unittest

import lobbytest

ITEMS = "01010102010501800183018400 00".replace(" ", "")
JOIN_CHANNEL = {"after": "ChannelListRequest", "delay_ms": 100, "act": "JoinChannelRequest",
                "fields": {"channel": 0, "car": 1}}
IN_LOBBY = {"after": "UserListRequest", "count": 2, "delay_ms": 100}


def act(name, after=None, delay=150, **fields):
    step = {"delay_ms": delay, "act": name, "fields": fields}
    if after:
        step["after"] = after
    return step


def chat(text, after=None):
    return act("ChatRequest", after, kind=0, text=text)


class Rooms(lobbytest.LobbyCase):
    def test_create_room(self):
        create = dict(IN_LOBBY, act="CreateRoomRequest",
                      fields={"channel": 0, "name": "fast laps", "password": "", "max_players": 6, "item_kind": 0,
                              "game_mode": 0, "team_mode": 0, "item_set": ITEMS, "map": 1})
        self.start_play({}, [JOIN_CHANNEL, create])
        self.wait_for_page(4)
        self.assertEqual(self.pages()[-2:], [3, 4])

    def test_join_room_then_chat_and_kick(self):
        steps = [JOIN_CHANNEL, dict(IN_LOBBY, act="JoinRoomRequest", fields={"channel": 0, "room": 2, "password": ""}),
                 chat("!chat all of us", after="RoomDetailsRequest"),
                 act("ChatRequest", kind=1, text="!enter guest"),
                 chat("!whisper quietly"),
                 chat("!kick")]
        self.start_play({}, steps)
        self.wait_for_page(4)
        self.assertEqual([(f["channel"], f["room"]) for f in self.fields_of("RoomDetailsRequest")], [(0, 2)])
        # The kick: back in the channel lobby with its lists asked again.
        self.wait_until(lambda: self.pages().count(3) == 2, "back in the lobby")
        self.wait_until(lambda: [self.text("PANEL_BAN_USER")] in [b[2:] for b in self.boxes()], "the kick box")
        # The room's chat pane writes each line it shows.
        lines = [e[1] for e in self.events() if e and e[0] == "line"]
        self.assertIn("host3 : all of us", lines)
        self.assertIn("[From  host3] : quietly", lines)
        self.wait_until(lambda: len(self.fields_of("RoomListRequest")) == 4, "the room list again")

    def test_server_notices_of_each_kind(self):
        steps = [{"after": "ChannelListRequest", "delay_ms": 150, "send": "ServerNotice",
                  "fields": {"kind": 1, "text": "on the channel list"}},
                 dict(JOIN_CHANNEL, after=None, delay_ms=300),
                 dict(IN_LOBBY, act="ChatRequest", fields={"kind": 0, "text": "!notice 0 maintenance at noon"}),
                 chat("!notice 1 chat notice one"),
                 chat("!notice 2 a notice longer than thirty-two bytes is cut")]
        self.start_play({}, steps)
        self.wait_until(lambda: len(self.lines()) == 2, "two chat notices")
        boxes = [b for b in self.boxes() if b[0] == "cmb2"]
        # Kind 1 on the channel list and kind 0 anywhere: the panel notice,
        # which a page switch does not hide.
        panel, line = self.text("PD_PANEL_NOTICE"), self.text("PD_NORMAL_NOTICE")
        self.assertEqual([b[2] for b in boxes], [panel % "on the channel list", panel % "maintenance at noon"])
        self.assertEqual(self.lines(), [line % "chat notice one", line % "a notice longer than thirty-two "])

    def test_the_play_limit_asks_in_the_clients_own_box_and_closes(self):
        steps = [{"after": "ChannelListRequest", "delay_ms": 150, "send": "PlayLimitNotice", "fields": {"code": 16}}]
        self.start_play({}, steps)
        self.assertEqual(self.wait_exit(), 0)
        # One box, the skinned one of kind 0 (answered OK headless), no system box.
        self.assertEqual(self.boxes(), [["cmb0", "", self.text("PANEL_EVENT_LIMIT_PLAYCOUNT")]])


if __name__ == "__main__":
    unittest.main()
