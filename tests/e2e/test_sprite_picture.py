"""The renderer and sprite archives on the SDL display under their own Xvfb:
a frame of the generated tree's car and lobby sprites, the ground and Korean
text in the renderer's fonts is presented, read back from the window and saved
as BMP files in the build tree (build/e2e-sprite-picture/)."""
import os
import shutil
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdtest  # noqa: E402


def main():
    if not shutil.which("Xvfb"):
        print("SKIP: no Xvfb")
        return 0
    out = os.path.join(pdtest.BINARY_DIR, "e2e-sprite-picture")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    prog = os.path.join(pdtest.BINARY_DIR, "tests", "test_engine")
    with pdtest.xvfb() as env:
        env["PD_PICTURE_DIR"] = out
        r = subprocess.run([prog, "--gtest_filter=SdlSpritePicture.*"],
                           env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        print(r.stdout.decode("utf-8", "replace"))
        if r.returncode != 0 or b"[  SKIPPED ]" in r.stdout or b"[  PASSED  ] 1 test" not in r.stdout:
            print("FAIL: the sprite picture test did not pass")
            return 1
    for name, dims in (("sprites_frame.bmp", (640, 480)), ("sprites_window.bmp", None)):
        path = os.path.join(out, name)
        with open(path, "rb") as f:
            head = f.read(54)
        assert head[:2] == b"BM", name
        size, = struct.unpack_from("<I", head, 2)
        bw, bh = struct.unpack_from("<ii", head, 18)
        assert size == os.path.getsize(path), name
        if dims:
            assert (bw, bh) == dims, (name, bw, bh)
        else:
            assert bw % 640 == 0 and bh * 640 == bw * 480, (bw, bh)
    print("picture saved in", out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
