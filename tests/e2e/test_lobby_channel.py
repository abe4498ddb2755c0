"""Joining a channel against the scripted lobby: the room and user lists
that follow, page by page, and the lobby page; a chat line and a whisper of
another user shown in the lobby's chat; the refusals of whispers."""
import unittest

import lobbytest

JOIN = [{"after": "ChannelListRequest", "delay_ms": 100, "act": "JoinChannelRequest",
         "fields": {"channel": 1, "car": 1}}]


class JoinChannel(lobbytest.LobbyCase):
    def test_room_and_user_pages_then_the_lobby(self):
        self.start_play({"rooms": "25", "users": "75"}, JOIN)
        self.wait_for_page(3)
        self.wait_until(lambda: len(self.fields_of("UserListRequest")) == 3, "three user pages")
        rooms = [(f["channel"], f["first"], f["count"]) for f in self.fields_of("RoomListRequest")]
        # Each page asks from the number after the last one received; the
        # empty page ends the paging.
        self.assertEqual(rooms, [(1, 0, 21), (1, 21, 21), (1, 25, 21)])
        users = [(f["channel"], f["room"], f["first"], f["count"]) for f in self.fields_of("UserListRequest")]
        self.assertEqual(users, [(1, 65534, 0, 70), (1, 65534, 70, 70), (1, 65534, 75, 70)])
        self.assertEqual(self.pages()[-1], 3)

    def test_chat_and_whisper_of_others_in_the_lobby(self):
        steps = JOIN + [
            {"after": "UserListRequest", "count": 2, "delay_ms": 100, "act": "ChatRequest",
             "fields": {"kind": 0, "text": "!chat good evening"}},
            {"delay_ms": 100, "act": "ChatRequest", "fields": {"kind": 0, "text": "!whisper psst"}},
            {"delay_ms": 100, "act": "WhisperRequest", "fields": {"target": "refuser", "text": "hi"}},
            {"delay_ms": 100, "act": "WhisperRequest", "fields": {"target": "nobody", "text": "hi"}},
        ]
        self.start_play({}, steps)
        self.wait_until(lambda: len(self.lines()) >= 4, "the two whisper refusals")
        self.assertEqual(self.lines(), ["user1 : good evening", "[From  user1] : psst",
                                        self.text("SYSTEM_OTHER_USER_WHISPER_REFUSE") % "refuser",
                                        self.text("PANEL_FOUND_NOT_ID")])


if __name__ == "__main__":
    unittest.main()
