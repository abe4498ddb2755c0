"""A room whose seven other members wear seventy emoticons the data tree has
no picture of: entering it asks one box (the first missing picture's), the
others are left out silently, and the room is then in use (its chat comes)."""
import unittest

import lobbytest

FIRST_ID = 100  # the data tree's pictures end far below

JOIN_CHANNEL = {"after": "ChannelListRequest", "delay_ms": 100, "act": "JoinChannelRequest",
                "fields": {"channel": 0, "car": 1}}
JOIN_ROOM = {"after": "UserListRequest", "count": 2, "delay_ms": 100, "act": "JoinRoomRequest",
             "fields": {"channel": 0, "room": 0, "password": ""}}


def chat(text):
    return {"delay_ms": 100, "act": "ChatRequest", "fields": {"kind": 0, "text": text}}


class MissingEmoticons(lobbytest.LobbyCase):
    def test_one_box_for_the_room_entry(self):
        steps = [JOIN_CHANNEL, JOIN_ROOM, dict(chat("!chat the room is ours"), after="RoomDetailsRequest")]
        self.start_play({"bots": "6", "member_emoticons": str(FIRST_ID)}, steps)
        self.wait_for_page(4)
        self.wait_until(lambda: "host1 : the room is ours" in self.lines(), "the room's chat")
        worn = {e for r in self.server_sent("RoomDetails") for m in r["players"] for e in m["emoticons"]
                if e != 0xFFFF}
        self.assertEqual(len(worn), 70)
        self.assertEqual([b[0] for b in self.boxes()], ["ok"])
        self.assertIn("emot%04d.nri" % FIRST_ID, self.boxes()[0][2])
        self.assertIsNone(self.proc.poll())

    def server_sent(self, name):
        import scripted
        return [r["fields"] for r in scripted.read_log(self.log) if r.get("dir") == "out" and r.get("name") == name]


if __name__ == "__main__":
    unittest.main()
