"""Where the lobby dialogs' controls are on the 640 x 480 frame, from the
client's own layout data (lobbyui/DialogLayout.h), which the build's
pd_layouts tool prints: a moved control moves here too.

A page covers the frame; a popup is centred on it, as the client places
every popup. A control row's rectangle is the control's; a strip button's
rectangle gives only its corner (its strip's frame gives its size), so a
test clicks a strip button through the control row of the same id, or the
message box's buttons, whose rectangles are whole."""
import functools
import json
import os
import subprocess

import pdtest

TOOL = os.path.join(pdtest.BINARY_DIR, "tests", "pd_layouts")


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

    def strip(self, bitmap):
        """The frame rectangle of the first strip button drawn with that strip
        (a popup's, whose rectangles are whole)."""
        for b in self.data["buttons"]:
            if b["bitmap"] == bitmap:
                return self.on_frame(b["rect"])
        raise KeyError("%s has no button of %s" % (self.name, bitmap))


def dialog(name):
    return Dialog(name)


def box_ok():
    """A question's OK: the message box's OK beside its Cancel (the left one)."""
    return centre(min(dialog("CMessageBox").buttons(ids()["IDOK"])))


def box_cancel():
    return centre(dialog("CMessageBox").buttons(ids()["IDCANCEL"])[0])
