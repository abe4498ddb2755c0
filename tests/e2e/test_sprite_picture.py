"""The renderer and sprite archives on the SDL display under their own Xvfb:
a frame of the generated tree's car and lobby sprites, the ground and Korean
text in the renderer's fonts is presented, read back from the window and saved
as BMP files in the build tree (build/e2e-sprite-picture/)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdtest  # noqa: E402

if __name__ == "__main__":
    sys.exit(pdtest.run_picture_test("test_engine", "SdlSpritePicture.*", "e2e-sprite-picture", "PD_PICTURE_DIR",
                                     [("sprites_frame.bmp", (640, 480)), ("sprites_window.bmp", None)]))
