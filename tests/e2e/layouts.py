"""Where the lobby dialogs' controls are on the 640 x 480 frame, from the
client's own layout data (lobbyui/DialogLayout.h), which the build's
pd_layouts tool prints: a moved control moves here too.

A page covers the frame; a popup is centred on it, as the client places
every popup. A strip button's row gives only its corner, and so does the
control row of its id (the channel list's garage row is 133 pixels wide,
the button 100): the client sizes the button to one frame of its strip,
which Dialog.strip reads from the staged game directory. Other controls are
clicked in the middle of their rows.

The points the tests click are named at the end, once for all scripts."""
import functools
import json
import os
import struct
import subprocess

import pdtest

TOOL = os.path.join(pdtest.BINARY_DIR, "tests", "pd_layouts")
TITLE = os.path.join("data", "local", "austr", "title")  # the dialogs' bitmaps, in a game directory
# A command button's strip: normal, pressed and hovered (lobbyui/controls/CHoverButton.h).
STRIP_FRAMES = 3


@functools.lru_cache(maxsize=None)
def _table():
    if not os.path.exists(TOOL):
        raise FileNotFoundError("%s is not built (scripts/build)" % TOOL)
    return json.loads(subprocess.run([TOOL], check=True, capture_output=True, text=True).stdout)


def ids():
    """The platform's command ids: {"IDOK": n, "IDCANCEL": n}."""
    return _table()["ids"]


def centre(rect):
    left, top, right, bottom = rect
    return ((left + right) // 2, (top + bottom) // 2)


@functools.lru_cache(maxsize=None)
def frame_size(bitmap):
    """The width and height of one frame of a command button's strip, as the
    staged game directory has it (the size the client gives the button)."""
    path = os.path.join(pdtest.GAME_DIR, TITLE, bitmap)
    with open(path, "rb") as f:
        head = f.read(26)
    assert head[:2] == b"BM", path
    width, height = struct.unpack_from("<ii", head, 18)
    return width // STRIP_FRAMES, abs(height)


class Dialog:
    def __init__(self, name):
        table = _table()
        self.name = name
        self.data = table["dialogs"][name]
        width, height = self.data["size"]
        frame_w, frame_h = table["frame"]
        self.origin = (0, 0) if self.data["page"] else ((frame_w - width) // 2, (frame_h - height) // 2)

    def on_frame(self, rect):
        x, y = self.origin
        return (rect[0] + x, rect[1] + y, rect[2] + x, rect[3] + y)

    def control(self, control_id):
        """The frame rectangle of the control row of that id."""
        for row in self.data["controls"]:
            if row["id"] == control_id:
                return self.on_frame(row["rect"])
        raise KeyError("%s has no control %d" % (self.name, control_id))

    def buttons(self, control_id):
        """The frame rectangles of the strip buttons of that id, in table order."""
        return [self.on_frame(b["rect"]) for b in self.data["buttons"] if b["id"] == control_id]

    def strip(self, key):
        """The frame rectangle of the first strip button drawn with that strip
        (key a bitmap's name) or of that control id, as the client shows it:
        its row's corner and one frame of the strip."""
        for b in self.data["buttons"]:
            if key in (b["bitmap"], b["id"]):
                left, top = b["rect"][:2]
                width, height = frame_size(b["bitmap"])
                return self.on_frame((left, top, left + width, top + height))
        raise KeyError("%s has no button of %s" % (self.name, key))


def dialog(name):
    return Dialog(name)


def box_ok():
    """A question's OK: the message box's OK beside its Cancel (the left one)."""
    return centre(min(dialog("CMessageBox").buttons(ids()["IDOK"])))


def box_cancel():
    return centre(dialog("CMessageBox").buttons(ids()["IDCANCEL"])[0])


# ---- the points the tests click, on the frame ----
# The middle of each control, from the dialogs above; the control ids are the
# client's (each dialog's enum or id table, named beside them).
def _middles(page, control_ids):
    return [centre(page.control(i)) for i in control_ids]


def _button(page, key):
    return centre(page.strip(key))


FIRST_CAR_PAGE = dialog("CFirstCarScreen")
FIRST_CARS = _middles(FIRST_CAR_PAGE, (1031, 1032, 1039, 1040, 1041))  # kCarIds
FIRST_SWATCHES = _middles(FIRST_CAR_PAGE, (1033, 1043, 1044, 1045, 1046))  # kSwatchIds
FIRST_CONFIRM = _button(FIRST_CAR_PAGE, "btn_choice.bmp")

CHANNEL_PAGE = dialog("CChannelScreen")
CHANNEL_LIST = CHANNEL_PAGE.control(1001)  # kChannelList
# A place in the first row, below the list's header (18 pixels in the
# client's font): the layout holds the list, not its rows.
CHANNEL_ROW0 = (CHANNEL_LIST[0] + 47, CHANNEL_LIST[1] + 25)
CHANNEL_CAR_LIST = _button(CHANNEL_PAGE, "btn_sltcar.bmp")
CHANNEL_GARAGE = _button(CHANNEL_PAGE, "btn_garage.bmp")
CHANNEL_CAR_SHOP = _button(CHANNEL_PAGE, "btn_buycar.bmp")
CHANNEL_EMOTICON_SHOP = _button(CHANNEL_PAGE, "btn_shopemot.bmp")
CHANNEL_OPTIONS = _button(CHANNEL_PAGE, "btn_option.bmp")
CHANNEL_SCREEN_MODE = _button(CHANNEL_PAGE, "btn_changedisp.bmp")
CHANNEL_QUIT = _button(CHANNEL_PAGE, "btn_gameexit.bmp")

LOBBY_PAGE = dialog("CLobbyScreen")
ROOM_LIST = LOBBY_PAGE.control(1016)  # kRoomList


def room_row(row):
    """A place in the room list's row (the highest number first), rows 13
    pixels high below an 18-pixel header in the client's font."""
    return (ROOM_LIST[0] + 46, ROOM_LIST[1] + 26 + 13 * row)


LOBBY_MAKE_ROOM = _button(LOBBY_PAGE, "btn_createroom.bmp")
LOBBY_ITEM_SHOP = _button(LOBBY_PAGE, "btn_shop.bmp")
LOBBY_HELP = _button(LOBBY_PAGE, "btn_help.bmp")
LOBBY_OPTIONS = _button(LOBBY_PAGE, "btn_option.bmp")
LOBBY_REPORT = _button(LOBBY_PAGE, "btn_112.bmp")
LOBBY_CHAT_INPUT = LOBBY_PAGE.control(1004)  # kChatInput
LOBBY_CHAT = centre(LOBBY_CHAT_INPUT)
LOBBY_FIND_INPUT = LOBBY_PAGE.control(1003)  # kFindEdit
LOBBY_FIND = centre(LOBBY_FIND_INPUT)

ROOM_PAGE = dialog("CGameRoomScreen")
ROOM_SLOT_RECTS = [ROOM_PAGE.control(i) for i in (1053, 1061, 1062, 1063, 1064, 1065, 1066, 1067)]  # kSlot0, 1061..
ROOM_SLOTS = [centre(r) for r in ROOM_SLOT_RECTS]
ROOM_START = _button(ROOM_PAGE, "btn_start.bmp")
ROOM_MAP_LIST = _button(ROOM_PAGE, "btn_maplist.bmp")
ROOM_INVITE = _button(ROOM_PAGE, "btn_inviteroom.bmp")
ROOM_ITEM_SHOP = _button(ROOM_PAGE, "btn_shopitem.bmp")
ROOM_EXIT = _button(ROOM_PAGE, "btn_exit.bmp")
ROOM_CHAT = centre(ROOM_PAGE.control(1004))  # kChatInput

GARAGE_PAGE = dialog("CGarageScreen")
GARAGE_CARS = _middles(GARAGE_PAGE, (1031, 1032, 1034, 1035, 1036))  # kCarIds: the owned cars
GARAGE_SWATCHES = _middles(GARAGE_PAGE, (1033, 1043, 1044, 1045))  # kSwatchIds
GARAGE_SHOP = _middles(GARAGE_PAGE, (1062, 1063, 1064, 1065))  # kShopIds: the parts on sale
GARAGE_ROWS = _middles(GARAGE_PAGE, (1041, 1042, 1047, 1048, 1049, 1054, 1055))  # kRowIds: the owned parts
GARAGE_BUY = _button(GARAGE_PAGE, "btn_g_buycar.bmp")
GARAGE_EXIT = _button(GARAGE_PAGE, "btn_exit.bmp")

CAR_SHOP_PAGE = dialog("CCarShopScreen")
CAR_SHOP_CLASSES = _middles(CAR_SHOP_PAGE, (1037, 1038, 1039, 1040))  # kClassIds: C, B, A, S
CAR_SHOP_CARS = _middles(CAR_SHOP_PAGE, (1031, 1032, 1034, 1035, 1036))  # kCarIds
CAR_SHOP_SWATCHES = _middles(CAR_SHOP_PAGE, (1033, 1043, 1044, 1045, 1046))  # kSwatchIds
CAR_SHOP_PARTS = _middles(CAR_SHOP_PAGE, (1062, 1063, 1064))  # kPartIds
CAR_SHOP_BUY = _button(CAR_SHOP_PAGE, "btn_g_buycar.bmp")
CAR_SHOP_EXIT = _button(CAR_SHOP_PAGE, "btn_exit.bmp")

EMOTICON_PAGE = dialog("CEmoticonShopScreen")
EMOTICON_TABS = _middles(EMOTICON_PAGE, (1033, 1034, 1035, 1036))  # kTabIds: the sets
EMOTICON_SHOP_SLOTS = _middles(EMOTICON_PAGE, (1018, 1019, 1020, 1022, 1023, 1024, 1025, 1026, 1027))  # kShopSlotIds
EMOTICON_OWN_SLOTS = _middles(EMOTICON_PAGE, (1090, 1091, 1095, 1096, 1097, 1098))  # kOwnSlotIds
EMOTICON_KEY_SLOTS = _middles(EMOTICON_PAGE, (1100, 1101, 1102, 1103, 1104,
                                              1105, 1106, 1112, 1113, 1114))  # kAttachSlotIds
EMOTICON_BUY = _button(EMOTICON_PAGE, "btn_emotshop_buy.bmp")
EMOTICON_ATTACH = _button(EMOTICON_PAGE, "btn_emotshop_attach.bmp")
EMOTICON_DETACH = _button(EMOTICON_PAGE, "btn_emotshop_detach.bmp")
EMOTICON_EXIT = _button(EMOTICON_PAGE, "btn_exit.bmp")

ITEM_SHOP_PAGE = dialog("CItemShopScreen")
ITEM_SHOP_OWN = _middles(ITEM_SHOP_PAGE, (1047, 1051, 1052, 1053))  # kOwnIds
ITEM_SHOP_ATTACK = _middles(ITEM_SHOP_PAGE, (1033, 1034, 1035, 1036))  # kAttackIds
ITEM_SHOP_BUY = _button(ITEM_SHOP_PAGE, "btn_buyitem.bmp")
ITEM_SHOP_SELL = _button(ITEM_SHOP_PAGE, "btn_sellitem.bmp")
ITEM_SHOP_REPORT = _button(ITEM_SHOP_PAGE, "btn_112.bmp")
ITEM_SHOP_EXIT = _button(ITEM_SHOP_PAGE, "btn_exit.bmp")

MAKE_ROOM_POPUP = dialog("CMakeRoomPopup")
MAKE_ROOM_NAME = centre(MAKE_ROOM_POPUP.control(1007))  # kName
MAKE_ROOM_PRIVATE = centre(MAKE_ROOM_POPUP.control(1010))  # kPrivate: shows the password
MAKE_ROOM_PASSWORD = centre(MAKE_ROOM_POPUP.control(1008))  # kPassword
MAKE_ROOM_OK = _button(MAKE_ROOM_POPUP, "btn_confirm.bmp")

REPORT_POPUP = dialog("CReportPopup")
REPORT_ID = centre(REPORT_POPUP.control(1003))  # kIdEdit
REPORT_REASON = centre(REPORT_POPUP.control(1004))  # kReasonEdit
REPORT_OK = centre(REPORT_POPUP.control(ids()["IDOK"]))

PROFILE_POPUP = dialog("CProfilePopup")
# The popup moves its buttons to the places of its table's whisper, OK and
# expulsion rows (kLeft, kMiddle, kRight): a master's profile of a guest has
# the expulsion on the left and the whisper in the middle.
PROFILE_LEFT = centre(PROFILE_POPUP.control(1112))  # kWhisper
PROFILE_MIDDLE = centre(PROFILE_POPUP.control(ids()["IDOK"]))

INVITE_LIST_POPUP = dialog("CInviteListPopup")
INVITE_LIST = INVITE_LIST_POPUP.control(1028)  # kList
INVITE_LIST_ROW0 = (INVITE_LIST[0] + 44, INVITE_LIST[1] + 28)  # a place in the first user's row
INVITE_LIST_CANCEL = centre(INVITE_LIST_POPUP.control(ids()["IDCANCEL"]))
INVITE_REFUSED_OK = centre(dialog("CInviteRefusedPopup").control(ids()["IDOK"]))
WEB_SHOP_CLOSE = centre(dialog("CWebShopPopup").control(ids()["IDOK"]))
