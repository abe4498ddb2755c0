"""The SDL display under its own Xvfb, of each depth an X server offers: a
frame of shapes, a keyed sprite and Korean text is presented both ways a
frame reaches the window, read back from the window and saved as BMP files
in the build tree (build/e2e-picture/depth<N>/)."""
# ctest-cases: 15 16 24 30
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdtest  # noqa: E402

if __name__ == "__main__":
    depth = int(sys.argv[1]) if len(sys.argv) > 1 else 24
    sys.exit(pdtest.run_picture_test("test_platform", "SdlPicture.*", os.path.join("e2e-picture", "depth%d" % depth),
                                     "PD_PICTURE_DIR", [("frame.bmp", (640, 480)), ("window.bmp", None)],
                                     depth=depth))
