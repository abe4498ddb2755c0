"""Where the lobby dialogs' controls are on the 640 x 480 frame, from the
client's own layout data (lobbyui/DialogLayout.h), which the build's
pd_layouts tool prints: a moved control moves here too.

A page covers the frame; a popup is centred on it, as the client places
every popup. A strip button's row gives only its corner, and so does the
control row of its id (the channel list's garage row is 133 pixels wide,
the button 100): the client sizes the button to one frame of its strip,
which Dialog.strip reads from the staged game directory. Other controls are
clicked in the middle of their rows."""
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
