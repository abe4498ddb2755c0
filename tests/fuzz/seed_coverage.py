"""What the seeds give the readers whose fuzzers found little from an empty
corpus: the log shows the fuzzer's own edge counts ("cov:") of the seeds
alone, of a short run from the seeds and of a run of the same length from
nothing. A run's reach varies with luck, so only the seeds are held to a
bound: alone they must reach more than the empty input does, which catches
seeds that the reader refuses at its first check."""
import os
import re
import subprocess
import sys
import tempfile

BINARY_DIR = os.environ["PD_BINARY_DIR"]
SECONDS = os.environ.get("PD_UNSEEDED_SECONDS", "10")
COV = re.compile(r"(INITED|DONE)\s+cov: (\d+)")


def coverage(args):
    """The fuzzer's last reported edge count and the line it came from."""
    r = subprocess.run(args, capture_output=True, text=True, timeout=600)
    found = [(int(m.group(2)), line.strip()) for line in r.stderr.splitlines() for m in [COV.search(line)] if m]
    if r.returncode != 0 or not found:
        print(r.stderr[-3000:])
        sys.exit("FAIL: %s ended with %d" % (args[0], r.returncode))
    return found[-1]


def main():
    failed = False
    for name in ("bmp_reader", "sound_decode"):
        prog = os.path.join(BINARY_DIR, "tests", "fuzz_" + name)
        seeds = os.path.join(BINARY_DIR, "fuzz-seeds", name)
        alone, _ = coverage([prog, "-runs=0", seeds])
        with tempfile.TemporaryDirectory() as empty:
            nothing, _ = coverage([prog, "-runs=0", empty])
        with tempfile.TemporaryDirectory() as out:
            seeded, seeded_line = coverage([prog, "-max_total_time=" + SECONDS, out, seeds])
        with tempfile.TemporaryDirectory() as empty:
            unseeded, unseeded_line = coverage([prog, "-max_total_time=" + SECONDS, empty])
        print("%s: the seeds alone %d edges; from the seeds, %s s: %d edges (%s); from nothing, %s s: %d edges (%s)"
              % (name, alone, SECONDS, seeded, seeded_line, SECONDS, unseeded, unseeded_line))
        if alone <= nothing:
            print("FAIL: %s's seeds reach no more than the empty input (%d edges)" % (name, nothing))
            failed = True
    sys.exit(1 if failed else 0)


main()
