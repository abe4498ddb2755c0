"""scripts/contact-sheet as the README gives it: it builds, stages, tours
the client through every page and popup in a window and pictures a race,
a soccer and a battle match headless; the sheet it writes holds every one
of those pictures, and each single picture is there whole. The tour itself
waits for each page and popup to be drawn before it pictures it, so a cell
that would show something else ends the command with an error."""
import os
import shutil
import struct
import subprocess
import sys
import zlib

import pdtest

OUT = os.path.join(pdtest.BINARY_DIR, "contact-sheet")
SHEET = os.path.join(pdtest.BINARY_DIR, "contact-sheet.png")

# Every page, popup and box the tour reaches, and the moments of each match.
PAGES = ["page0_login", "page1_first_car", "page2_channels", "page3_lobby", "page4_game_room", "page5_garage",
         "page6_item_shop", "page7_car_shop", "page8_race", "page9_emoticon_shop"]
POPUPS = ["options", "car_list", "web_shop", "help", "report", "password", "invitation", "make_room", "map_list",
          "invite_list", "invite_request", "profile", "profile_guest", "whisper", "expulsion_request",
          "expulsion_vote", "invite_refused"]
BOXES = ["first_car", "car_class", "quit", "not_ready"]
MOMENTS = {"race": ["countdown", "race", "banner", "results"],
           "soccer": ["kickoff", "play", "goal", "banner", "results"],
           "battle": ["kickoff", "play", "banner", "results"]}
CELLS = (PAGES + ["popup_" + p for p in POPUPS] + ["box_" + b for b in BOXES] +
         ["%s_%s" % (m, t) for m, tags in MOMENTS.items() for t in tags])


def read_png(path):
    """The sheet as rows of RGB bytes (8-bit RGB, every row unfiltered, as
    the contact sheet writes it)."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack_from(">IIBB", body)
            assert (depth, colour) == (8, 2), (depth, colour)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = 1 + width * 3
    assert len(raw) == stride * height, (len(raw), stride, height)
    assert all(raw[y * stride] == 0 for y in range(height)), "a filtered row"
    return [raw[y * stride + 1:(y + 1) * stride] for y in range(height)]


def main():
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            return pdtest.skip("no %s (scripts/setup installs it)" % tool)
    if os.path.exists(SHEET):
        os.remove(SHEET)
    r = subprocess.run([os.path.join(pdtest.SOURCE_DIR, "scripts", "contact-sheet")], stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, timeout=pdtest.patience(600))
    output = r.stdout.decode("utf-8", "replace")
    print(output[-6000:])
    assert r.returncode == 0, "scripts/contact-sheet ended with %d" % r.returncode
    assert "contact sheet: %d pictures" % len(CELLS) in output, "the sheet does not say it holds %d pictures" % len(CELLS)
    names = sorted(f[:-4] for f in os.listdir(OUT) if f.endswith(".bmp"))
    assert names == sorted(CELLS), "pictures missing: %r, more: %r" % (sorted(set(CELLS) - set(names)),
                                                                       sorted(set(names) - set(CELLS)))
    sheet = read_png(SHEET)
    for name in CELLS:
        path = os.path.join(OUT, name + ".bmp")
        assert pdtest.bmp_written(path), name
        w, h, rows = pdtest.read_bmp(path)
        assert (w, h) == (640, 480), (name, w, h)
        assert pdtest.find_picture(sheet, rows), "the sheet lacks the picture %s" % name
    print("ok: %d cells in %s" % (len(CELLS), SHEET))
    return 0


if __name__ == "__main__":
    sys.exit(main())
