#!/usr/bin/env python3
"""Stands in for pdrome.exe in the launcher's tests: records how it was
started (its arguments and working directory) as one JSON line appended to
client_runs.log in its working directory, then ends."""
import json
import os
import sys

# Under its own name at once: the client's single-run guard of tests running
# beside this one looks for "pdrome.exe".
try:
    with open("/proc/self/comm", "w") as f:
        f.write("standin-client")
except OSError:
    pass

with open(os.path.join(os.getcwd(), "client_runs.log"), "a") as f:
    f.write(json.dumps({"argv": sys.argv[1:], "cwd": os.getcwd(), "exe": os.path.basename(sys.argv[0])}) + "\n")
