#!/usr/bin/env python3
"""The project's files describe this system in its own words: no comment,
test, script or document speaks of it as a copy of an "original" (the
arguments a program was started with may be called original; they are)."""
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import pdtest  # noqa: E402

WORDS = re.compile(r"\bthe original\b|\boriginal's\b|\boriginal (runtime|reader|game|program|client|display)\b",
                   re.IGNORECASE)
ALLOWED = re.compile(r"original (arguments|name|size|order|file|text)", re.IGNORECASE)


def main():
    listed = subprocess.run(["git", "-C", ROOT, "ls-files", "-z"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if listed.returncode != 0:
        return pdtest.skip("not a git checkout")
    found = []
    for name in listed.stdout.decode().split("\0"):
        path = os.path.join(ROOT, name)
        if not name or not os.path.isfile(path) or name == "tests/tree_words.py":
            continue
        with open(path, "rb") as f:
            data = f.read()
        if b"\0" in data:
            continue  # a binary file
        for n, line in enumerate(data.decode("utf-8", "replace").splitlines(), 1):
            if WORDS.search(ALLOWED.sub("", line)):
                found.append("%s:%d: %s" % (name, n, line.strip()))
    for f in found:
        print(f)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
