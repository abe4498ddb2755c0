"""The SDL display under its own Xvfb, of each depth an X server offers, and
at depth 30 once more without GLX: a frame of shapes, a keyed sprite and
Korean text is presented both ways a frame reaches the window, read back
from the X server as it stores the pixels (ten bits a channel at depth 30)
and saved as BMP files in the build tree (build/e2e-picture/depth<N>/). The
display's trace says which way it took each time: its own choice first
(the window's picture, as the GL is Mesa's software one), then the
window's picture and the renderer as asked; without GLX the renderer is
SDL's software one, drawing into the display's own X image. At depth 30
once more on a server that wants its images most significant byte first
(a proxy in front of Xvfb, which hides GLX and MIT-SHM), where the X
library swaps the display's pixels."""
# ctest-cases: 15 16 24 30 30-noglx 30-msb
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdtest  # noqa: E402


def ways(depth, glx):
    picture = ["display", "picture", "ximage" if depth == 30 else "surface"]
    renderer = ["display", "renderer", "opengl"] if glx else ["display", "renderer", "software"] + (
        ["ximage"] if depth == 30 else [])
    return [picture, picture, renderer]


if __name__ == "__main__":
    case = sys.argv[1] if len(sys.argv) > 1 else "24"
    depth, glx, msb = int(case.split("-")[0]), not case.endswith(("-noglx", "-msb")), case.endswith("-msb")
    sys.exit(pdtest.run_picture_test("test_platform", "SdlPicture.*", os.path.join("e2e-picture", "depth" + case),
                                     "PD_PICTURE_DIR", [("frame.bmp", (640, 480)), ("window.bmp", None)],
                                     depth=depth, extra=() if glx else ("-extension", "GLX"),
                                     ways=ways(depth, glx), msb=msb))
