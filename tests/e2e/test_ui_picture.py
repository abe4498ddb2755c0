"""The window layer on the SDL display under its own Xvfb: a test dialog with
every control in its colours, Korean text and a tooltip, read back from the
window and saved as BMP files in the build tree (build/e2e-ui/)."""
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
    out = os.path.join(pdtest.BINARY_DIR, "e2e-ui")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    prog = os.path.join(pdtest.BINARY_DIR, "tests", "test_platform")
    with pdtest.xvfb() as env:
        env["PD_UI_PICTURE_DIR"] = out
        r = subprocess.run([prog, "--gtest_filter=UiPicture.*", "--gtest_also_run_disabled_tests"],
                           env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        print(r.stdout.decode("utf-8", "replace"))
        if r.returncode != 0 or b"[  SKIPPED ]" in r.stdout or b"[  PASSED  ] 1 test" not in r.stdout:
            print("FAIL: the window-layer picture test did not pass")
            return 1
    for name, dims in (("frame.bmp", (640, 480)), ("window.bmp", None)):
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
