"""The lobby controls on the SDL display under its own Xvfb: a page with every
control kind and Korean text, read back from the window and saved as BMP
files in the build tree (build/e2e-controls/)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdtest  # noqa: E402

if __name__ == "__main__":
    sys.exit(pdtest.run_picture_test("test_lobbyui",
                                     "ControlsPicture.DISABLED_EveryControlWithKoreanTextOnTheSdlDisplay",
                                     "e2e-controls", "PD_CONTROLS_PICTURE_DIR",
                                     [("frame.bmp", (640, 480)), ("window.bmp", None)]))
