"""A burst of chat: the scripted lobby sends 5,000 lines of 64 characters
from another player as fast as the client reads them, then ends its
sending. In the channel lobby and in a room, every line is posted in its
chat pane, in order, within the time 5,000 lines take at the rate of the
first ones (a pane whose lines cost more as it fills falls ever further
behind), and then the client sees the lobby close."""
import time
import unittest

import lobbytest
from lobby_server import Lobby

LINES = 5000
WIDTH = 64
# The lines whose rate sets the pace for the rest.
FIRST = 250

JOIN_CHANNEL = {"after": "ChannelListRequest", "delay_ms": 100, "act": "JoinChannelRequest",
                "fields": {"channel": 0, "car": 1}}
IN_LOBBY = {"after": "UserListRequest", "count": 2, "delay_ms": 100}
BURST = {"act": "ChatRequest", "fields": {"kind": 0, "text": "!burst %d %d" % (LINES, WIDTH)}}


class ChatBurst(lobbytest.LobbyCase):
    def test_in_the_channel_lobby(self):
        self.burst([JOIN_CHANNEL, dict(IN_LOBBY, **BURST)], "user1 : ")

    def test_in_a_room(self):
        join = dict(IN_LOBBY, act="JoinRoomRequest", fields={"channel": 0, "room": 0, "password": ""})
        self.burst([JOIN_CHANNEL, join, dict(BURST, after="RoomDetailsRequest", delay_ms=100)], "host1 : ")

    def burst(self, steps, prefix):
        self.start_play({}, steps)

        def posted():
            return [line for line in self.lines() if line.startswith(prefix)]

        self.wait_until(lambda: posted(), "the burst's first line")
        start = time.monotonic()
        self.wait_until(lambda: len(posted()) >= FIRST, "the burst's first %d lines" % FIRST)
        pace = (time.monotonic() - start) / (len(posted()) - 1)
        self.wait_until(lambda: len(posted()) >= LINES, "%d lines at the first lines' rate" % LINES,
                        seconds=max(1.0, pace * LINES))
        self.assertEqual(posted(), [prefix + Lobby.burst_text(i, WIDTH) for i in range(LINES)])
        self.wait_until(lambda: [self.text("PANEL_DISCONNECT_LOBBY_SERVER")] in [b[2:] for b in self.boxes()],
                        "the lobby's close")
        self.assertEqual(self.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
