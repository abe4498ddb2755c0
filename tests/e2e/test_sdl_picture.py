"""The SDL display under its own Xvfb: a frame of shapes, a keyed sprite and
Korean text is presented, read back from the window and saved as BMP files
in the build tree (build/e2e-picture/)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdtest  # noqa: E402

if __name__ == "__main__":
    sys.exit(pdtest.run_picture_test("test_platform", "SdlPicture.*", "e2e-picture", "PD_PICTURE_DIR",
                                     [("frame.bmp", (640, 480)), ("window.bmp", None)]))
