"""What the seeds give the fuzzers.

    seed_coverage.py           the seeds pd_fuzzseeds writes, then the edge
                               counts of the BMP and sound fuzzers
    seed_coverage.py --seeds   the seeds only (no fuzzer needed)

The seeds: every fuzz target of tests/fuzz has at least two, and the seeds of
the two dispatch targets hold every message type the lobby and the game
server send, each decoding by the scripted servers' tables (written apart
from the client, so a seed that drifts from the wire layout shows here).

The edge counts (fuzzers that found little from an empty corpus): the log
shows the fuzzer's own edge counts ("cov:") of the seeds alone, of a short
run from the seeds and of a run of the same length from nothing. A run's
reach varies with luck, so only the seeds are held to a bound: alone they
must reach more than the empty input does, which catches seeds that the
reader refuses at its first check."""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "servers"))

import game_server  # noqa: E402
import lobby_messages  # noqa: E402

BINARY_DIR = os.environ["PD_BINARY_DIR"]
SECONDS = os.environ.get("PD_UNSEEDED_SECONDS", "10")
COV = re.compile(r"(INITED|DONE)\s+cov: (\d+)")


def lobby_frames(data):
    """(type, payload) of a lobby_dispatch input: a state byte, then a type,
    a u16 length and the payload; type 254 is a typed line (u8 length)."""
    out, pos = [], 1
    while pos < len(data):
        t = data[pos]
        pos += 1
        if t == 254:
            pos += 1 + (data[pos] if pos < len(data) else 0)
            continue
        n = int.from_bytes(data[pos:pos + 2], "little")
        out.append((t, data[pos + 2:pos + 2 + n]))
        pos += 2 + n
    return out


def game_frames(data):
    """(type, payload) of a game_dispatch input: a type, a u8 length and the
    payload; type 255 is a race step."""
    out, pos = [], 0
    while pos < len(data):
        t = data[pos]
        pos += 1
        if t == 255:
            continue
        n = data[pos] if pos < len(data) else 0
        out.append((t, data[pos + 1:pos + 1 + n]))
        pos += 1 + n
    return out


def check_messages(seeds, target, frames, table):
    """Every type of the table in the target's seeds, each payload decoding
    by its layout with nothing left over; the failures as texts."""
    failures, seen = [], set()
    folder = os.path.join(seeds, target)
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            for t, payload in frames(f.read()):
                m = table.get(t)
                if m is None:
                    failures.append("%s/%s: type %d is no message" % (target, name, t))
                    continue
                try:
                    _, extra = lobby_messages.decode(m, payload)
                except ValueError as e:
                    failures.append("%s/%s: %s does not decode: %s" % (target, name, m.name, e))
                    continue
                if extra:
                    failures.append("%s/%s: %s has %d bytes past its layout" % (target, name, m.name, len(extra)))
                seen.add(t)
    for t in sorted(t for t in set(table.by_type) - seen if not table.by_type[t].servers_only):
        failures.append("%s: no seed holds %s (%d)" % (target, table.by_type[t].name, t))
    return failures, len(seen)


def check_seeds():
    with tempfile.TemporaryDirectory() as seeds:
        r = subprocess.run([os.path.join(BINARY_DIR, "tests", "pd_fuzzseeds"), seeds], capture_output=True, text=True)
        if r.returncode != 0:
            sys.exit("FAIL: pd_fuzzseeds ended with %d: %s" % (r.returncode, r.stderr))
        failures = []
        targets = sorted(f[:-4] for f in os.listdir(HERE) if f.endswith(".cpp"))
        for target in targets:
            folder = os.path.join(seeds, target)
            count = len(os.listdir(folder)) if os.path.isdir(folder) else 0
            print("%s: %d seeds" % (target, count))
            if count < 2:
                failures.append("%s has %d seeds" % (target, count))
        for target, frames, table in (("lobby_dispatch", lobby_frames, lobby_messages.MESSAGE_TABLE),
                                      ("game_dispatch", game_frames, game_server.MESSAGE_TABLE)):
            found, types = check_messages(seeds, target, frames, table)
            print("%s: %d message types of %d" % (target, types, len(table.by_type)))
            failures += found
        for f in failures:
            print("FAIL: " + f)
        return not failures


def coverage(args):
    """The fuzzer's last reported edge count and the line it came from."""
    r = subprocess.run(args, capture_output=True, text=True, timeout=600)
    found = [(int(m.group(2)), line.strip()) for line in r.stderr.splitlines() for m in [COV.search(line)] if m]
    if r.returncode != 0 or not found:
        print(r.stderr[-3000:])
        sys.exit("FAIL: %s ended with %d" % (args[0], r.returncode))
    return found[-1]


def check_edges():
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
    return not failed


def main():
    ok = check_seeds()
    if "--seeds" not in sys.argv[1:]:
        ok = check_edges() and ok
    sys.exit(0 if ok else 1)


main()
