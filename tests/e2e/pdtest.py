"""Shared helpers for the end-to-end tests: paths of the build, a free port,
a copy of the staged game directory per test, reading the trace, and an Xvfb
display for the tests that use the real SDL backend."""
import contextlib
import os
import shutil
import socket
import subprocess
import tempfile
import time

SOURCE_DIR = os.environ.get("PD_SOURCE_DIR", os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
BINARY_DIR = os.environ.get("PD_BINARY_DIR", os.path.join(SOURCE_DIR, "build"))
GAME_DIR = os.environ.get("PD_GAME_DIR", os.path.join(BINARY_DIR, "game"))


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def game_copy():
    """A private copy of the staged game directory (tests run in parallel)."""
    d = tempfile.mkdtemp(prefix="pdgame.")
    shutil.copytree(GAME_DIR, d, dirs_exist_ok=True, symlinks=True)
    return d


def wait_for(predicate, seconds=10):
    """Polls the predicate until it holds (True) or the time is up (False)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.02)
    return False


def stop(proc, seconds=10):
    """Ends a process of the test: terminated, killed if it does not go."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(seconds)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def read_trace(path):
    """The trace as a list of field lists."""
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n").split("\t") for line in f if line.strip()]


@contextlib.contextmanager
def xvfb(width=1280, height=1024):
    """Starts Xvfb on a free display and yields the environment to use."""
    for n in range(90, 140):
        if not os.path.exists("/tmp/.X%d-lock" % n):
            break
    proc = subprocess.Popen(["Xvfb", ":%d" % n, "-screen", "0", "%dx%dx24" % (width, height), "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.time() + 10
        while not os.path.exists("/tmp/.X11-unix/X%d" % n) and time.time() < deadline:
            time.sleep(0.05)
        env = dict(os.environ)
        env["DISPLAY"] = ":%d" % n
        env.pop("PDROME_HEADLESS", None)
        env["SDL_AUDIODRIVER"] = "dummy"
        # Sanitizer builds: the system D-Bus library (SDL's video and input
        # method support) keeps what it allocated until exit.
        env["LSAN_OPTIONS"] = "suppressions=" + os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                             "lsan_system.supp")
        yield env
    finally:
        proc.terminate()
        proc.wait()


def run_picture_test(program, gtest_filter, out_name, env_var, images):
    """Runs one gtest picture test of a test program on its own Xvfb, then
    checks the BMP files it saved in build/<out_name>/: images is a list of
    (file name, (width, height)) for the composed frame, or None for a window
    read back at a whole multiple of 640 x 480. Returns the exit code."""
    import struct
    if not shutil.which("Xvfb"):
        print("SKIP: no Xvfb")
        return 0
    out = os.path.join(BINARY_DIR, out_name)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    prog = os.path.join(BINARY_DIR, "tests", program)
    with xvfb() as env:
        env[env_var] = out
        r = subprocess.run([prog, "--gtest_filter=" + gtest_filter, "--gtest_also_run_disabled_tests"],
                           env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        print(r.stdout.decode("utf-8", "replace"))
        if r.returncode != 0 or b"[  SKIPPED ]" in r.stdout or b"[  PASSED  ] 1 test" not in r.stdout:
            print("FAIL: the picture test %s did not pass" % gtest_filter)
            return 1
    for name, dims in images:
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
