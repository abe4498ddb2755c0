"""The scripted lobby and game servers against a client built on pdframe:
frames and answers are checked byte for byte against layouts written out by
hand, and the log against what was sent."""
import json
import os
import shutil
import sys
import tempfile
import time
import unittest

SOURCE_DIR = os.environ.get("PD_SOURCE_DIR",
                            os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "servers"))

import game_server as gs  # noqa: E402
import pdtest  # noqa: E402
import lobby_messages as lm  # noqa: E402
import pdframe  # noqa: E402
import scripted  # noqa: E402
from testclient import FrameClient, ServerProcess  # noqa: E402

# A key table of the test's own: entry i has the low byte (7 * i) & 0xFF and
# high bits that the scrambling must ignore.
KEYS = [0x11223300 | ((7 * i) & 0xFF) for i in range(100)]
INI = ("# test keys\nPACKET_KEYS = %s\nINVITATION_PASS = 5A3C9E17\nPATCH_HOST = 127.0.0.1\n"
       % " ".join("%08X" % k for k in KEYS))

# The staged game's data tree, whose prices the lobby's shops charge.
TREE = os.path.join(pdtest.GAME_DIR, "data", "local", "austr")

SERVER_KEY = 4    # low byte 0x1C
CLIENT_KEY = 9    # low byte 0x3F


def h(text):
    """Bytes from hex written with blanks for reading."""
    return bytes.fromhex(text.replace(" ", ""))


def s8(text):
    data = text.encode("ascii")
    return bytes([len(data)]) + data


class Fixture(unittest.TestCase):
    program = "lobby_server.py"
    requests = lm.REQUEST_TABLE
    messages = lm.MESSAGE_TABLE

    @classmethod
    def setUpClass(cls):
        cls.dir = pdtest.temp_dir("pdservers.")
        cls.ini = os.path.join(cls.dir, "server.ini")
        with open(cls.ini, "w") as f:
            f.write(INI)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def start(self, scenario, *extra):
        self.log_path = os.path.join(self.dir, "%s.%d.log" % (self.id().rsplit(".", 1)[-1], time.monotonic_ns()))
        server = ServerProcess(self.program, ["--ini", self.ini, "--key-index", str(SERVER_KEY),
                                              "--scenario", scenario] + list(extra), log=self.log_path)
        self.addCleanup(server.stop)
        client = FrameClient(server.port, KEYS, self.requests, self.messages, key_index=CLIENT_KEY)
        self.addCleanup(client.close)
        return server, client

    def answer(self, client, type_, payload):
        """The next frame must be exactly this message under the server's key."""
        got = client.receive_frame()
        self.assertIsNotNone(got, "no answer of type %d" % type_)
        key, got_type, got_payload = got
        self.assertEqual((key, got_type), (SERVER_KEY, type_))
        self.assertEqual(got_payload.hex(" "), payload.hex(" "))

    def log(self, until=None):
        """The server's log; with until, once until(records) holds. The
        server writes its line before it answers, so what was answered is
        there at once."""
        if until:
            self.assertTrue(pdtest.wait_for(lambda: until(scripted.read_log(self.log_path)), 30))
        return scripted.read_log(self.log_path)

    def requests_logged(self):
        return [r for r in self.log() if r.get("dir") == "in"]


class FrameTest(unittest.TestCase):
    def test_scrambling_golden(self):
        # ChatRequest(kind 0, "hi") under key 5, low byte 0x23: length 8,
        # index 5, then 1B 00 02 68 69 each xor 0x23.
        frame = pdframe.encode_frame(27, h("00 02 68 69"), KEYS, 5)
        self.assertEqual(frame, h("08 00 05 38 23 21 4b 4a"))
        self.assertEqual(pdframe.decode_frame(frame, KEYS), (5, 27, h("00 02 68 69")))
        self.assertEqual(pdframe.encode_frame(27, h("00 02 68 69"), KEYS, 0), h("08 00 00 1b 00 02 68 69"))
        body = bytes(range(200))
        self.assertEqual(pdframe.scramble(pdframe.scramble(body, 77, KEYS), 77, KEYS), body)

    def test_client_key_choice(self):
        self.assertEqual(pdframe.new_key_index(0), 1)
        self.assertEqual(pdframe.new_key_index(98), 99)
        self.assertEqual(pdframe.new_key_index(99), 1)

    def test_assembler(self):
        a = pdframe.FrameAssembler(KEYS)
        f1 = pdframe.encode_frame(1, b"", KEYS, 3)
        f2 = pdframe.encode_frame(2, b"abc", KEYS, 0)
        f3 = pdframe.encode_frame(3, b"xyz", KEYS, 99)
        self.assertEqual(a.feed(f1 + f2 + f3[:2]), [(3, 1, b""), (0, 2, b"abc")])
        self.assertEqual(a.held, 2)
        self.assertEqual(a.feed(f3[2:5]), [])
        self.assertEqual(a.feed(f3[5:]), [(99, 3, b"xyz")])
        for bad in (h("03 00 00 01"), h("05 00 64 01 00"), h("01 10 00 00")):
            with self.assertRaises(pdframe.FrameError):
                pdframe.FrameAssembler(KEYS).feed(bad)
        big = pdframe.encode_frame(5, bytes(4092), KEYS, 1)
        self.assertEqual(len(pdframe.FrameAssembler(KEYS).feed(big)), 1)
        with self.assertRaises(pdframe.FrameError):
            pdframe.encode_frame(5, bytes(4093), KEYS, 1)

    def test_ini(self):
        s = pdframe.parse_server_ini(INI)
        self.assertEqual(s.packet_keys, KEYS)
        self.assertEqual(s.invitation_pass, h("5a 3c 9e 17"))
        for bad in ("PACKET_KEYS = 1 2 3\n", "PACKET_KEYS = %s\n" % " ".join(["zz"] * 100), "nothing\n", ""):
            with self.assertRaises(ValueError) as e:
                pdframe.parse_server_ini(bad)
            self.assertNotIn("11223300", str(e.exception))
        # The repository's own file is what the servers read by default.
        self.assertEqual(len(pdframe.load_server_ini().packet_keys), 100)


class TableTest(unittest.TestCase):
    def test_request_sizes(self):
        # Sizes the client's senders produce, summed from the request layouts.
        cases = [("LoginRequest", {"ticket": "x"}, 2053), ("JoinRoomRequest", {}, 4),
                 ("CreateRoomRequest", {"name": "12345678"}, 34), ("UserListRequest", {}, 7),
                 ("ReportUserRequest", {"first": "a", "second": "b", "text": "xyz"}, 2 + 2 + 2 + 3 + 1)]
        for name, fields, size in cases:
            self.assertEqual(len(lm.encode_request(name, fields)[1]), size, name)

    def test_record_layouts(self):
        room = lm.encode(lm.MESSAGE_TABLE["RoomList"], {"rooms": [{}]})
        self.assertEqual(len(room), 3 + 63)
        users = lm.encode(lm.MESSAGE_TABLE["UserList"], {"users": [{}]})
        self.assertEqual(len(users), 5 + 28)
        best = lm.encode(lm.MESSAGE_TABLE["BestTimeNotice"], {"records": [{}]})
        self.assertEqual(len(best), 1 + 61)
        details = lm.encode(lm.MESSAGE_TABLE["RoomDetails"], {"players": [{"nickname": "n"}]})
        self.assertEqual(len(details), 27 + (2 + 1 + 1 + 2 + 4 + 23 + 20))

    def test_conditional_fields(self):
        cases = [("LoginResult", {"result": 13, "key": "K"}, h("0d 01 4b")),
                 ("LoginResult", {"result": 5}, h("05")),
                 ("FindUserResult", {"result": 0, "channel": 255}, h("00 ff")),
                 ("FindUserResult", {"result": 0, "channel": 2, "channel_name": "c", "room": 4}, h("00 02 01 63 04 00")),
                 ("RaceEnded", {"room": 0xFFFE, "channel": 1, "number": 9},
                  h("00 fe ff 00 00 00 00 00 00 00 00 01 09")),
                 ("RoomPlayerLeft", {"slot": 2}, h("02 00")),
                 ("RoomPlayerLeft", {"slot": 2, "new_master": 3}, h("02 00 03 00"))]
        for name, fields, payload in cases:
            self.assertEqual(lm.encode_message(name, fields)[1], payload, name)
            got, extra = lm.decode(lm.MESSAGE_TABLE[name], payload)
            self.assertEqual(extra, b"")
            for k, v in fields.items():
                self.assertEqual(got[k], v, name + "." + k)

    def test_refuses_what_does_not_fit(self):
        for name, fields in [("ChatMessage", {"txt": "x"}), ("ChatMessage", {"text": "x" * 256}),
                             ("RoomList", {"rooms": [{"name": "x" * 41}]})]:
            with self.assertRaises(ValueError):
                lm.encode_message(name, fields)
        with self.assertRaises(ValueError):
            lm.decode(lm.REQUEST_TABLE["JoinRoomRequest"], h("00 01 00 05 61"))


class LoginRoadTest(Fixture):
    def test_login_road_golden(self):
        _, c = self.start("login:nick=ab,id=id1,money=1000,exp=5,cars=7+9,car=7,colour=2,parts=2,part_types=4,"
                          "emoticons=1,emoticon_base=300,channels=1,value=6")
        # LoginRequest exactly as the client lays it out: u16 version 12, the
        # ticket in 2048 bytes with zeros behind, whisper, invite, force.
        ticket = b"TICKET-1"
        payload = h("0c 00") + ticket + bytes(2048 - len(ticket)) + h("01 00 00")
        frame = bytes([0x09, 0x08, CLIENT_KEY]) + pdframe.scramble(bytes([2]) + payload, CLIENT_KEY, KEYS)
        self.assertEqual(len(frame), 2057)
        c.send_raw(frame)
        self.answer(c, 2, h("00") + s8("id1") + s8("ab") + h("4d 05 00 00 00 ff ff ff ff e8 03 00 00 07 00"))
        c.send("CarListRequest")
        self.answer(c, 52, h("02 00 07 00 02 00 09 00 02 00"))
        c.send("PartsListRequest", first=0)
        self.answer(c, 53, h("00 00 02 00 07 00 04 00 00 09 00 04 00 00"))
        c.send("EmoticonListRequest", first=0)
        self.answer(c, 65, h("00 00 01 00 2c 01 ff 00"))
        c.send("EnterChannelListRequest")
        self.answer(c, 21, h("06"))
        c.send("ChannelListRequest", value=6)
        # "자유 채널 1" in CP949.
        self.answer(c, 10, h("01 00 0b c0 da c0 af 20 c3 a4 b3 ce 20 31") + h("03 00 2c 01 00 15"))

        login = self.requests_logged()[0]
        self.assertEqual((login["type"], login["name"], login["key"]), (2, "LoginRequest", CLIENT_KEY))
        self.assertEqual(login["fields"], {"version": 12, "ticket": "TICKET-1", "whisper_refusal": 1,
                                           "invite_refusal": 0, "force": 0})
        self.assertEqual(login["payload"], payload.hex())
        names = [r["name"] for r in self.requests_logged()]
        self.assertEqual(names, ["LoginRequest", "CarListRequest", "PartsListRequest", "EmoticonListRequest",
                                 "EnterChannelListRequest", "ChannelListRequest"])
        out = [r for r in self.log() if r.get("dir") == "out"]
        self.assertEqual(out[0]["fields"]["nickname"], "ab")
        self.assertEqual(out[0]["payload"][:2], "00")

    def test_paging_counts(self):
        for parts, emoticons, pages in [(149, 200, [149]), (150, 199, [150, 0]), (300, 201, [150, 150, 0])]:
            _, c = self.start("login:parts=%d,emoticons=%d" % (parts, emoticons))
            got = []
            first = 0
            for _ in pages:
                c.send("PartsListRequest", first=first)
                n = len(c.expect("PartsList")["parts"])
                got.append(n)
                first += n
            self.assertEqual(got, pages)
            c.send("EmoticonListRequest", first=0)
            self.assertEqual(len(c.expect("EmoticonList")["emoticons"]), min(emoticons, 200))
            c.send("EmoticonListRequest", first=200)
            self.assertEqual(len(c.expect("EmoticonList")["emoticons"]), max(0, emoticons - 200))

    def test_refusals(self):
        for scenario, payload in [("login-refused:5", h("05")), ("login-refused:13,key=PANEL_X", h("0d 07") + b"PANEL_X")]:
            _, c = self.start(scenario)
            c.send("LoginRequest", ticket="t")
            self.answer(c, 2, payload)

    def test_repeated_login(self):
        _, c = self.start("login-repeated")
        c.send("LoginRequest", ticket="t")
        self.answer(c, 2, h("02"))
        c.send("LoginRequest", ticket="t", force=1)
        self.assertEqual(c.expect("LoginResult")["result"], 0)
        self.assertEqual([r["fields"]["force"] for r in self.requests_logged()], [0, 1])

    def test_first_car(self):
        _, c = self.start("first-car")
        c.send("LoginRequest", ticket="t")
        c.expect("LoginResult")
        c.send("CarListRequest")
        self.answer(c, 52, h("00 00"))
        c.send("ChooseFirstCarRequest", car=3, colour=1)
        self.answer(c, 50, h("00"))
        c.send("CarListRequest")
        self.answer(c, 52, h("01 00 03 00 01 00"))


class LobbyTest(Fixture):
    def enter_lobby(self, scenario="lobby", *extra):
        server, c = self.start(scenario, *extra)
        c.send("JoinChannelRequest", channel=0, car=1)
        self.answer(c, 5, h("00 00 00 00 10 27 00 00"))
        return server, c

    def test_lists_and_paging(self):
        _, c = self.enter_lobby("lobby:rooms=25,users=71")
        c.send("RoomListRequest", channel=0, first=0, count=21)
        rooms = c.expect("RoomList")["rooms"]
        self.assertEqual(len(rooms), 21)
        c.send("RoomListRequest", channel=0, first=rooms[-1]["number"] + 1, count=21)
        self.assertEqual(len(c.expect("RoomList")["rooms"]), 4)
        c.send("RoomListRequest", channel=0, first=25, count=21)
        self.answer(c, 11, h("00 00 00"))
        c.send("RoomListRequest", channel=0, first=1, count=1)
        # Room 2, "비밀 연습방" in CP949 in its 40 bytes.
        record = (h("01 00 ba f1 b9 d0 20 bf ac bd c0 b9 e6") + bytes(29)
                  + h("81 05 00 01 01 01 02 01 05 01 80 01 83 01 84 00 00") + h("02 00 00 00"))
        self.answer(c, 11, h("00 01 00") + record)
        c.send("UserListRequest", channel=0, first=0, count=70)
        users = c.expect("UserList")["users"]
        self.assertEqual((len(users), users[0]["name"], users[0]["flags"]), (70, "tester", 0x11))
        c.send("UserListRequest", channel=0, first=users[-1]["number"] + 1, count=70)
        self.assertEqual(len(c.expect("UserList")["users"]), 1)

    def test_rooms_chat_race_and_kick(self):
        _, c = self.enter_lobby("lobby:race_end_ms=100", "--game-port", "4567")
        c.send("ChatRequest", kind=0, text="hello")
        self.answer(c, 27, h("00 00 00 00 00") + s8("hello"))
        c.send("JoinRoomRequest", channel=0, room=1, password="bad")
        self.answer(c, 6, h("05"))
        c.send("JoinRoomRequest", channel=0, room=1, password=bytes.fromhex("5a3c9e17"))
        self.answer(c, 6, h("00 00 01 00 01 00 00"))
        c.send("RoomDetailsRequest", channel=0, room=1)
        details = c.expect("RoomDetails")
        self.assertEqual([p["nickname"] for p in details["players"]], ["host2", "tester"])
        c.send("WhisperRequest", target="host2", text="yo")
        self.answer(c, 19, h("00") + s8("host2"))
        self.answer(c, 20, s8("host2") + s8("yo"))
        c.send("WhisperRequest", target="nobody", text="yo")
        self.answer(c, 19, h("03") + s8("nobody"))
        c.send("StartGameRequest")
        self.answer(c, 45, s8("127.0.0.1") + h("d7 11 07 02 00 00 ff ff ff ff 01 00 ff ff ff ff"))
        # The time-out's race end: no standings came, so nothing was won.
        self.answer(c, 9, h("00 01 00 00 00 00 00 10 27 00 00"))
        c.send("ChatRequest", kind=0, text="!notice 2 up")
        self.answer(c, 26, h("02") + s8("up"))
        c.send("ChatRequest", kind=0, text="!kick")
        self.answer(c, 42, h("00 00 00 10 27 00 00"))
        c.send("CreateRoomRequest", channel=0, name="12345678", max_players=4)
        self.answer(c, 13, h("00 00 03 00"))
        create = self.requests_logged()[-1]
        self.assertEqual(create["name"], "CreateRoomRequest")
        self.assertEqual(len(bytes.fromhex(create["payload"])), 34)
        self.assertEqual((create["fields"]["name"], create["fields"]["max_players"], create["fields"]["padding"]),
                         ("12345678", 4, "000000"))

    def test_the_car_shop_and_the_garage_charge_the_data_trees_prices(self):
        # The staged tree: car 3 costs 4000 PD and car 12 20000, a colour
        # change 1000, car 1's light (part 3) 200; car 1 has no part 9.
        _, c = self.start("lobby", "--data", TREE)
        c.send("LoginRequest", ticket="t")
        self.assertEqual(c.expect("LoginResult")["money"], 10000)
        c.send("BuyCarRequest", car=3, colour=1)
        self.answer(c, 51, h("00 70 17 00 00 03 00 01"))
        c.send("BuyCarRequest", car=3, colour=1)  # owned
        self.answer(c, 51, h("02"))
        c.send("BuyCarRequest", car=12, colour=0)  # 20000 of 6000
        self.answer(c, 51, h("06"))
        c.send("BuyCarRequest", car=99, colour=0)  # no such car
        self.answer(c, 51, h("03"))
        c.send("ChangeColorRequest", car=1, colour=3)
        self.answer(c, 55, h("00 88 13 00 00 01 00 03"))
        c.send("BuyPartRequest", car=1, part=3)
        bought = c.expect("BuyPartResult")
        self.assertEqual((bought["result"], bought["money"], bought["part"]["car"], bought["part"]["part"]),
                         (0, 4800, 1, 3))
        c.send("BuyPartRequest", car=1, part=9)  # not in the car's parts file
        self.answer(c, 60, h("03"))

    def test_shops_and_report(self):
        # 300 PD; one item slot free; emoticons 1 and 2, 1 worn on key 0.
        _, c = self.start("lobby:money=300,own_items=1+2+3,emoticons=2,worn=1", "--data", TREE)
        c.send("LoginRequest", ticket="t")
        self.assertEqual(c.expect("LoginResult")["items"], [1, 2, 3, 255])
        c.send("BuyItemRequest", item=4)  # 300 PD
        self.answer(c, 47, h("00 00 00 00 00 03 04"))
        c.send("BuyItemRequest", item=1)
        self.answer(c, 47, h("07"))
        c.send("SellItemRequest", slot=3)  # half of 300 back
        self.answer(c, 48, h("00 96 00 00 00 03"))
        c.send("SellItemRequest", slot=3)
        self.answer(c, 48, h("03"))
        c.send("BuyEmoticonRequest", emoticon=3)  # 200 PD of 150
        self.answer(c, 63, h("06"))
        c.send("BuyEmoticonRequest", emoticon=2)
        self.answer(c, 63, h("02"))
        c.send("BuyEmoticonRequest", emoticon=1)
        self.answer(c, 63, h("02"))
        c.send("BuyEmoticonRequest", emoticon=9999)
        self.answer(c, 63, h("03"))
        c.send("AttachEmoticonRequest", slot=0, emoticon=2)  # key 0 is taken
        self.answer(c, 66, h("03"))
        c.send("AttachEmoticonRequest", slot=4, emoticon=2)
        self.answer(c, 66, h("00 04 02 00"))
        c.send("DetachEmoticonRequest", slot=0)
        self.answer(c, 67, h("00 00 01 00"))
        c.send("DetachEmoticonRequest", slot=0)
        self.answer(c, 67, h("03"))
        c.send("EmoticonListRequest", first=0)
        self.assertEqual(c.expect("EmoticonList")["emoticons"],
                         [{"emoticon": 1, "slot": 255, "unused": 0}, {"emoticon": 2, "slot": 4, "unused": 0}])
        c.send("ReportUserRequest", first="abuser", second="flooding", text="abuser : spam", kind=1)
        self.answer(c, 43, h("00") + s8("tester") + s8("abuser"))

    def test_profiles_answer_for_the_player_asked(self):
        _, c = self.enter_lobby()
        # In the lobby the key is the user's number; in a room the member's slot.
        c.send("ProfileRequest", channel=0, room=lm.IN_LOBBY, user=2)
        self.assertEqual(c.expect("ProfileResult")["nickname"], "user2")
        c.send("ProfileRequest", channel=0, room=lm.IN_LOBBY, user=40)
        self.assertEqual(c.expect("ProfileResult"), {"result": 3})
        c.send("JoinRoomRequest", channel=0, room=0, password="")
        c.expect("JoinRoomResult")
        c.send("ChatRequest", kind=0, text="!enter guest")
        c.expect("RoomPlayerEntered")
        for slot, name, level in ((0, "host1", 4), (2, "guest", 4)):  # 500: level 4 of the client's table
            c.send("ProfileRequest", channel=0, room=0, user=slot)
            got = c.expect("ProfileResult")
            self.assertEqual((got["nickname"], got["experience"], got["level"]), (name, 500, level))
        c.send("ProfileRequest", channel=0, room=0, user=6)
        self.assertEqual(c.expect("ProfileResult"), {"result": 3})

    def test_the_players_records_carry_the_car_entered_with_its_colour_and_fitted_parts(self):
        # Cars 1 and 2; car 2 painted colour 3 and given the spoiler (part 1),
        # fitted. The channel is entered with car 2, the current car from then
        # on, though the login named car 1 and no join of a room names one.
        _, c = self.start("lobby", "--data", TREE)
        c.send("ChangeColorRequest", car=2, colour=3)
        self.assertEqual(c.expect("ChangeColorResult")["result"], 0)
        c.send("BuyPartRequest", car=2, part=1)
        self.assertEqual(c.expect("BuyPartResult")["result"], 0)
        c.send("EquipPartsRequest", car=2, part=1, types=[])
        self.assertEqual(c.expect("EquipPartsResult")["result"], 0)
        c.send("JoinChannelRequest", channel=0, car=2)
        c.expect("JoinChannelResult")
        loadout = h("02 00 03 01") + bytes([255] * 19)
        own = {"car": 2, "colour": 3, "parts": [1] + [255] * 19}
        c.send("ProfileRequest", channel=0, room=lm.IN_LOBBY, user=0)
        self.assertEqual(c.expect("ProfileResult")["car"], own)
        c.send("JoinRoomRequest", channel=0, room=0, password="")
        c.expect("JoinRoomResult")
        c.send("RoomDetailsRequest", channel=0, room=0)
        got = c.receive()
        self.assertEqual(got[0], "RoomDetails")
        members = {p["nickname"]: p for p in got[1]["players"]}
        self.assertEqual(members["tester"]["car"], own)
        self.assertIn(s8("tester") + h("00 00 00 00") + loadout, got[4])
        self.assertEqual(members["host1"]["car"]["car"], 1)
        # The car arrows' choice: the car with the colour and parts the server
        # knows of it, whatever colour the request names.
        c.send("SelectCarRequest", car=1, colour=4)
        self.answer(c, 56, h("01 00 01 00 00") + bytes([255] * 20))
        c.send("RoomDetailsRequest", channel=0, room=0)
        members = {p["nickname"]: p for p in c.expect("RoomDetails")["players"]}
        self.assertEqual(members["tester"]["car"], {"car": 1, "colour": 0, "parts": [255] * 20})
        # A car the player does not own changes nothing.
        c.send("JoinChannelRequest", channel=0, car=9)
        c.expect("JoinChannelResult")
        c.send("ProfileRequest", channel=0, room=lm.IN_LOBBY, user=0)
        self.assertEqual(c.expect("ProfileResult")["car"]["car"], 1)

    def test_guests_come_ready_into_a_room_the_player_makes(self):
        game = ServerProcess("game_server.py", ["--ini", self.ini, "--scenario", "silent"])
        self.addCleanup(game.stop)
        _, c = self.enter_lobby("lobby:guests=2", "--game-port", str(game.port))
        c.send("CreateRoomRequest", channel=0, name="r", max_players=8)
        self.answer(c, 13, h("00 00 03 00"))
        for slot in (1, 2):
            entered = c.expect("RoomPlayerEntered")
            self.assertEqual((entered["slot"], entered["room"], entered["nickname"]), (slot, 3, "guest%d" % slot))
            self.assertEqual(entered["car"], {"car": 1, "colour": 1, "parts": [255] * 20})
            self.answer(c, 18, h("00 03 00") + bytes([slot, 0, 3]))
        c.send("RoomListRequest", channel=0, first=3, count=21)
        self.assertEqual(c.expect("RoomList")["rooms"][0]["counts"] & 15, 3)
        c.send("RoomDetailsRequest", channel=0, room=3)
        details = c.expect("RoomDetails")
        self.assertEqual([(p["number"], p["nickname"], p["state"]) for p in details["players"]],
                         [(0, "tester", 1), (1, "guest1", 3), (2, "guest2", 3)])
        # Every member ready: the race starts with the guests' slots.
        c.send("StartGameRequest")
        self.assertEqual([s["slot"] for s in c.expect("RaceStart")["slots"]], [0, 1, 2])
        # A room for one has no place for a guest; joining a room brings none.
        _, c = self.enter_lobby("lobby:guests=2")
        c.send("CreateRoomRequest", channel=0, name="r", max_players=1)
        c.expect("CreateRoomResult")
        c.send("JoinRoomRequest", channel=0, room=0, password="")
        self.assertEqual(c.expect("JoinRoomResult")["slot"], 1)
        c.send("KeepAlive")
        self.assertEqual(c.receive()[0], "KeepAliveReply")

    def test_the_invite_list_from_a_room_leaves_the_player_out(self):
        _, c = self.enter_lobby("lobby:users=3")
        lobby_users = ["tester", "user1", "user2"]
        c.send("UserListRequest", channel=0, first=0, count=70)
        self.assertEqual([u["name"] for u in c.expect("UserList")["users"]], lobby_users)
        for join in ({"name": "JoinRoomRequest", "room": 0}, {"name": "CreateRoomRequest"}):
            c.send(join["name"], channel=0, **{k: v for k, v in join.items() if k != "name"})
            c.receive()
            c.send("UserListRequest", channel=0, first=0, count=70)
            self.assertEqual([u["name"] for u in c.expect("UserList")["users"]], lobby_users[1:])
            c.send("JoinChannelRequest", channel=0, car=1)
            c.expect("JoinChannelResult")
            c.send("UserListRequest", channel=0, first=0, count=70)
            self.assertEqual([u["name"] for u in c.expect("UserList")["users"]], lobby_users)

    def test_the_race_ends_when_the_client_has_left_it(self):
        game = ServerProcess("game_server.py", ["--ini", self.ini, "--key-index", str(SERVER_KEY), "--scenario",
                                                "race:clock_ms=0,sync_ms=0,race_ms=300"])
        self.addCleanup(game.stop)
        _, c = self.enter_lobby("lobby", "--game-port", str(game.port))
        c.send("JoinRoomRequest", channel=0, room=0, password="")
        self.assertEqual(c.expect("JoinRoomResult")["slot"], 1)
        c.send("StartGameRequest")
        c.expect("RaceStart")
        g = FrameClient(game.port, KEYS, gs.REQUEST_TABLE, gs.MESSAGE_TABLE, key_index=CLIENT_KEY)
        self.addCleanup(g.close)
        g.send("GameJoinRequest", channel=0, room=0, slot=1)
        g.expect("GameJoinResult")
        g.send("GameReady")
        g.expect("RaceClockStart")
        g.send("CarFinished", frame=5, random=0)
        self.assertEqual(g.expect("RaceStandings")["entries"][0]["money"], 100)
        # The standings alone end nothing in the lobby: the client leaves first.
        self.assertIsNone(c.receive(timeout=1.0))
        g.send("LeaveRace")
        # With what the standings gave: experience 0 + 2, money 10000 + 100.
        self.answer(c, 9, h("00 00 00 02 00 00 00 74 27 00 00"))
        self.assertIsNone(c.receive(timeout=0.5))  # once

    def test_no_game_server_refuses_the_start(self):
        _, c = self.enter_lobby()
        c.send("CreateRoomRequest", channel=0, name="r")
        c.expect("CreateRoomResult")
        c.send("StartGameRequest")
        self.answer(c, 44, h("03"))


class ScriptTest(Fixture):
    def test_json_script(self):
        script = {
            "extends": "login",
            "vars": {"greeting": "hi there"},
            "rules": [
                {"on": "ChatRequest", "match": {"kind": 1}, "times": 1,
                 "reply": [{"send": "WhisperReceived", "fields": {"sender": "$nickname", "text": "$text"}}]},
                {"on": "ChatRequest", "match": {"kind": 1}, "action": "ignore"},
                {"on": "ChatRequest", "match": {"text": "bye"}, "action": "close"},
                {"on": "FindUserRequest", "reply": [{"raw_type": 14, "payload": "0302"},
                                                    {"send": "KeepAliveReply", "delay_ms": 30}]},
            ],
            "timers": [{"after_ms": 0, "reply": [{"send": "ServerNotice", "fields": {"kind": 1, "text": "$greeting"}}]}],
        }
        path = os.path.join(self.dir, "script.json")
        with open(path, "w") as f:
            json.dump(script, f)
        _, c = self.start(path)
        self.answer(c, 26, h("01") + s8("hi there"))
        c.send("LoginRequest", ticket="t")
        self.assertEqual(c.expect("LoginResult")["result"], 0)
        c.send("ChatRequest", kind=1, text="$x")
        self.answer(c, 20, s8("tester") + s8("$x"))
        c.send("ChatRequest", kind=1, text="again")
        c.send("FindUserRequest", name="z")
        self.answer(c, 14, h("03 02"))
        self.answer(c, 1, b"")
        c.send("ChatRequest", kind=0, text="bye")
        self.assertIsNone(c.receive_frame(2.0))
        events = [r.get("event") for r in self.log(lambda log: any(r.get("event") == "close" for r in log))
                  if "event" in r]
        self.assertEqual(events[0], "connect")
        self.assertIn("close", events)

    def test_python_module_script(self):
        path = os.path.join(self.dir, "script.py")
        with open(path, "w") as f:
            f.write("def scenario(registry):\n"
                    "    s = registry['lobby']({'nick': 'py', 'notices': '0+2'})\n"
                    "    s.handlers['FindUserRequest'] = lambda ctx, req: ctx.send('FindUserResult', result=3)\n"
                    "    return s\n")
        _, c = self.start(path)
        c.send("LoginRequest", ticket="t")
        self.assertEqual(c.expect("LoginResult")["nickname"], "py")
        c.send("FindUserRequest", name="z")
        self.answer(c, 14, h("03"))
        c.send("JoinChannelRequest", channel=1, car=1)
        self.assertEqual(c.expect("JoinChannelResult")["channel"], 1)
        self.assertEqual([c.expect("ServerNotice")["kind"] for _ in range(2)], [0, 2])

    def test_bad_input_is_logged(self):
        _, c = self.start("login")
        c.send_raw(pdframe.encode_frame(200, b"\x01", KEYS, 0))        # a type the table lacks
        c.send_raw(pdframe.encode_frame(6, b"\x00\x01", KEYS, 1))      # a JoinRoomRequest cut short
        c.send("FindUserRequest", name="x")                             # no handler in "login"
        c.send_raw(h("03 00 00"))                                       # a length below the header
        self.assertIsNone(c.receive_frame(2.0))
        log = self.log(lambda log: any(r.get("event") == "invalid_frame" for r in log))
        self.assertTrue(any(r.get("event") == "unknown_type" and r["type"] == 200 for r in log))
        self.assertTrue(any(r.get("name") == "JoinRoomRequest" and "error" in r for r in log))
        self.assertTrue(any(r.get("event") == "unanswered" and r["name"] == "FindUserRequest" for r in log))
        self.assertTrue(any(r.get("event") == "invalid_frame" for r in log))


class GameServerTest(Fixture):
    program = "game_server.py"
    requests = gs.REQUEST_TABLE
    messages = gs.MESSAGE_TABLE

    def test_join_and_short_race(self):
        server, c = self.start("race:clock_ms=20,sync_ms=0,bots=3,bot_scripts=3:5:1")
        c.send("TimeRequest", time=0x01020304)
        self.answer(c, 24, h("04 03 02 01"))
        c.send("GameJoinRequest", channel=2, room=5, slot=1)
        self.answer(c, 1, h("00"))
        c.send("GameReady")
        self.answer(c, 18, b"")
        # The bot's scripted input comes at its frame, unasked.
        self.answer(c, 19, h("03 05 00 00 00 01"))
        c.send("InputChange", frame=12, bits=3)
        self.answer(c, 19, h("01 0c 00 00 00 03"))
        state = dict(frame=7, time=9, car=1, x=1.5, z=-2.0, heading=0.0, vx=0.0, vz=0.0, flags=2)
        c.send("CarStateUpdate", **state)
        got = c.receive()
        self.assertEqual(got[:2], ("CarStateUpdate", state))
        self.assertEqual(got[4], h("07 00 00 00 09 00 00 00 01 00 00 c0 3f 00 00 00 c0") + bytes(12) + h("02"))
        c.send("ItemHitReport", car=1, item=12, box=121, frame=40)
        self.assertEqual(c.expect("ItemHitRelay"), {"car": 1, "item": 12, "granted": 1, "box": 121, "frame": 40})
        c.send("CarFinished", frame=900, random=2)
        self.answer(c, 22, h("02 01 64 00 84 03 00 00 00 02 03 00 00 00 00 00 00 00 00")
                    + h("00 02 64 00 01 0a 00"))
        logged = self.requests_logged()
        self.assertEqual([r["name"] for r in logged[:3]], ["TimeRequest", "GameJoinRequest", "GameReady"])
        self.assertEqual(logged[1]["fields"], {"channel": 2, "room": 5, "slot": 1})
        self.assertEqual(logged[1]["payload"], "02050001")

    def test_one_race_relays_to_every_client_and_delays_one(self):
        server, a = self.start("race:clock_ms=20,sync_ms=0,players=2,delay=2:10,inject=3:200:beef")
        b = FrameClient(server.port, KEYS, self.requests, self.messages, key_index=CLIENT_KEY)
        self.addCleanup(b.close)
        for c, slot in ((a, 1), (b, 2)):
            c.send("GameJoinRequest", channel=0, room=0, slot=slot)
            self.assertEqual(c.expect("GameJoinResult"), {"result": 0})
        a.send("GameReady")
        b.send("GameReady")
        for c in (a, b):
            self.answer(c, 18, b"")
            self.answer(c, 200, h("be ef"))  # injected at frame 3
        # The clock waited for every player: it started after the second GameReady.
        log = self.log()
        ready = [i for i, r in enumerate(log) if r.get("dir") == "in" and r.get("name") == "GameReady"]
        start = [i for i, r in enumerate(log) if r.get("dir") == "out" and r.get("name") == "RaceClockStart"]
        self.assertEqual(len(ready), 2)
        self.assertGreater(min(start), max(ready))
        started = time.monotonic()
        a.send("InputChange", frame=30, bits=1)
        self.answer(a, 19, h("01 1e 00 00 00 01"))
        self.answer(b, 19, h("01 1e 00 00 00 01"))
        self.assertGreaterEqual(time.monotonic() - started, 0.35)  # ten frames late for car 2

    def test_join_refused_and_arena_standings(self):
        _, c = self.start("join-refused:3")
        c.send("GameJoinRequest", channel=0, room=0, slot=0)
        self.answer(c, 1, h("03"))
        _, c = self.start("race:mode=1,clock_ms=0,sync_ms=0,race_ms=50")
        c.send("GameJoinRequest", channel=0, room=0, slot=0)
        c.expect("GameJoinResult")
        c.send("GameReady")
        self.answer(c, 18, b"")
        # Time ran out (end kind 1) at 0 : 0, a draw (winner 2), whose values
        # (shown to both teams) are a draw's: 1 and 50, not a win's.
        self.answer(c, 22, h("01 02 01 32 00 01 32 00 00 00"))

    def match(self, scenario):
        """Two clients of a match: slot 1 (team 1) and slot 2 (team 0)."""
        server, a = self.start(scenario)
        b = FrameClient(server.port, KEYS, self.requests, self.messages, key_index=CLIENT_KEY)
        self.addCleanup(b.close)
        for c, slot in ((a, 1), (b, 2)):
            c.send("GameJoinRequest", channel=0, room=0, slot=slot)
            self.assertEqual(c.expect("GameJoinResult"), {"result": 0})
            c.send("GameReady")
        for c in (a, b):
            self.answer(c, 18, b"")
        return a, b

    def test_a_goal_is_announced_once_and_the_conceding_team_kicks_off(self):
        a, b = self.match("race:mode=1,players=2,clock_ms=0,sync_ms=0,race_ms=1500,kick_off_ms=200")
        a.send("GoalReport", frame=300, side=1, car=1)
        b.send("GoalReport", frame=300, side=1, car=1)  # the same goal from the other client
        for c in (a, b):
            self.answer(c, 27, h("2c 01 00 00 01 01"))
        for c in (a, b):
            kick_off = c.expect("KickOff")
            self.assertEqual(kick_off["car"], 2)  # team 0's first car
        a.send("GoalReport", frame=kick_off["frame"] + 5, side=0, car=2)
        for c in (a, b):
            self.answer(c, 27, h("%02x %02x 00 00 00 02" % ((kick_off["frame"] + 5) & 0xFF, (kick_off["frame"] + 5) >> 8)))
            self.assertEqual(c.expect("KickOff")["car"], 1)
        # Time runs out at 1 : 1, a draw.
        for c in (a, b):
            self.answer(c, 22, h("01 02 01 32 00 01 32 00 01 01"))

    def test_a_battle_ends_a_second_after_a_team_is_out(self):
        a, b = self.match("race:mode=2,players=2,clock_ms=0,sync_ms=0,race_ms=60000")
        started = time.monotonic()
        for _ in range(3):
            a.send("BattleHitReport")
        b.send("BattleHitReport")
        # Team 1 (car 1) is out; team 0 keeps 2 of its energy and wins.
        for c in (a, b):
            self.answer(c, 22, h("00 00 02 64 00 01 0a 00 02 00"))
        self.assertGreaterEqual(time.monotonic() - started, 0.9)

    def test_the_standings_count_every_goal_the_server_announced(self):
        # The host's car 0 (team 0) is the server's: it scores at frame 20;
        # at frame 30 comes an injected goal notice of car 3 for team 1.
        a, b = self.match("race:mode=1,players=2,bots=0,clock_ms=0,sync_ms=0,race_ms=1500,kick_off_ms=200,"
                          "bot_goals=20:0:0,inject=30:27:1e0000000103")
        # An own goal: alice's car 1 (team 1) puts the ball into her own
        # goal, which credits team 0.
        a.send("GoalReport", frame=3, side=0, car=1)
        for c in (a, b):
            self.answer(c, 27, h("03 00 00 00 00 01"))
            self.assertEqual(c.expect("KickOff")["car"], 1)  # team 1's first car
        # The server's car scores as a client's report would have it.
        for c in (a, b):
            self.answer(c, 27, h("14 00 00 00 00 00"))
            self.assertEqual(c.expect("KickOff")["car"], 1)
        for c in (a, b):
            self.answer(c, 27, h("1e 00 00 00 01 03"))
        # Time runs out at 2 : 1: team 0 wins.
        for c in (a, b):
            self.answer(c, 22, h("01 00 02 64 00 01 0a 00 02 01"))

    def test_the_standings_count_every_battle_hit(self):
        # Car 0 (team 0) is the server's: at frame 4 a missile fills its
        # item 8 (an injected grant), which it fires at alice's car 1 at
        # frames 5 and 6.
        a, b = self.match("race:mode=2,players=2,bots=0,clock_ms=0,sync_ms=0,race_ms=1500,grant=2,"
                          "inject=4:29:0008020000000000,bot_items=5:8:14:255:0:-1500:0/6:8:19:1:0:1000:0")

        def relayed(state, item, target):
            for c in (a, b):
                got = c.expect("ItemEventRelay")
                self.assertEqual((got["state"], got["item"], got["target"]), (state, item, target))

        for c in (a, b):
            self.answer(c, 29, h("00 08 02 00 00 00 00 00"))
        relayed(14, 8, 255)
        relayed(19, 8, 1)
        a.send("BattleHitReport")  # alice's client took the hit on her car
        # Alice's missiles (items 12 and 13, from boxes): 12 hits the
        # server's car 0, one energy, once, as the hit uses the missile up;
        # 13 hits bob's car 2, which counts by his client's word alone; 14,
        # never filled, hits nothing.
        for item in (12, 13):
            a.send("ItemHitReport", car=1, item=item, box=121, frame=20)
            for c in (a, b):
                self.assertEqual(c.expect("ItemHitRelay")["granted"], 2)
        for state, item, target in ((14, 12, 255), (19, 12, 0), (19, 12, 0), (19, 13, 2), (19, 14, 0)):
            a.send("ItemEventReport", state=state, frame=30, item=item, target=target)
            relayed(state, item, target)
        b.send("BattleHitReport")
        # Time runs out at 4 : 2 (car 0 and car 2 lost one each, car 1 one).
        for c in (a, b):
            self.answer(c, 22, h("01 00 02 64 00 01 0a 00 04 02"))

    def test_time_sync(self):
        """A TimeSync answers a client's report, once sync_ms have passed
        since the clock start or the last one; none comes unasked."""
        _, c = self.start("race:clock_ms=0,sync_ms=200")
        c.send("GameJoinRequest", channel=0, room=0, slot=0)
        c.expect("GameJoinResult")
        c.send("GameReady")
        c.expect("RaceClockStart")
        self.assertIsNone(c.receive(timeout=0.5))
        state = dict(frame=1, time=2, car=0, x=0.0, z=0.0, heading=0.0, vx=0.0, vz=0.0, flags=0)
        syncs = []
        for _ in range(100):
            c.send("CarStateUpdate", **state)
            got = c.receive()
            self.assertIsNotNone(got, "no answer to a report")
            if got[0] == "TimeSync":
                syncs.append(got[1])
                got = c.receive()
            self.assertEqual(got and got[:2], ("CarStateUpdate", state))
            if len(syncs) == 2:
                break
            time.sleep(0.05)
        self.assertEqual(len(syncs), 2)
        self.assertGreaterEqual(syncs[0]["time"], 200)
        self.assertGreaterEqual(syncs[1]["time"], syncs[0]["time"] + 200)
        for sync in syncs:
            self.assertEqual(sync["frame"], sync["time"] // 40)
        self.assertIsNone(c.receive(timeout=0.5))



class DemoWorldTest(Fixture):
    """The demos' worlds (tests/servers/demo.py, what scripts/demo runs)
    agree with themselves in every room whose race a demo starts: the room
    the race demos play into and a room the player makes, in a race, a
    soccer and a battle room. The race's slots are the room's members; the
    game server drives the car of every member but the player's (the
    player's own car is the one the player drives), no other, and plays
    the room's mode."""

    # The room's mode, its map and whether it is a team room, as the make-room popup asks.
    ROOMS = {0: (0, 1, 0), 1: (1, 11, 1), 2: (2, 21, 1)}

    def servers(self, demo_name):
        import demo
        game_scenario, lobby_scenario = demo.SCENARIOS[demo_name]
        # The race's end 11.5 s after its clock's start: past every bot's first input.
        game = ServerProcess("game_server.py", ["--ini", self.ini, "--scenario",
                                                game_scenario + ",clock_ms=0,race_ms=11500"])
        self.addCleanup(game.stop)
        lobby = ServerProcess("lobby_server.py", ["--ini", self.ini, "--scenario", lobby_scenario,
                                                  "--game-port", str(game.port)])
        self.addCleanup(lobby.stop)
        c = FrameClient(lobby.port, KEYS, lm.REQUEST_TABLE, lm.MESSAGE_TABLE, key_index=CLIENT_KEY)
        self.addCleanup(c.close)
        c.send("LoginRequest", ticket="t")
        c.expect("LoginResult")
        return c, game.port

    @staticmethod
    def next_of(c, name):
        """The fields of the next message of that name (the demo's chat
        notice and the like on the way are passed over)."""
        while True:
            got = c.receive()
            if got is None:
                raise AssertionError("no " + name)
            if got[0] == name:
                return got[1]

    def played_into(self, demo_name):
        """The race demo's way into its room, played by the lobby: the
        player's slot, the room's members by slot and the race's slots."""
        c, port = self.servers(demo_name)
        c.send("ChannelListRequest")
        self.next_of(c, "JoinChannelResult")
        c.send("RoomListRequest", channel=0)
        own = self.next_of(c, "JoinRoomResult")["slot"]
        c.send("RoomDetailsRequest", channel=0, room=0)
        members = {p["number"]: p for p in self.next_of(c, "RoomDetails")["players"]}
        return port, own, members, self.next_of(c, "RaceStart")["slots"]

    def made(self, demo_name, mode):
        """A room the player makes in the demo, with the guests who come in."""
        c, port = self.servers(demo_name)
        c.send("JoinChannelRequest", channel=0, car=1)
        self.next_of(c, "JoinChannelResult")
        game_mode, map_, team = self.ROOMS[mode]
        c.send("CreateRoomRequest", channel=0, name="r", max_players=8, game_mode=game_mode, team_mode=team, map=map_)
        self.next_of(c, "CreateRoomResult")
        c.send("StartGameRequest")
        members = {0: {"nickname": "tester"}}
        while True:
            got = c.receive()
            self.assertIsNotNone(got, "no RaceStart")
            name, fields = got[:2]
            if name == "RaceStart":
                return port, 0, members, fields["slots"]
            if name == "RoomPlayerEntered":
                members[fields["slot"]] = fields

    def test_the_demos_rooms_their_races_and_the_game_servers_cars_agree(self):
        cases = [("plain", 0, self.made("plain", 0))]
        for demo_name, mode in (("race", 0), ("soccer", 1), ("battle", 2)):
            cases += [(demo_name, mode, self.played_into(demo_name)), (demo_name, mode, self.made(demo_name, mode))]
        # A race room made in a match demo races.
        cases.append(("soccer", 0, self.made("soccer", 0)))
        # Every race at once: each is the player's client on its game server.
        games = []
        for demo_name, mode, (port, own, members, slots) in cases:
            self.assertEqual([s["slot"] for s in slots], sorted(members), demo_name)
            # The race demo's items are the player's, in whichever slot.
            given = {s["slot"]: s["items"] for s in slots if s["items"] != [255] * 4}
            self.assertEqual(given, {own: [2, 5, 131, 132]} if demo_name == "race" else {}, (demo_name, own))
            g = FrameClient(port, KEYS, gs.REQUEST_TABLE, gs.MESSAGE_TABLE, key_index=CLIENT_KEY)
            self.addCleanup(g.close)
            g.send("GameJoinRequest", channel=0, room=0, slot=own)
            g.expect("GameJoinResult")
            g.send("GameReady")
            games.append(g)
        for (demo_name, mode, (port, own, members, slots)), g in zip(cases, games):
            with self.subTest(demo=demo_name, mode=mode, room=sorted(members)):
                driven = set()
                while True:
                    got = g.receive_frame(timeout=30)
                    self.assertIsNotNone(got, "no standings")
                    _, type_, payload = got
                    if type_ == gs.MESSAGE_TABLE["InputRelay"].type:
                        driven.add(lm.decode(gs.MESSAGE_TABLE["InputRelay"], payload)[0]["car"])
                    elif type_ == gs.MESSAGE_TABLE["RaceStandings"].type:
                        break
                self.assertEqual(driven, set(members) - {own})
                # The standings of the room's mode: a race's lists every member.
                standings = gs.MESSAGE_TABLE["RaceStandings" if mode == 0 else "ArenaStandings"]
                fields, rest = lm.decode(standings, payload)
                self.assertEqual(rest, b"")
                if mode == 0:
                    self.assertEqual(sorted(e["car"] for e in fields["entries"]), sorted(members))

if __name__ == "__main__":
    unittest.main(verbosity=2)
