"""The window layer on the SDL display under its own Xvfb: a test dialog with
every control in its colours, Korean text and a tooltip, read back from the
window and saved as BMP files in the build tree (build/e2e-ui/)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdtest  # noqa: E402

if __name__ == "__main__":
    sys.exit(pdtest.run_picture_test("test_platform", "UiPicture.*", "e2e-ui", "PD_UI_PICTURE_DIR",
                                     [("frame.bmp", (640, 480)), ("window.bmp", None)]))
