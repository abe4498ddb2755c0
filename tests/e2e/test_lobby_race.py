"""The race road against the scripted servers: RaceStart connects the
scripted game server (the time probe, then GameJoinRequest with where the
player sits) and shows the race page; RaceEnded brings the player back to
the room (its details asked again), and a later one back to the lobby."""
import os
import unittest

import lobbytest


def steps(joined):
    """The player's way; each race end once the client has joined that race
    on the game server (the test makes the files)."""
    return [
        {"after": "ChannelListRequest", "delay_ms": 100, "act": "JoinChannelRequest", "fields": {"channel": 0, "car": 1}},
        {"after": "UserListRequest", "count": 2, "delay_ms": 100, "act": "JoinRoomRequest",
         "fields": {"channel": 0, "room": 1, "password": "1234"}},
        {"after": "RoomDetailsRequest", "delay_ms": 200, "act": "StartGameRequest", "fields": {}},
        {"after_file": joined[0], "act": "ChatRequest", "fields": {"kind": 0, "text": "!raceend"}},
        {"after": "RoomDetailsRequest", "count": 2, "delay_ms": 300, "act": "StartGameRequest", "fields": {}},
        {"after_file": joined[1], "send": "RaceEnded",
         "fields": {"result": 11, "room": 65534, "experience": 120, "money": 10200, "channel": 0, "number": 3}},
    ]


class RaceRoad(lobbytest.LobbyCase):
    def test_race_start_connects_the_game_server_and_the_ends_come_back(self):
        joined = [os.path.join(self.tmp, "joined-%d" % n) for n in (1, 2)]
        self.start_play({"seed": "9"}, steps(joined), game="race")
        for n, path in enumerate(joined, 1):
            self.wait_until(lambda: [r["name"] for r in self.game_requests()].count("GameJoinRequest") >= n,
                            "join %d" % n, 60)
            open(path, "w").close()
        self.wait_until(lambda: self.pages().count(3) == 2, "back in the lobby")
        # The room details after the race end show the room page once more.
        self.assertEqual(self.pages()[-6:], [4, 8, 4, 4, 8, 3])
        game = self.game_requests()
        names = [r["name"] for r in game]
        # Each start: the time probe first, then the join of the own seat
        # (channel 0, room 1, slot 1 behind the host).
        self.assertEqual(names[:2], ["TimeRequest", "GameJoinRequest"])
        self.assertEqual(names.count("GameJoinRequest"), 2)
        join = [r["fields"] for r in game if r["name"] == "GameJoinRequest"][0]
        self.assertEqual((join["channel"], join["room"], join["slot"]), (0, 1, 1))
        # Back in the room: its details again; back in the lobby: its lists.
        self.assertEqual([(f["channel"], f["room"]) for f in self.fields_of("RoomDetailsRequest")], [(0, 1), (0, 1)])
        self.wait_until(lambda: [f["first"] for f in self.fields_of("RoomListRequest")].count(0) == 2 and
                        [f["first"] for f in self.fields_of("UserListRequest")].count(0) == 2, "the lobby's lists again")
        # Result 11 with no game-link loss: the game server was lost; the box
        # a page switch does not hide.
        self.assertIn(["cmb2", "", self.text("PANEL_DISCONNECT_GAME_SERVER")],
                      [b for b in self.boxes() if b[0] == "cmb2"])


if __name__ == "__main__":
    unittest.main()
