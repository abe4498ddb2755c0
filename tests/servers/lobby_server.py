#!/usr/bin/env python3
"""The scripted lobby server: accepts the client on 127.0.0.1, logs every
request decoded by name and field, and answers from a scenario.

    lobby_server.py [--ini server.ini] [--port N] [--port-file F] [--log F]
                    [--key-index K] [--game-host H] [--game-port N] [--once]
                    [--scenario NAME[:ARGS] | FILE.json | FILE.py]

The first line on stdout is "PORT <n>". See README.md for the scenarios.
"""
import os
import socket
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import game_data  # noqa: E402
import game_server  # noqa: E402
import lobby_messages as lm  # noqa: E402
import pdframe  # noqa: E402
import scripted  # noqa: E402
from scripted import Scenario, int_arg, list_arg  # noqa: E402

PARTS_PAGE = 150
EMOTICONS_PAGE = 200
LOCATION_LOBBY = 1
EMPTY_ITEM = 255
NOT_WORN = 255
EMOTICON_KEYS = 10

# The experience each level starts at, as the client counts levels.
LEVEL_EXPERIENCE = [0, 50, 105, 180, 305, 530, 930, 1610, 2710, 4410, 6935, 10590, 15615, 22490, 31640, 43590,
                    58940, 78370, 102645, 132620, 169245, 213570]


def level_of(experience):
    return max(i for i, e in enumerate(LEVEL_EXPERIENCE) if experience >= e)


class Lobby:
    """One connection's view of a small lobby world, built from the
    scenario's arguments; its on_<Request> methods are the handlers."""

    def __init__(self, args, data=None):
        self.args = args
        self.data = data  # the data tree whose prices the shops charge
        self.nickname = args.get("nick", "tester")
        self.login_id = args.get("id", self.nickname)
        self.money = int_arg(args, "money", 10000)
        self.experience = int_arg(args, "exp", 0)
        self.cars = list_arg(args, "cars", [1, 2])
        self.colour = int_arg(args, "colour", 0)
        self.car = int_arg(args, "car", self.cars[0] if self.cars else 0)
        # With the default cars 1 and 2 the records give car 1 the spoiler and
        # the wheel and car 2 the light: parts their own parts files list, so
        # the garage shows every part owned.
        self.part_types = list_arg(args, "part_types", [1, 3, 2])
        self.parts = int_arg(args, "parts", 3)
        self.emoticon_ids = list_arg(args, "emoticon_ids", [])
        self.emoticons = int_arg(args, "emoticons", 2)
        self.emoticon_base = int_arg(args, "emoticon_base", 1)
        self.worn = int_arg(args, "worn", 0)
        # member_emoticons=<id>: the other members of a room wear emoticons
        # from this id on (slot s the ten from id + 10 s).
        self.member_emoticons = int_arg(args, "member_emoticons", 0)
        self.items = (list_arg(args, "own_items", []) + [EMPTY_ITEM] * 4)[:4]
        ids = self.emoticon_ids or [self.emoticon_base + i for i in range(self.emoticons)]
        self.owned_emoticons = [{"emoticon": e, "slot": i if i < self.worn else NOT_WORN} for i, e in enumerate(ids)]
        self.reports = []
        self.enter_value = int_arg(args, "value", 1)
        # The answers of the first-car choice in turn (0 once the list is used up).
        self.first_results = list_arg(args, "first", [])
        self.channel_count = int_arg(args, "channels", 3)
        self.room_count = int_arg(args, "rooms", 3)
        self.user_count = int_arg(args, "users", 4)
        self.own_number = int_arg(args, "number", 0)
        self.race_end_ms = int_arg(args, "race_end_ms", 0)
        # race_end_file=<path>: RaceEnded once that file exists (a test makes
        # it when the race's end has come on the game server).
        self.race_end_file = args.get("race_end_file")
        # watch=0: no RaceEnded when the client leaves the race, only on the
        # time-out or the trigger.
        self.watch = args.get("watch", "1") != "0"
        self.race = 0          # the number of the last race started
        self.racing = False    # that race has not ended yet
        self.seed = int_arg(args, "seed", 7)
        self.welcome = args.get("welcome")
        self.notices = list_arg(args, "notices", [])
        self.echo = args.get("echo", "1") != "0"
        # A race room: the host (slot 0) and the bots are cars the game
        # server drives; the humans (seats, in slots 1..) are clients.
        self.seats = [n for n in args.get("seats", "").split("+") if n] or [self.nickname]
        self.bot_count = int_arg(args, "bots", 0)
        # guests=<n>: players of the server's own who come into a room the
        # player makes, ready to race (the game server drives their cars).
        self.guest_count = int_arg(args, "guests", 0)
        self.autorace = args.get("autorace", "0") != "0"
        # mode=<game mode> of room 0: 1 soccer (map 11), 2 battle (map 21),
        # team rooms where every member's team is its slot's parity.
        self.game_mode = int_arg(args, "mode", 0)
        # items=<slot>:<type>.<type>+...: the item slots RaceStart gives a room
        # slot; the slot "own" is the player's, wherever the player sits.
        self.race_items = {}
        for part in (args.get("items") or "").split("+"):
            slot, _, types = part.partition(":")
            if slot:
                given = [int(t, 0) for t in types.split(".") if t][:4]
                self.race_items[slot if slot == "own" else int(slot, 0)] = given + [255] * (4 - len(given))
        self.hooks = {}  # request name -> what the server plays after the client's request
        self.channels = [{"channel": c, "name": "자유 채널 %d" % (c + 1), "users": 10 * c + 3, "maximum": 300,
                          "min_level": 0, "max_level": 21} for c in range(self.channel_count)]
        self.channel = None
        self.room = lm.NO_ROOM
        self.slot = 0
        self.team = 0
        self.state = 1
        self.rooms = {}
        self.users = {}
        self.members = {}   # slot -> member record of the room the player sits in
        self.master = 0
        self.room_settings = {}
        self.colours = {}   # car -> colour, where it differs from the scenario's
        self.part_list = self.initial_parts()

    # -- world building
    def prices(self):
        """What the shops charge: the data tree's prices, as the client shows them."""
        if not self.data:
            raise ValueError("the shops need the data tree (--data)")
        return game_data.prices(self.data)

    def car_list(self):
        return [{"car": c, "colour": self.colour_of(c)} for c in self.cars]

    def colour_of(self, car):
        return self.colours.get(car, self.colour)

    def own_car(self):
        """The current car as the server knows it: its colour and the part
        types fitted to it."""
        fitted = [r["part"] for r in self.part_list if r["car"] == self.car and r["flags"] & 1]
        return {"car": self.car, "colour": self.colour_of(self.car), "parts": fitted[:20]}

    def initial_parts(self):
        records = []
        for i in range(self.parts):
            records.append({"car": self.cars[i % len(self.cars)] if self.cars else 0,
                            "part": self.part_types[i % len(self.part_types)] if self.part_types else 0,
                            "flags": 0})
        return records

    def part_records(self):
        return self.part_list

    def owned_part(self, car, part):
        return next((r for r in self.part_list if r["car"] == car and r["part"] == part), None)

    def emoticon_records(self):
        return [dict(e) for e in self.owned_emoticons]

    # The titles the rooms' makers gave them, in turn; room 1 is the locked one.
    ROOM_TITLES = ("즐거운 레이스 한판", "비밀 연습방", "초보 환영합니다", "고수만 오세요", "친선 경기 하실 분",
                   "같이 달려요")

    def fill_channel(self, channel):
        self.rooms = {}
        for n in range(self.room_count):
            mode = self.game_mode if n == 0 else 0
            title = self.ROOM_TITLES[n % len(self.ROOM_TITLES)]
            self.rooms[n] = {"number": n, "name": title, "players": 1, "maximum": 8,
                             "password": "1234" if n == 1 else "", "state": 1, "no_item": 0, "game_mode": mode,
                             "team_mode": 1 if mode else 0, "item_set": lm.DEFAULT_ITEM_SET.hex(), "serial": n + 1,
                             "map": {1: 11, 2: 21}.get(mode, 1)}
        self.users = {self.own_number: {"number": self.own_number, "name": self.nickname,
                                        "experience": self.experience, "male": True, "busy": 0}}
        number = 0
        for i in range(self.user_count - 1):
            number += 1
            if number == self.own_number:
                number += 1
            self.users[number] = {"number": number, "name": "user%d" % number, "experience": 100 * number,
                                  "male": number % 2 == 1, "busy": 0}

    def room_wire(self, r):
        return {"number": r["number"], "name": r["name"], "counts": (r["players"] & 15) | ((r["maximum"] & 15) << 4),
                "flags": (1 if r["password"] else 0) | ((r["state"] & 3) << 2) | ((r["no_item"] & 15) << 4),
                "mode": (r["game_mode"] & 15) | ((r["team_mode"] & 15) << 4), "item_set": r["item_set"],
                "serial": r["serial"]}

    def user_wire(self, u):
        return {"number": u["number"], "name": u["name"], "experience": u["experience"],
                "flags": LOCATION_LOBBY | (16 if u["male"] else 0) | ((u["busy"] & 3) << 6)}

    def own_member(self):
        worn = [r["emoticon"] for r in self.emoticon_records() if r["slot"] != 255][:10]
        return {"number": self.slot, "state": self.state, "team": self.team, "nickname": self.nickname,
                "experience": self.experience, "car": self.own_car(),
                "emoticons": worn + [0xFFFF] * (10 - len(worn))}

    def other_member(self, slot, name):
        member = {"number": slot, "state": 1, "team": slot % 2, "nickname": name, "experience": 500,
                  "car": self.other_car()}
        if self.member_emoticons:
            # Ten each, none worn by two members.
            member["emoticons"] = [self.member_emoticons + EMOTICON_KEYS * slot + k for k in range(EMOTICON_KEYS)]
        return member

    def other_car(self):
        """What another player drives."""
        return {"car": self.cars[0] if self.cars else 0, "colour": 1}

    def variables(self):
        return {"nickname": self.nickname, "login_id": self.login_id, "channel": self.channel or 0,
                "room": self.room, "slot": self.slot, "number": self.own_number, "money": self.money}

    # -- the login road
    def on_LoginRequest(self, ctx, req):
        ctx.send("LoginResult", result=0, login_id=self.login_id, nickname=self.nickname, experience=self.experience,
                 items=self.items, money=self.money, car=self.car)

    def on_CarListRequest(self, ctx, req):
        ctx.send("CarList", cars=self.car_list())

    def on_PartsListRequest(self, ctx, req):
        first = req["first"]
        ctx.send("PartsList", parts=self.part_records()[first:first + PARTS_PAGE])

    def on_EmoticonListRequest(self, ctx, req):
        first = req["first"]
        ctx.send("EmoticonList", emoticons=self.emoticon_records()[first:first + EMOTICONS_PAGE])

    def on_EnterChannelListRequest(self, ctx, req):
        self.room = lm.NO_ROOM
        self.channel = None
        ctx.send("EnterChannelListResult", value=self.enter_value)

    def on_ChannelListRequest(self, ctx, req):
        ctx.send("ChannelList", channels=self.channels)

    def on_KeepAlive(self, ctx, req):
        ctx.send("KeepAliveReply")

    # -- channels, rooms, users
    def on_JoinChannelRequest(self, ctx, req):
        channel = req["channel"]
        if channel >= len(self.channels):
            ctx.send("JoinChannelResult", result=4)
            return
        # The car the player enters with (the one chosen on the channel list)
        # is the current car from now on; the join of a room names none.
        if req["car"] in self.cars:
            self.car = req["car"]
        self.channel = channel
        self.room = lm.IN_LOBBY
        self.members = {}
        self.fill_channel(channel)
        ctx.send("JoinChannelResult", result=0, channel=channel, number=self.own_number, money=self.money)
        if self.welcome:
            ctx.send("ServerNotice", kind=1, text=self.welcome)
        for i, kind in enumerate(self.notices):
            ctx.later(100 * (i + 1), lambda kind=kind: ctx.send("ServerNotice", kind=kind, text="notice %d" % kind))

    def on_LeaveChannelRequest(self, ctx, req):
        self.room = lm.NO_ROOM
        ctx.send("LeaveChannelResult", result=0)

    def on_RoomListRequest(self, ctx, req):
        page = [self.room_wire(self.rooms[n]) for n in sorted(self.rooms) if n >= req["first"]][:req["count"]]
        ctx.send("RoomList", channel=req["channel"], rooms=page)

    def on_UserListRequest(self, ctx, req):
        # From a room the player asks for the channel lobby's users (to invite
        # one), among whom the player is not.
        away = self.room not in (lm.IN_LOBBY, lm.NO_ROOM)
        page = [self.user_wire(self.users[n]) for n in sorted(self.users)
                if n >= req["first"] and not (away and n == self.own_number)][:req["count"]]
        ctx.send("UserList", users=page)

    def on_FindUserRequest(self, ctx, req):
        names = {u["name"] for u in self.users.values()}
        if req["name"] in names and self.channel is not None:
            ctx.send("FindUserResult", result=0, channel=self.channel,
                     channel_name=self.channels[self.channel]["name"], room=lm.IN_LOBBY)
        else:
            ctx.send("FindUserResult", result=3)

    def on_CreateRoomRequest(self, ctx, req):
        number = max(self.rooms, default=-1) + 1
        self.rooms[number] = {"number": number, "name": req["name"], "players": 1, "maximum": req["max_players"],
                              "password": req["password"], "state": 1, "no_item": req["item_kind"],
                              "game_mode": req["game_mode"], "team_mode": req["team_mode"],
                              "item_set": req["item_set"], "serial": 1000 + number, "map": req["map"]}
        self.room = number
        self.slot = 0
        self.team = 0
        self.master = 0
        self.members = {0: self.own_member()}
        ctx.send("CreateRoomResult", result=0, channel=self.channel or 0, room=number)
        for slot in range(1, min(1 + self.guest_count, req["max_players"], 8)):
            self.member_enters(ctx, self.other_member(slot, "guest%d" % slot))
            self.members[slot]["state"] = 3
            ctx.send("PlayerStateChanged", channel=self.channel or 0, room=number, slot=slot, state=3)
        self.rooms[number]["players"] = len(self.members)

    def member_enters(self, ctx, member):
        """Another player comes into the player's room."""
        self.members[member["number"]] = member
        fields = {k: member[k] for k in ("nickname", "experience", "team", "car")}
        if "emoticons" in member:
            fields["emoticons"] = member["emoticons"]
        ctx.send("RoomPlayerEntered", slot=member["number"], channel=self.channel or 0, room=self.room, **fields)

    def _enter_room(self, ctx, channel, number, password):
        room = self.rooms.get(number)
        if room is None:
            ctx.send("JoinRoomResult", result=3)
            return
        invitation = ctx.server.settings.invitation_pass
        given = lm.text_bytes(password) if password else b""
        if room["password"] and given != lm.text_bytes(room["password"]) and given != invitation:
            ctx.send("JoinRoomResult", result=5)
            return
        if room["players"] >= room["maximum"]:
            ctx.send("JoinRoomResult", result=7)
            return
        self.room = number
        self.slot = 1 + (self.seats.index(self.nickname) if self.nickname in self.seats else 0)
        # Every client of a team room sees the same teams: the slots' parity.
        self.team = self.slot % 2 if room["team_mode"] else 0
        self.state = 1
        self.master = 0
        self.members = {0: self.other_member(0, "host%d" % (number + 1))}
        for i, name in enumerate(self.seats):
            if name != self.nickname:
                self.members[1 + i] = self.other_member(1 + i, name)
        for i in range(self.bot_count):
            slot = 1 + len(self.seats) + i
            if slot < 8:
                self.members[slot] = self.other_member(slot, "bot%d" % slot)
        self.members[self.slot] = self.own_member()
        ctx.send("JoinRoomResult", result=0, channel=channel, room=number, slot=self.slot, team=self.team)

    def on_JoinRoomRequest(self, ctx, req):
        self._enter_room(ctx, req["channel"], req["room"], req["password"])

    def on_RoomDetailsRequest(self, ctx, req):
        room = self.rooms.get(req["room"])
        if room is None:
            self.log_note(ctx, "RoomDetailsRequest for an unknown room")
            return
        if self.slot in self.members:
            self.members[self.slot] = self.own_member()
        ctx.send("RoomDetails", channel=req["channel"], room=req["room"], password=room["password"],
                 no_item=room["no_item"], game_mode=room["game_mode"], team_mode=room["team_mode"],
                 item_set=room["item_set"], map=room["map"], master=self.master,
                 players=[self.members[s] for s in sorted(self.members)])

    def on_ChangeRoomRequest(self, ctx, req):
        room = self.rooms.get(req["room"])
        if room is not None:
            room.update(name=req["name"], password=req["password"], maximum=req["max_players"],
                        no_item=req["item_kind"], game_mode=req["game_mode"], team_mode=req["team_mode"],
                        item_set=req["item_set"], map=req["map"])
        fields = dict(channel=req["channel"], room=req["room"], name=req["name"], max_players=req["max_players"],
                      password=req["password"], no_item=req["item_kind"], game_mode=req["game_mode"],
                      team_mode=req["team_mode"], item_set=req["item_set"], map=req["map"])
        if req["team_mode"]:
            fields["teams"] = [{"slot": s, "team": m["team"]} for s, m in sorted(self.members.items())]
        ctx.send("RoomChanged", **fields)

    def on_SelectMapRequest(self, ctx, req):
        if req["room"] in self.rooms:
            self.rooms[req["room"]]["map"] = req["map"]
        ctx.send("MapChanged", channel=req["channel"], room=req["room"], map=req["map"])

    def on_PlayerStateRequest(self, ctx, req):
        self.state = req["state"]
        ctx.send("PlayerStateChanged", channel=self.channel or 0, room=self.room, slot=self.slot, state=self.state)

    def on_ChangeTeamRequest(self, ctx, req):
        self.team = req["team"]
        ctx.send("TeamChanged", slot=self.slot, team=self.team)

    # -- the first car, the car shop and the garage
    def on_ChooseFirstCarRequest(self, ctx, req):
        result = self.first_results.pop(0) if self.first_results else 0
        if result == 0:
            self.cars = [req["car"]]
            self.car, self.colour = req["car"], req["colour"]
        ctx.send("ChooseFirstCarResult", result=result)

    def on_BuyCarRequest(self, ctx, req):
        car = req["car"]
        price = self.prices().car(car)
        result = (3 if price is None else 2 if car in self.cars else 7 if len(self.cars) >= 100 else
                  6 if self.money < price else 0)
        if result:
            ctx.send("BuyCarResult", result=result)
            return
        self.money -= price
        self.cars.append(car)
        self.colours[car] = req["colour"]
        ctx.send("BuyCarResult", result=0, money=self.money, car=car, colour=req["colour"])

    def on_ChangeColorRequest(self, ctx, req):
        car, colour = req["car"], req["colour"]
        price = self.prices().colour
        if car not in self.cars or price is None:
            ctx.send("ChangeColorResult", result=3)
        elif self.colours.get(car, self.colour) == colour:
            ctx.send("ChangeColorResult", result=2)
        elif self.money < price:
            ctx.send("ChangeColorResult", result=6)
        else:
            self.money -= price
            self.colours[car] = colour
            ctx.send("ChangeColorResult", result=0, money=self.money, car=car, colour=colour)

    def on_BuyPartRequest(self, ctx, req):
        car, part = req["car"], req["part"]
        price = self.prices().part(car, part)
        result = (3 if car not in self.cars or price is None else 2 if self.owned_part(car, part) else
                  6 if self.money < price else 0)
        if result:
            ctx.send("BuyPartResult", result=result)
            return
        self.money -= price
        record = {"car": car, "part": part, "flags": 0}
        self.part_list.append(record)
        ctx.send("BuyPartResult", result=0, money=self.money, part=dict(record, unused=0))

    def on_EquipPartsRequest(self, ctx, req):
        car, equip, off = req["car"], req["part"], list(req["types"])
        if car not in self.cars or (equip != 255 and not self.owned_part(car, equip)):
            ctx.send("EquipPartsResult", result=3)
            return
        for r in self.part_list:
            if r["car"] == car and r["part"] in off:
                r["flags"] &= ~1
            if r["car"] == car and r["part"] == equip:
                r["flags"] |= 1
        ctx.send("EquipPartsResult", result=0, car=car, equip=equip, unequip=off)

    def on_SelectCarRequest(self, ctx, req):
        if req["car"] in self.cars:
            self.car = req["car"]
        if self.slot in self.members:
            self.members[self.slot]["car"] = self.own_car()
        ctx.send("CarSelected", slot=self.slot, car=self.own_car())

    def on_ProfileRequest(self, ctx, req):
        """The player asked about: in the own room the key is the member's
        slot, in the lobby the user's number; result 3 when no one has it."""
        in_room = self.room not in (lm.IN_LOBBY, lm.NO_ROOM) and req["room"] == self.room
        if in_room and req["user"] in self.members:
            m = self.members[req["user"]]
            name, exp, car = m["nickname"], m["experience"], m["car"]
        elif not in_room and req["user"] in self.users:
            u = self.users[req["user"]]
            own = u["number"] == self.own_number
            name, exp = u["name"], u["experience"]
            car = self.own_car() if own else self.other_car()
        else:
            ctx.send("ProfileResult", result=3)
            return
        ctx.send("ProfileResult", result=0, level=level_of(exp), nickname=name, experience=exp, car=car)

    # -- the shops and the report
    def on_BuyItemRequest(self, ctx, req):
        price = self.prices().item(req["item"])
        if price is None:
            ctx.send("BuyItemResult", result=3)
        elif EMPTY_ITEM not in self.items:
            ctx.send("BuyItemResult", result=7)
        elif price > self.money:
            ctx.send("BuyItemResult", result=6)
        else:
            self.money -= price
            slot = self.items.index(EMPTY_ITEM)
            self.items[slot] = req["item"]
            ctx.send("BuyItemResult", result=0, money=self.money, slot=slot, item=req["item"])

    def on_SellItemRequest(self, ctx, req):
        slot = req["slot"]
        if slot >= len(self.items) or self.items[slot] == EMPTY_ITEM:
            ctx.send("SellItemResult", result=3)
            return
        # A sold item brings back half its price.
        self.money += (self.prices().item(self.items[slot]) or 0) // 2
        self.items[slot] = EMPTY_ITEM
        ctx.send("SellItemResult", result=0, money=self.money, slot=slot)

    def owned(self, emoticon):
        return next((e for e in self.owned_emoticons if e["emoticon"] == emoticon), None)

    def on_BuyEmoticonRequest(self, ctx, req):
        emoticon = req["emoticon"]
        price = self.prices().emoticon(emoticon)
        if price is None:
            ctx.send("BuyEmoticonResult", result=3)
        elif self.owned(emoticon):
            ctx.send("BuyEmoticonResult", result=2)
        elif price > self.money:
            ctx.send("BuyEmoticonResult", result=6)
        else:
            self.money -= price
            self.owned_emoticons.append({"emoticon": emoticon, "slot": NOT_WORN})
            ctx.send("BuyEmoticonResult", result=0, money=self.money, emoticon=emoticon, slot=NOT_WORN)

    def on_AttachEmoticonRequest(self, ctx, req):
        slot, entry = req["slot"], self.owned(req["emoticon"])
        taken = any(e["slot"] == slot for e in self.owned_emoticons)
        if entry is None or slot >= EMOTICON_KEYS or taken:
            ctx.send("AttachEmoticonResult", result=3)
            return
        entry["slot"] = slot
        ctx.send("AttachEmoticonResult", result=0, slot=slot, emoticon=entry["emoticon"])

    def on_DetachEmoticonRequest(self, ctx, req):
        entry = next((e for e in self.owned_emoticons if e["slot"] == req["slot"]), None)
        if entry is None:
            ctx.send("DetachEmoticonResult", result=3)
            return
        entry["slot"] = NOT_WORN
        ctx.send("DetachEmoticonResult", result=0, slot=req["slot"], emoticon=entry["emoticon"])

    def on_ReportUserRequest(self, ctx, req):
        self.reports.append(req["first"])
        # The reporter gets the receipt: the first name is the reporter's own.
        ctx.send("ReportUserResult", result=0, first=self.nickname, second=req["first"])

    # -- chat and whispers
    def on_ChatRequest(self, ctx, req):
        text = req["text"]
        if text.startswith("!"):
            self.trigger(ctx, text[1:].split(" ", 2))
            return
        if self.echo:
            sender = self.own_number if self.room == lm.IN_LOBBY else self.slot
            ctx.send("ChatMessage", sender=sender, kind=req["kind"], text=text)

    def on_WhisperRequest(self, ctx, req):
        target = req["target"]
        names = {u["name"] for u in self.users.values()} | {m["nickname"] for m in self.members.values()}
        if target == "refuser":
            ctx.send("WhisperResult", result=8, target=target)
        elif target in names:
            ctx.send("WhisperResult", result=0, target=target)
            ctx.send("WhisperReceived", sender=target, text=req["text"])
        else:
            ctx.send("WhisperResult", result=3, target=target)

    def on_InviteRequest(self, ctx, req):
        ctx.send("InviteResult", result=0, name=req["target"])

    def on_KickVoteRequest(self, ctx, req):
        ctx.send("KickVoteResult", result=0)

    def on_KickVoteAnswer(self, ctx, req):
        pass

    def on_RefuseInvitation(self, ctx, req):
        pass

    def on_SetWhisperRefusal(self, ctx, req):
        pass

    def on_SetInviteRefusal(self, ctx, req):
        pass

    # -- the race
    def race_items_of(self, slot):
        own = self.race_items.get("own") if slot == self.slot else None
        return own or self.race_items.get(slot, [255] * 4)

    def on_StartGameRequest(self, ctx, req):
        port = int(ctx.vars.get("game_port") or 0)
        if not port or self.room in (lm.IN_LOBBY, lm.NO_ROOM):
            ctx.send("StartGameRefused", reason=3)
            return
        host = ctx.vars.get("game_host", "127.0.0.1")
        self.race += 1
        self.racing = True
        race = self.race
        # The game server hears of the room before the client can join it.
        if self.watch:
            self.watch_race(ctx, host, port, race)
        ctx.send("RaceStart", host=host, port=port, seed=self.seed,
                 slots=[{"slot": s, "items": self.race_items_of(s)} for s in sorted(self.members)])
        if self.race_end_ms:
            ctx.later(self.race_end_ms, lambda: self.end_race(ctx, race, 0, 0))
        if self.race_end_file:
            scripted.when_file(ctx, self.race_end_file, lambda: self.end_race(ctx, race, 0, 0))

    def server_cars(self):
        """The room's cars that no client drives: every member but the
        player and the other human players (seats), the host, the bots and
        the guests, whose cars the game server drives."""
        return [s for s in sorted(self.members) if s != self.slot and self.members[s]["nickname"] not in self.seats]

    def watch_race(self, ctx, host, port, race):
        """Asks the game server to say when the own client has left the race
        (its LeaveRace): the RaceEnded follows then, with the car's rewards,
        as a real lobby's follows its game server's word. The watch names
        the room's game mode and the cars no client drives, which a game
        server of the room's (room=1) drives."""
        keys = ctx.server.settings.packet_keys
        watch = game_server.REQUEST_TABLE["LobbyWatch"]
        mode = self.rooms.get(self.room, {}).get("game_mode", 0)
        fields = {"car": self.slot, "mode": mode, "bots": [{"car": c} for c in self.server_cars()]}
        frame = pdframe.encode_frame(watch.type, lm.encode(watch, fields), keys, pdframe.new_key_index())
        try:
            sock = socket.create_connection((host, port), timeout=5)
            sock.sendall(frame)
        except OSError as e:
            self.log_note(ctx, "no word from the game server: %s" % e)
            return

        def listen():
            try:
                with sock:
                    sock.settimeout(None)
                    assembler = pdframe.FrameAssembler(keys)
                    while not ctx.closed:
                        data = sock.recv(4096)
                        if not data:
                            return
                        for _, type_, payload in assembler.feed(data):
                            message = game_server.MESSAGE_TABLE.get(type_)
                            if message is not None and message.name == "RaceLeft":
                                left = lm.decode(message, payload)[0]
                                ctx.post(0, lambda: self.end_race(ctx, race, left["experience"], left["money"]))
                                return
            except (OSError, ValueError) as e:
                ctx.post(0, lambda: self.log_note(ctx, "no word from the game server: %s" % e))

        threading.Thread(target=listen, daemon=True).start()

    def end_race(self, ctx, race, experience, money):
        """The race's end, once: when its client left it or at the time-out."""
        if race == self.race and self.racing:
            self.race_ended(ctx, 0, experience, money)

    def race_ended(self, ctx, result, experience=0, money=0):
        self.racing = False
        self.experience += experience
        self.money += money
        self.state = 1
        ctx.send("RaceEnded", result=result, room=self.room, experience=self.experience, money=self.money)

    # -- test triggers: chat lines starting with "!"
    def other_sender(self):
        if self.room in (lm.IN_LOBBY, lm.NO_ROOM):
            others = [n for n in sorted(self.users) if n != self.own_number]
            return (others[0], self.users[others[0]]["name"]) if others else (self.own_number, self.nickname)
        others = [s for s in sorted(self.members) if s != self.slot]
        return (others[0], self.members[others[0]]["nickname"]) if others else (self.slot, self.nickname)

    def trigger(self, ctx, words):
        word = words[0]
        rest = " ".join(words[1:])
        number, name = self.other_sender()
        if word == "chat":
            ctx.send("ChatMessage", sender=number, kind=0, text=rest or "hello")
        elif word == "whisper":
            ctx.send("WhisperReceived", sender=name, text=rest or "psst")
        elif word == "notice":
            kind = int(words[1]) if len(words) > 1 and words[1].isdigit() else 0
            ctx.send("ServerNotice", kind=kind, text=" ".join(words[2:]) or "notice %d" % kind)
        elif word == "kick":
            self.room, self.members = lm.IN_LOBBY, {}
            ctx.send("KickedFromRoom", channel=self.channel or 0, number=self.own_number, money=self.money)
        elif word == "vote":
            ctx.send("KickVoteAsk", target=name, reason=rest or "afk")
        elif word == "invite":
            ctx.send("InvitationReceived", room=min(self.rooms, default=0), inviter=name, message=rest or "join us")
        elif word == "refused":
            ctx.send("InvitationRefused", name=name, message=rest or "no thanks")
        elif word == "raceend":
            self.race_ended(ctx, int(words[1]) if len(words) > 1 and words[1].isdigit() else 0)
        elif word == "enter":
            slot = next(s for s in range(8) if s not in self.members)
            self.member_enters(ctx, self.other_member(slot, rest or "guest%d" % slot))
        elif word == "leave":
            others = [s for s in sorted(self.members) if s != self.slot]
            if others:
                del self.members[others[-1]]
                ctx.send("RoomPlayerLeft", slot=others[-1])
        elif word == "ready":
            # Every other member of the room gets ready.
            for slot in sorted(self.members):
                if slot != self.slot:
                    self.members[slot]["state"] = 3
                    ctx.send("PlayerStateChanged", channel=self.channel or 0, room=self.room, slot=slot, state=3)
        elif word == "close":
            ctx.close("trigger")
        elif word == "burst":
            count = int(words[1]) if len(words) > 1 and words[1].isdigit() else 5000
            width = int(words[2]) if len(words) > 2 and words[2].isdigit() else 64
            self.chat_burst(ctx, number, count, width)
        else:
            self.log_note(ctx, "unknown trigger !%s" % word)

    # -- a chat burst (the !burst trigger)
    BURST_WORDS = ["kart", "안녕하세요", "lap", "달려라", "boost", "드리프트", "final", "corner"]

    @classmethod
    def burst_text(cls, i, width):
        """Line i of a burst: its number first, then words, width characters."""
        text, k = str(i), i
        while len(text) < width:
            text += " " + cls.BURST_WORDS[k % len(cls.BURST_WORDS)]
            k += 1
        return text[:width]

    def chat_burst(self, ctx, sender, count, width):
        """count ChatMessage lines of width characters from the sender, as fast
        as the client reads them, then the end of the server's sending: a half
        close, so that the client reads every line before it sees the lobby
        close (and the server still reads what the client sends)."""
        for i in range(count):
            ctx.send("ChatMessage", sender=sender, kind=0, text=self.burst_text(i, width))
        self.log_note(ctx, "burst of %d lines sent" % count)
        try:
            ctx.sock.shutdown(socket.SHUT_WR)
        except OSError:
            pass

    # -- the way to the race, played by the server (autorace)
    def after_request(self, ctx, name):
        fn = self.hooks.pop(name, None)
        if fn:
            ctx.later(200, fn)

    def arm_autorace(self, ctx):
        """Plays the player's way from the channel list to a race: join
        channel 0, then room 0 (with its bots), then start."""
        def act(name, **fields):
            self.log_note(ctx, "player acts %s" % name)
            getattr(self, "on_" + name)(ctx, scripted.Request(0, name, fields, b""))
            ctx.vars.update(self.variables())

        self.hooks["ChannelListRequest"] = lambda: act("JoinChannelRequest", channel=0, car=self.car)
        self.hooks["RoomListRequest"] = lambda: act("JoinRoomRequest", channel=0, room=0, password="")
        self.hooks["RoomDetailsRequest"] = lambda: act("StartGameRequest")

    @staticmethod
    def log_note(ctx, text):
        ctx.log({"event": "note", "text": text})


# ---------------------------------------------------------------- scenarios

SCENARIOS = {}


def scenario(name):
    """Registers a factory args -> Scenario under a name."""
    def register(fn):
        SCENARIOS[name] = fn
        return fn
    return register


def lobby_scenario(args, only=None, **overrides):
    """A Scenario whose handlers are Lobby's methods (all, or those named)."""
    args = dict(args, **overrides)
    names = [m[3:] for m in dir(Lobby) if m.startswith("on_")]
    if only is not None:
        names = [n for n in names if n in only]

    def on_connect(ctx):
        lobby = ctx.vars["lobby"] = Lobby(args, ctx.vars.get("data"))
        if lobby.autorace:
            lobby.arm_autorace(ctx)

    def handler(name):
        def call(ctx, req):
            lobby = ctx.vars["lobby"]
            getattr(lobby, "on_" + name)(ctx, req)
            ctx.vars.update(lobby.variables())
            lobby.after_request(ctx, name)
        return call

    return Scenario(handlers={n: handler(n) for n in names}, on_connect=on_connect)


LOGIN_ROAD = ["LoginRequest", "CarListRequest", "PartsListRequest", "EmoticonListRequest",
              "EnterChannelListRequest", "ChannelListRequest", "KeepAlive"]


@scenario("login")
def _login(args):
    return lobby_scenario(args, only=LOGIN_ROAD)


@scenario("login-refused")
def _login_refused(args):
    code = int_arg(args, "arg", 1)
    fields = {"result": code}
    if code == 13:
        fields["key"] = args.get("key", "PANEL_DB_ERROR")
    return Scenario(rules=[{"on": "LoginRequest", "reply": [{"send": "LoginResult", "fields": fields}]}])


@scenario("login-repeated")
def _login_repeated(args):
    base = lobby_scenario(args, only=LOGIN_ROAD)
    return base.extended_by(rules=[{"on": "LoginRequest", "match": {"force": 0},
                                    "reply": [{"send": "LoginResult", "fields": {"result": 2}}]}])


@scenario("first-car")
def _first_car(args):
    return lobby_scenario(args, only=LOGIN_ROAD + ["ChooseFirstCarRequest"], cars="")


@scenario("lobby")
def _lobby(args):
    return lobby_scenario(args)


# A notice's text is at most the 32 bytes a client shows of it. The player
# is of level 16, which every class of the car shop admits, so the car sold
# through the web shop can be tried: halfway through the level, so that the
# results of a race the player does not finish (a point less) show no level
# down; a guest comes into a room the player makes, to have someone to expel.
DEMO_WORLD = {"rooms": "4", "users": "6", "welcome": "데모 로비에 어서 오세요!", "worn": "1",
              "exp": str((LEVEL_EXPERIENCE[16] + LEVEL_EXPERIENCE[17]) // 2), "guests": "1"}


@scenario("demo")
def _demo(args):
    return lobby_scenario(dict(DEMO_WORLD, **args))


@scenario("race-demo")
def _race_demo(args):
    """The demo's world and race: the server plays the way into room 0 (the
    host and two bots beside the player) and starts the race; the lobby ends
    it when the client has left it, or race_end_ms after the start."""
    world = dict(DEMO_WORLD, bots="2", autorace="1", race_end_ms="300000")
    world.update(args)
    return lobby_scenario(world)


def main(argv=None):
    p = scripted.common_arguments("The scripted lobby server.")
    p.add_argument("--scenario", default="login", help="built-in name[:args], a .json file or a .py module")
    p.add_argument("--game-host", default="127.0.0.1", help="game server host sent in RaceStart")
    p.add_argument("--game-port", type=int, default=0, help="game server port sent in RaceStart")
    p.add_argument("--data", help="the data tree whose prices the shops charge "
                                  "(default: data/local/austr beside the --ini file)")
    args = p.parse_args(argv)
    return scripted.run_main(args, SCENARIOS, lm.REQUEST_TABLE, lm.MESSAGE_TABLE,
                             {"game_host": args.game_host, "game_port": args.game_port,
                              "data": args.data or game_data.tree_of(args.ini)})


if __name__ == "__main__":
    sys.exit(main())
