#!/usr/bin/env python3
"""The README demo: runs the staged game directory's main job.

Grows with the client: it starts the scripted servers it needs and runs the
client in a window (or headless, writing screenshots, when there is no
display)."""
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GAME = os.path.join(ROOT, "build", "game")


def main():
    client = os.path.join(GAME, "pdrome.exe")
    if not os.path.exists(client):
        print("demo: the game directory is staged in", GAME)
        print("demo: the client program is not built yet; running the test suite instead")
        return subprocess.call(["ctest", "--test-dir", os.path.join(ROOT, "build"), "-L", "unit"])
    return subprocess.call([client] + sys.argv[1:], cwd=GAME)


if __name__ == "__main__":
    sys.exit(main())
