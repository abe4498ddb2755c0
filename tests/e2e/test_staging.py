"""Staging keeps the staged server.ini: an edit of build/game/server.ini
survives a rebuild, and a game directory without one gets the default of
config/. A stage with nothing changed writes nothing: the tests that run
the README's commands build while the others copy the directory. Runs the
build's own stage target, alone (CTest runs it serially, as it rewrites the
staged game directory the other tests copy)."""
import os
import shutil
import subprocess
import sys

import pdtest

INI = os.path.join(pdtest.GAME_DIR, "server.ini")
DEFAULT = os.path.join(pdtest.SOURCE_DIR, "config", "server.ini")


def stage():
    r = subprocess.run(["cmake", "--build", pdtest.BINARY_DIR, "--target", "stage"],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    assert r.returncode == 0, r.stdout.decode("utf-8", "replace")


def files():
    """Every file of the staged game directory: its inode and its time."""
    out = {}
    for root, _, names in os.walk(pdtest.GAME_DIR):
        for n in names:
            st = os.stat(os.path.join(root, n))
            out[os.path.join(root, n)] = (st.st_ino, st.st_mtime_ns)
    return out


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main():
    if not shutil.which("cmake"):
        return pdtest.skip("no cmake (scripts/setup installs it)")
    original = read(INI)
    before = files()
    stage()
    after = files()
    assert after == before, "a stage with nothing changed wrote %r" % sorted(
        p for p in set(before) | set(after) if before.get(p) != after.get(p))
    try:
        edited = original + b"# the player's own line\n"
        with open(INI, "wb") as f:
            f.write(edited)
        stage()
        assert read(INI) == edited, "the rebuild replaced the edited server.ini"

        os.remove(INI)
        stage()
        assert read(INI) == read(DEFAULT), "a missing server.ini was not staged from config/"
    finally:
        with open(INI, "wb") as f:
            f.write(original)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
