"""A system message box as a player sees it, on the real SDL backend under an
Xvfb that has no Korean core fonts (as most desktops), of depth 16, 24 and
30 (the argument), the client's window either way a frame reaches it (the
display's trace says which), and the box's window with it the way SDL's
window surface then takes (the box's trace says which): with the window's
picture asked for, SDL's own X image, or at depth 30, where SDL has none,
the layer's own X image, ten bits a channel widened by the layer; with the
renderer asked for, SDL's surface shown through its GL renderer, which
widens the channels itself at depth 30. Either way the repeated-login
question, a Korean text of the text table, shows in a window of its own
drawn by the client's own text layer, pixel for pixel the picture the client
saved of it (each channel exactly as the screen stores it), and waits: the
login goes no further while it shows, and a real click on its Yes logs in
again with the force flag. The screen and the box are saved in the build
tree (build/e2e-sysbox/depth<N>/)."""
# ctest-cases: 16 24 30
import os
import shutil
import sys
import subprocess
import time
import unittest

import pdtest
from logintest import LOGIN, LoginCase, wait_for

DEPTH = int(sys.argv.pop(1)) if len(sys.argv) > 1 and sys.argv[1].isdigit() else 24
OUT = os.path.join(pdtest.BINARY_DIR, "e2e-sysbox", "depth%d" % DEPTH)
SCREEN = (1280, 1024)
# The box's buttons, as SystemBoxPicture lays them out: 75 x 23, 8 apart,
# centred, 14 pixels above the bottom edge.
BUTTON, GAP, MARGIN = (75, 23), 8, 14


class SystemBox(LoginCase):
    def test_the_korean_question_is_drawn_by_the_client_and_waits_for_a_click(self):
        if not shutil.which("Xvfb") or not shutil.which("xdotool"):
            self.skipTest("no Xvfb or xdotool")
        shutil.rmtree(OUT, ignore_errors=True)
        os.makedirs(OUT)
        with pdtest.xvfb(*SCREEN, depth=DEPTH) as env:
            x = pdtest.XServer(env["DISPLAY"])
            self.assertEqual(x.core_fonts("*-ksc5601*"), 0, "this X server has Korean core fonts")
            # The client's window either way a frame reaches it, and the box
            # with it each way its window can take at this depth: SDL's X
            # image with the picture (at depth 30, where SDL has none, the
            # layer's own, which widens the channels itself), a texture of
            # SDL's GL renderer with the renderer (its GL widens them).
            for renderer in (False, True):
                with self.subTest(renderer=renderer):
                    self.shows_and_waits(x, env, renderer)
        print("pictures saved in", OUT)

    def shows_and_waits(self, x, env, renderer):
        name = "renderer" if renderer else "picture"
        shots = os.path.join(self.tmp, "shots_" + name)
        for old in ("trace.txt", "lobby.log"):
            if os.path.exists(os.path.join(self.tmp, old)):
                os.remove(os.path.join(self.tmp, old))
        self.start("login-repeated", display_env=dict(env, PDROME_SHOTS=shots,
                                                      SDL_FRAMEBUFFER_ACCELERATION="1" if renderer else "0"))
        try:
            question = self.text("PANEL_REPETITION_USER")
            self.assertTrue(wait_for(lambda: ["box", "yesno", "Plinkerdrome", question] in self.events()),
                            "no question; trace %r" % self.events())
            took = [e for e in self.events() if e[0] == "display"]
            want = ["display", "renderer", "opengl"] if renderer else ["display", "picture",
                                                                       "ximage" if DEPTH == 30 else "surface"]
            self.assertEqual(took, [want])
            box_way = ["sysbox", "picture", "surface", "opengl"] if renderer else ["sysbox", "picture",
                                                                                  "ximage" if DEPTH == 30 else "surface"]
            self.assertTrue(wait_for(lambda: [e for e in self.events() if e[0] == "sysbox"]),
                            "the box traced no way; trace %r" % self.events())
            self.assertEqual([e for e in self.events() if e[0] == "sysbox"], [box_way])
            self.assertTrue(wait_for(lambda: os.path.isdir(shots) and
                                     any(f.endswith("_sysbox.bmp") for f in os.listdir(shots))))
            box = os.path.join(shots, [f for f in sorted(os.listdir(shots)) if f.endswith("_sysbox.bmp")][0])
            shutil.copy(box, os.path.join(OUT, name + "_box.bmp"))
            w, h, rows = pdtest.read_bmp(box)
            self.assertGreater(len(set(rows[MARGIN + 6])), 2, "no text in the box picture")

            # The screen shows that very picture: the box is the client's own.
            place = None
            deadline = time.monotonic() + pdtest.patience(10)
            while place is None and time.monotonic() < deadline:
                screen = x.screenshot(*SCREEN)
                place = pdtest.find_picture(screen, pdtest.as_screen_keeps(rows, x.channel_bits))
                if place is None:
                    time.sleep(0.1)
            pdtest.write_bmp(os.path.join(OUT, name + "_screen.bmp"), SCREEN[0], screen)
            self.assertIsNotNone(place, "the box picture is not on the screen")
            # Each channel as the screen stores it: ten bits (v << 2) | (v >> 6) at depth 30.
            values, widths = x.pixels(w, h, *place)
            by, bx = (values != pdtest.as_stored(rows, widths)).any(axis=2).nonzero()
            wrong = list(zip(bx.tolist(), by.tolist()))
            self.assertEqual(wrong, [], "pixels of the box not stored as its picture (widths %r)" % (widths,))

            # It waits: shown, and read back, the login went no further.
            self.assertEqual([p for n, p in self.requests() if n == "LoginRequest"], [LOGIN + b"\x00"])
            self.assertNotIn(["page", "2"], self.events())
            self.assertIsNone(self.proc.poll())

            # A click on Yes, with the X server's own pointer.
            left = place[0] + (w - (2 * BUTTON[0] + GAP)) // 2
            top = place[1] + h - MARGIN - BUTTON[1]
            subprocess.run(["xdotool", "mousemove", str(left + BUTTON[0] // 2), str(top + BUTTON[1] // 2),
                            "click", "1"], env=env, check=True)
            self.wait_for_page(2)
            requests = [p for n, p in self.requests() if n == "LoginRequest"]
            self.assertEqual(requests, [LOGIN + b"\x00", LOGIN + b"\x01"])
            self.assertIsNone(self.proc.poll())
        finally:
            pdtest.stop(self.proc)
            for server in self.servers:
                server.stop()
            self.servers = []


if __name__ == "__main__":
    sys.exit(pdtest.unittest_main())
