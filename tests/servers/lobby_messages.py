"""Every lobby request the client sends and every lobby message it handles,
as one table of data, and the codec that reads and writes payloads by it.

A layout is a list of fields:
  ("u8"|"i8"|"u16"|"i16"|"u32"|"i32"|"f32", name, default)
  ("str8"|"str16", name, default)      length byte (or u16) and CP949 bytes
  ("fixed", name, size)                text zero-padded to size bytes
  ("bytes", name, size, default)       raw bytes (hex text in logs and scripts)
  ("array", name, kind, count, default) count scalars of one kind
  ("list", name, count kind, item)      a count, then records (item = layout)
                                        or scalars (item = a kind name)
  ("struct", name, layout)              a nested record
  ("when", field, values, layout)       present when field (already read) is in values
  ("unless", field, values, layout)     present when it is not
  ("optional", layout)                  written when its first field is given,
                                        read when bytes remain
Fields of "when", "unless" and "optional" land in the same record as the
fields around them. Missing values take their defaults, so scripts name only
what matters to a test.
"""
from pdframe import Reader, Writer, raw_bytes, text_bytes  # noqa: F401 (text_bytes for the servers)

SCALARS = ("u8", "i8", "u16", "i16", "u32", "i32", "f32")

# The room's default item choice: (enabled, item) pairs.
DEFAULT_ITEM_SET = bytes([1, 1, 1, 2, 1, 5, 1, 128, 1, 131, 1, 132, 0, 0])
NO_ROOM = 0xFFFF
IN_LOBBY = 0xFFFE


def u8(n, d=0): return ("u8", n, d)
def i8(n, d=0): return ("i8", n, d)
def u16(n, d=0): return ("u16", n, d)
def i16(n, d=0): return ("i16", n, d)
def u32(n, d=0): return ("u32", n, d)
def f32(n, d=0.0): return ("f32", n, d)
def str8(n, d=""): return ("str8", n, d)
def str16(n, d=""): return ("str16", n, d)
def fixed(n, size): return ("fixed", n, size)
def raw(n, size, d=None): return ("bytes", n, size, d)
def array(n, kind, count, d=0): return ("array", n, kind, count, d)
def lst(n, count_kind, item): return ("list", n, count_kind, item)
def struct(n, layout): return ("struct", n, layout)
def when(field, values, layout): return ("when", field, tuple(values), layout)
def unless(field, values, layout): return ("unless", field, tuple(values), layout)
def optional(layout): return ("optional", layout)


ITEM_SET = raw("item_set", 14, DEFAULT_ITEM_SET)
CAR_LOADOUT = [u16("car"), u8("colour"), array("parts", "u8", 20, 255)]
PART_RECORD = [u16("car"), u8("part"), u8("flags"), u8("unused")]
ROOM_RECORD = [u16("number"), fixed("name", 40), u8("counts"), u8("flags"), u8("mode"), ITEM_SET, u32("serial")]
USER_RECORD = [u16("number"), fixed("name", 20), u32("experience"), u8("unused"), u8("flags")]
ROOM_SETTINGS = [u8("max_players", 8), u8("item_kind"), u8("game_mode"), u8("team_mode"), ITEM_SET]


class Message:
    def __init__(self, type_, name, layout, alias=False, servers_only=False):
        self.type = type_
        self.name = name
        self.layout = layout
        # A second layout under a type that another message owns (the reader
        # cannot tell them apart; the sender picks one by name).
        self.alias = alias
        # A message of the scripted servers' own link, which no client reads.
        self.servers_only = servers_only

    def __repr__(self):
        return "Message(%d, %s)" % (self.type, self.name)


# Client to lobby server.
REQUESTS = [
    Message(1, "KeepAlive", []),
    Message(2, "LoginRequest", [u16("version", 12), fixed("ticket", 2048), u8("whisper_refusal"),
                                u8("invite_refusal"), u8("force")]),
    Message(4, "LeaveChannelRequest", []),
    Message(5, "JoinChannelRequest", [u8("channel"), u16("car")]),
    Message(6, "JoinRoomRequest", [u8("channel"), u16("room"), str8("password")]),
    Message(10, "ChannelListRequest", [u8("zero"), u8("value")]),
    Message(11, "RoomListRequest", [u8("channel"), u16("first"), u16("count", 21)]),
    Message(12, "UserListRequest", [u8("channel"), u16("room", IN_LOBBY), u16("first"), u16("count", 70)]),
    Message(13, "CreateRoomRequest", [u8("channel"), str8("name"), str8("password")] + ROOM_SETTINGS +
            [i16("map"), raw("padding", 3)]),
    Message(14, "FindUserRequest", [str8("name")]),
    Message(15, "ChangeRoomRequest", [u8("channel"), u16("room"), str8("name"), str8("password")] + ROOM_SETTINGS +
            [i16("map")]),
    Message(18, "PlayerStateRequest", [u8("state")]),
    Message(19, "WhisperRequest", [str8("target"), str8("text")]),
    Message(21, "EnterChannelListRequest", []),
    Message(24, "RoomDetailsRequest", [u8("channel"), u16("room")]),
    Message(25, "ProfileRequest", [u8("channel"), u16("room"), u16("user")]),
    Message(27, "ChatRequest", [u8("kind"), str8("text")]),
    Message(35, "SetWhisperRefusal", [u8("flag")]),
    Message(36, "SetInviteRefusal", [u8("flag")]),
    Message(37, "InviteRequest", [str8("target"), str8("message")]),
    Message(39, "RefuseInvitation", [str8("inviter"), str8("text")]),
    Message(40, "KickVoteRequest", [str8("target"), str8("reason")]),
    Message(41, "KickVoteAnswer", [str8("name")]),
    Message(43, "ReportUserRequest", [str8("first"), str8("second"), str16("text"), u8("kind")]),
    Message(44, "StartGameRequest", []),
    Message(46, "SelectMapRequest", [u8("channel"), u16("room"), i16("map")]),
    Message(47, "BuyItemRequest", [u8("item")]),
    Message(48, "SellItemRequest", [u8("slot")]),
    Message(49, "ItemUsedReport", [u8("slot")]),
    Message(50, "ChooseFirstCarRequest", [u16("car"), u8("colour")]),
    Message(51, "BuyCarRequest", [u16("car"), u8("colour")]),
    Message(52, "CarListRequest", []),
    Message(53, "PartsListRequest", [u16("first")]),
    Message(54, "EquipPartsRequest", [u16("car"), u8("part"), lst("types", "u8", "u8")]),
    Message(55, "ChangeColorRequest", [u16("car"), u8("colour")]),
    Message(56, "SelectCarRequest", [u16("car"), u8("colour")]),
    Message(57, "ChangeTeamRequest", [u8("team")]),
    Message(60, "BuyPartRequest", [u16("car"), u8("part")]),
    Message(63, "BuyEmoticonRequest", [u16("emoticon")]),
    Message(65, "EmoticonListRequest", [u16("first")]),
    Message(66, "AttachEmoticonRequest", [u8("slot"), u16("emoticon")]),
    Message(67, "DetachEmoticonRequest", [u8("slot")]),
    Message(220, "ObserverLoginRequest", []),
    Message(221, "ObserverJoinRoomRequest", [u8("channel"), u16("room")]),
    Message(223, "ObserverKickRequest", [u16("target")]),
]

JOIN_ROOM_RESULT = [u8("result"), when("result", [0], [u8("channel"), u16("room"), u16("slot"), u8("team")])]

# Lobby server to client.
MESSAGES = [
    Message(1, "KeepAliveReply", []),
    Message(2, "LoginResult", [
        u8("result"),
        when("result", [0], [str8("login_id"), str8("nickname"), u8("sex", ord("M")), u32("experience"),
                             array("items", "u8", 4, 255), u32("money"), u16("car")]),
        when("result", [13], [str8("key")])]),
    Message(4, "LeaveChannelResult", [u8("result")]),
    Message(5, "JoinChannelResult", [u8("result"), when("result", [0], [u8("channel"), u16("number"), u32("money")])]),
    Message(6, "JoinRoomResult", JOIN_ROOM_RESULT),
    Message(221, "ObserverJoinRoomResult", JOIN_ROOM_RESULT),
    Message(9, "RaceEnded", [u8("result"), u16("room"), u32("experience"), u32("money"),
                             when("room", [IN_LOBBY], [u8("channel"), u8("number")])]),
    Message(10, "ChannelList", [lst("channels", "u8", [u8("channel"), str8("name"), u16("users"), u16("maximum", 300),
                                                        u8("min_level"), u8("max_level", 21)])]),
    Message(11, "RoomList", [u8("channel"), lst("rooms", "u16", ROOM_RECORD)]),
    Message(12, "UserList", [u8("unused"), u16("unused2"), lst("users", "u16", USER_RECORD)]),
    Message(13, "CreateRoomResult", [u8("result"), when("result", [0], [u8("channel"), u16("room")])]),
    Message(14, "FindUserResult", [u8("result"), when("result", [0], [
        u8("channel"), unless("channel", [255], [str8("channel_name"), u16("room")])])]),
    Message(15, "RoomChanged", [u8("channel"), u16("room"), str8("name"), u8("max_players", 8), str8("password"),
                                u8("no_item"), u8("game_mode"), u8("team_mode"), ITEM_SET, i16("map"),
                                unless("team_mode", [0], [lst("teams", "u8", [u16("slot"), u8("team")])])]),
    Message(17, "RoomStateChanged", [u8("channel"), u16("room"), u8("state", 1)]),
    Message(18, "PlayerStateChanged", [u8("channel"), u16("room"), u16("slot"), u8("state", 1)]),
    Message(19, "WhisperResult", [u8("result"), str8("target")]),
    Message(20, "WhisperReceived", [str8("sender"), str8("text")]),
    Message(21, "EnterChannelListResult", [u8("value")]),
    Message(24, "RoomDetails", [u8("channel"), u16("room"), str8("password"), u8("unused"), u8("no_item"),
                                u8("game_mode"), u8("team_mode"), ITEM_SET, i16("map"), u16("master"),
                                lst("players", "u8", [u16("number"), u8("state", 1), u8("team"), str8("nickname"),
                                                      u32("experience"), struct("car", CAR_LOADOUT),
                                                      array("emoticons", "u16", 10, 0xFFFF)])]),
    Message(25, "ProfileResult", [u8("result"), when("result", [0], [u8("level"), str8("nickname"), u32("experience"),
                                                                     struct("car", CAR_LOADOUT)])]),
    Message(26, "ServerNotice", [u8("kind"), str8("text")]),
    Message(27, "ChatMessage", [u16("unused"), u16("sender"), u8("kind"), str8("text")]),
    Message(28, "LobbyUserEntered", [u16("room_left", NO_ROOM), u16("number"), str8("name"), u8("sex", ord("M")),
                                     u32("experience")]),
    Message(29, "RoomPlayerEntered", [u16("slot"), u8("channel"), u16("room"), str8("nickname"), u32("experience"),
                                      u8("team"), struct("car", CAR_LOADOUT), array("emoticons", "i16", 10, -1)]),
    Message(30, "LobbyUserLeft", [u16("room_entered", NO_ROOM), u16("number")]),
    Message(31, "RoomPlayerLeft", [u16("slot"), optional([u16("new_master")])]),
    Message(32, "RacePlayerLeft", [u16("room"), u16("number"), optional([u16("new_master")])]),
    Message(33, "RoomUpdated", [u8("channel"), u16("creator"), u16("room"), str8("name"), u8("players", 1),
                                u8("maximum", 8), u8("password"), u8("state", 1), u8("no_item"), u8("game_mode"),
                                u8("team_mode"), ITEM_SET, u32("serial")]),
    Message(34, "RoomRemoved", [u8("channel"), u16("room")]),
    Message(37, "InvitationReceived", [u16("room"), str8("inviter"), str8("message")]),
    Message(38, "InviteResult", [u8("result"), when("result", [0], [str8("name")])]),
    Message(39, "InvitationRefused", [str8("name"), str8("message")]),
    Message(40, "KickVoteResult", [u8("result")]),
    Message(41, "KickVoteAsk", [str8("target"), str8("reason")]),
    Message(42, "KickedFromRoom", [u8("channel"), u16("number"), u32("money")]),
    Message(43, "ReportUserResult", [u8("result"), when("result", [0], [str8("first"), str8("second")])]),
    Message(44, "StartGameRefused", [u8("reason")]),
    Message(45, "RaceStart", [str8("host", "127.0.0.1"), u16("port"), u8("seed"),
                              lst("slots", "u8", [u16("slot"), array("items", "u8", 4, 255)])]),
    Message(46, "MapChanged", [u8("channel"), u16("room"), i16("map")]),
    Message(47, "BuyItemResult", [u8("result"), when("result", [0], [u32("money"), u8("slot"), u8("item")])]),
    Message(48, "SellItemResult", [u8("result"), when("result", [0], [u32("money"), u8("slot")])]),
    Message(50, "ChooseFirstCarResult", [u8("result")]),
    Message(51, "BuyCarResult", [u8("result"), when("result", [0], [u32("money"), u16("car"), u8("colour")])]),
    Message(52, "CarList", [lst("cars", "u16", [u16("car"), u8("colour"), u8("unused")])]),
    Message(53, "PartsList", [u16("unused"), lst("parts", "u16", PART_RECORD)]),
    Message(54, "EquipPartsResult", [u8("result"), when("result", [0], [u16("car"), u8("equip", 255),
                                                                        lst("unequip", "u8", "u8")])]),
    Message(55, "ChangeColorResult", [u8("result"), when("result", [0], [u32("money"), u16("car"), u8("colour")])]),
    Message(56, "CarSelected", [u16("slot"), struct("car", CAR_LOADOUT)]),
    Message(57, "TeamChanged", [u16("slot"), u8("team")]),
    Message(60, "BuyPartResult", [u8("result"), when("result", [0], [u32("money"), struct("part", PART_RECORD)])]),
    Message(62, "PlayLimitNotice", [u8("code")]),
    Message(63, "BuyEmoticonResult", [u8("result"), when("result", [0], [u32("money"), u16("emoticon"),
                                                                         u8("slot", 255)])]),
    Message(65, "EmoticonList", [u16("unused"), lst("emoticons", "u16", [u16("emoticon"), u8("slot", 255),
                                                                         u8("unused")])]),
    Message(66, "AttachEmoticonResult", [u8("result"), when("result", [0], [u8("slot"), u16("emoticon")])]),
    Message(67, "DetachEmoticonResult", [u8("result"), when("result", [0], [u8("slot"), u16("emoticon")])]),
    Message(69, "BestTimeNotice", [lst("records", "u8", [u32("map"), u32("unused"), fixed("second", 32),
                                                         u32("time", 100000), fixed("first", 16),
                                                         u8("new_record")])]),
    Message(70, "ChannelLevelLimit", [u8("result"), u16("value")]),
    Message(220, "ObserverLoginResult", [u8("result")]),
    Message(222, "ObserverRoomDetails", [u16("number"), str8("nickname"), u32("experience"), u8("team"),
                                         struct("car", CAR_LOADOUT)]),
    Message(223, "ObserverKickResult", [u8("result")]),
]


class Table:
    """Messages by name and by type for one direction."""

    def __init__(self, messages):
        self.by_name = {}
        self.by_type = {}
        for m in messages:
            if m.name in self.by_name or (m.type in self.by_type and not m.alias):
                raise ValueError("duplicate message %r" % m)
            self.by_name[m.name] = m
            if not m.alias:
                self.by_type[m.type] = m

    def __getitem__(self, key):
        return self.by_type[key] if isinstance(key, int) else self.by_name[key]

    def get(self, key):
        try:
            return self[key]
        except KeyError:
            return None


REQUEST_TABLE = Table(REQUESTS)
MESSAGE_TABLE = Table(MESSAGES)


# -------------------------------------------------------------------- codec

def _default(field):
    kind = field[0]
    if kind in SCALARS or kind in ("str8", "str16"):
        return field[2]
    if kind == "fixed":
        return ""
    if kind == "bytes":
        return field[3]
    if kind == "array":
        return [field[4]] * field[3]
    if kind == "list":
        return []
    if kind == "struct":
        return {}
    raise ValueError("no default for %r" % (field,))


def _write_scalar(w, kind, v):
    getattr(w, kind)(v)


def _write(layout, values, w, seen, where):
    for field in layout:
        kind = field[0]
        if kind in ("when", "unless"):
            _, name, choices, sub = field
            hit = seen.get(name) in choices
            if hit == (kind == "when"):
                _write(sub, values, w, seen, where)
            continue
        if kind == "optional":
            sub = field[1]
            if sub[0][1] in values:
                _write(sub, values, w, seen, where)
            continue
        name = field[1]
        v = values.get(name)
        if v is None:
            v = _default(field)
        seen[name] = v
        try:
            if kind in SCALARS:
                _write_scalar(w, kind, v)
            elif kind == "str8":
                w.str8(v)
            elif kind == "str16":
                w.str16(v)
            elif kind == "fixed":
                w.fixed(v, field[2])
            elif kind == "bytes":
                w.raw(raw_bytes(v, field[2]))
            elif kind == "array":
                item_kind, count = field[2], field[3]
                if len(v) > count:
                    raise ValueError("%d values for %d" % (len(v), count))
                v = list(v) + [field[4]] * (count - len(v))
                for x in v:
                    _write_scalar(w, item_kind, x)
            elif kind == "list":
                count_kind, item = field[2], field[3]
                _write_scalar(w, count_kind, len(v))
                for x in v:
                    if isinstance(item, str):
                        _write_scalar(w, item, x)
                    else:
                        _write_record(item, x, w, where + "." + name)
            elif kind == "struct":
                _write_record(field[2], v, w, where + "." + name)
            else:
                raise ValueError("unknown field kind %r" % kind)
        except (ValueError, TypeError, OverflowError) as e:
            raise ValueError("%s.%s: %s" % (where, name, e)) from None


def _write_record(layout, values, w, where):
    if not isinstance(values, dict):
        raise ValueError("%s wants a record of fields" % where)
    _write(layout, values, w, {}, where)
    unknown = set(values) - _names(layout)
    if unknown:
        raise ValueError("%s has no field %s" % (where, ", ".join(sorted(unknown))))


def _names(layout):
    names = set()
    for field in layout:
        if field[0] in ("when", "unless"):
            names |= _names(field[3])
        elif field[0] == "optional":
            names |= _names(field[1])
        else:
            names.add(field[1])
    return names


def _read_scalar(r, kind):
    return getattr(r, kind)()


def _read(layout, r, out):
    for field in layout:
        kind = field[0]
        if kind in ("when", "unless"):
            _, name, choices, sub = field
            if (out.get(name) in choices) == (kind == "when"):
                _read(sub, r, out)
            continue
        if kind == "optional":
            if r.remaining() > 0:
                _read(field[1], r, out)
            continue
        name = field[1]
        if kind in SCALARS:
            out[name] = _read_scalar(r, kind)
        elif kind == "str8":
            out[name] = r.str8()
        elif kind == "str16":
            out[name] = r.str16()
        elif kind == "fixed":
            out[name] = r.fixed(field[2])
        elif kind == "bytes":
            out[name] = r.take(field[2]).hex()
        elif kind == "array":
            out[name] = [_read_scalar(r, field[2]) for _ in range(field[3])]
        elif kind == "list":
            count = _read_scalar(r, field[2])
            item = field[3]
            if isinstance(item, str):
                out[name] = [_read_scalar(r, item) for _ in range(count)]
            else:
                out[name] = [_read(item, r, {}) for _ in range(count)]
        elif kind == "struct":
            out[name] = _read(field[2], r, {})
    return out


def encode(message, values=None):
    """The payload of message (a Message) from a dict of field values."""
    w = Writer()
    _write_record(message.layout, dict(values or {}), w, message.name)
    return w.bytes()


def decode(message, payload):
    """(fields, extra bytes) of a payload; ReadError when it is too short."""
    r = Reader(payload)
    fields = _read(message.layout, r, {})
    return fields, payload[r.pos:]


def encode_message(name, values=None):
    """(type, payload) of a lobby message by name."""
    m = MESSAGE_TABLE[name]
    return m.type, encode(m, values)


def encode_request(name, values=None):
    """(type, payload) of a lobby request by name (the test client's side)."""
    m = REQUEST_TABLE[name]
    return m.type, encode(m, values)


def decode_request(type_, payload):
    """(name or None, fields, extra bytes, error text or None)."""
    m = REQUEST_TABLE.get(type_)
    if m is None:
        return None, {}, bytes(payload), None
    try:
        fields, extra = decode(m, payload)
        return m.name, fields, extra, None
    except ValueError as e:
        return m.name, {}, b"", str(e)


def decode_message(type_, payload):
    m = MESSAGE_TABLE.get(type_)
    if m is None:
        return None, {}, bytes(payload), None
    try:
        fields, extra = decode(m, payload)
        return m.name, fields, extra, None
    except ValueError as e:
        return m.name, {}, b"", str(e)
