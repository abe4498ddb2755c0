"""scripts/isolated --net run from a checkout under /tmp, in paths with
blanks: the repository, the working directory and the trees named by
PD_SOURCE_DIR, PD_BINARY_DIR and PD_GAME_DIR are seen and written as they
are, by the names they are given and by their real paths, also when those
names lead through symbolic links (a link in /tmp to a directory in or
outside /tmp, a link outside /tmp into it, a linked parent, a chain of
relative links); the X server's lock files and socket directory stay
private both ways. Runs the script again inside this test's own
namespaces, so this test's /tmp is the "machine's" one the inner runs
start from."""
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

import pdtest

# What an inner run reports: for each named directory, the names seen
# through its name and through its real path (and it writes a file through
# its name), and which of the outer run's X files it sees; then it leaves X
# files of its own.
PROBE = r"""
import json, os, sys
seen = {}
for label, (named, real) in json.loads(sys.argv[1]).items():
    seen[label] = {"named": sorted(os.listdir(named)), "real": sorted(os.listdir(real))}
    with open(os.path.join(named, "written-inside " + label), "w") as f:
        f.write(label)
x = ["/tmp/.X11-unix/X7", "/tmp/.X7-lock"]
seen["x"] = [p for p in x if os.path.exists(p)]
os.makedirs("/tmp/.X11-unix", exist_ok=True)
for p in ("/tmp/.X11-unix/X8", "/tmp/.X8-lock"):
    open(p, "w").close()
seen["isolated"] = os.environ.get("PD_ISOLATED")
print(json.dumps(seen))
"""

# Each layout: the real directories, the links (path, text; "T" is the
# case's directory under /tmp, "U" /tmp itself (the name made unique), "O"
# a directory outside /tmp), and the names the run
# is given: repository (the script is started from it), cwd, and the trees
# of PD_SOURCE_DIR ("source"), PD_BINARY_DIR ("build") and PD_GAME_DIR
# ("game").
LAYOUTS = [
    ("plain directories",
     ["T/a checkout", "T/work dir", "T/build dir"], [],
     {"repository": "T/a checkout", "cwd": "T/work dir", "build": "T/build dir"}),
    ("a checkout named by a link in /tmp to /tmp, run from there, its build tree inside",
     ["T/pd real/repo", "T/pd real/repo/build", "T/pd real/repo/build/game dir"], [("U/pd link", "T/pd real/repo")],
     {"repository": "U/pd link", "cwd": "U/pd link", "source": "U/pd link", "build": "U/pd link/build",
      "game": "U/pd link/build/game dir"}),
    ("a build tree under a parent named by a relative link",
     ["T/a checkout", "T/real parent/build dir"], [("T/linked parent", "real parent")],
     {"repository": "T/a checkout", "cwd": "T/a checkout", "build": "T/linked parent/build dir"}),
    ("a working directory and a game tree named by links in /tmp to directories outside it",
     ["T/a checkout", "O/work dir", "O/game dir"], [("T/work link", "O/work dir"), ("T/game link", "O/game dir")],
     {"repository": "T/a checkout", "cwd": "T/work link", "game": "T/game link"}),
    ("a build tree named by a link outside /tmp to a directory in it",
     ["T/a checkout", "T/build dir"], [("O/build link", "T/build dir")],
     {"repository": "T/a checkout", "cwd": "T/a checkout", "build": "O/build link"}),
    ("a link in the checkout to a tree elsewhere in /tmp, through a second link",
     ["T/a checkout", "T/elsewhere/build dir"],
     [("T/a checkout/build", "../hop"), ("T/hop", "T/elsewhere/build dir")],
     {"repository": "T/a checkout", "cwd": "T/a checkout", "build": "T/a checkout/build"}),
]
ENV_OF = {"source": "PD_SOURCE_DIR", "build": "PD_BINARY_DIR", "game": "PD_GAME_DIR"}


def run_layout(what, dirs, links, named, roots):
    def at(path):
        head, _, rest = path.partition("/")
        return roots[head] + rest if head == "U" else os.path.join(roots[head], rest)

    for head in ("T", "O"):
        os.makedirs(roots[head])
    for d in dirs:
        os.makedirs(at(d))
        with open(os.path.join(at(d), "there-before"), "w") as f:
            f.write(d)
    for path, text in links:
        os.symlink(at(text) if text[:2] in ("T/", "U/", "O/") else text, at(path))
    real = [d for d in dirs if os.path.realpath(at(named["repository"])) == os.path.realpath(at(d))][0]
    os.makedirs(os.path.join(at(real), "scripts"))
    shutil.copy(os.path.join(pdtest.SOURCE_DIR, "scripts", "isolated"), os.path.join(at(real), "scripts"))

    probe = {label: [at(path), os.path.realpath(at(path))] for label, path in named.items()}
    env = dict(os.environ, PWD=at(named["cwd"]))
    for label, var in ENV_OF.items():
        env.pop(var, None)
        if label in named:
            env[var] = at(named[label])
    r = subprocess.run([os.path.join(at(named["repository"]), "scripts", "isolated"), "--net", sys.executable, "-c",
                        PROBE, json.dumps(probe)], cwd=at(named["cwd"]), env=env, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, timeout=pdtest.patience(30))
    assert r.returncode == 0, (what, r.stderr.decode("utf-8", "replace"))
    seen = json.loads(r.stdout.decode().splitlines()[-1])

    assert seen["isolated"] == "net", (what, seen)
    for label, (name, path) in probe.items():
        for way in ("named", "real"):
            assert "there-before" in seen[label][way], (what, label, way, seen[label])
        with open(os.path.join(path, "written-inside " + label)) as f:
            assert f.read() == label, (what, label)
    assert seen["x"] == [], "%s: the inner run sees the outer X files %r" % (what, seen["x"])
    leaked = [p for p in ("/tmp/.X11-unix/X8", "/tmp/.X8-lock") if os.path.exists(p)]
    assert leaked == [], "%s: the inner run's X files are seen outside: %r" % (what, leaked)


def main():
    if not pdtest.isolate():
        return pdtest.skip("no namespaces here")
    root = pdtest.temp_dir("pd isolation ")
    # Outside /tmp: in the build tree (when that tree lies in /tmp itself,
    # these layouts are ones of links within /tmp).
    os.makedirs(pdtest.BINARY_DIR, exist_ok=True)
    outside = tempfile.mkdtemp(prefix="pd isolation ", dir=pdtest.BINARY_DIR)
    try:
        os.makedirs("/tmp/.X11-unix", exist_ok=True)
        for p in ("/tmp/.X11-unix/X7", "/tmp/.X7-lock"):
            open(p, "w").close()
        for n, (what, dirs, links, named) in enumerate(LAYOUTS):
            roots = {"T": os.path.join(root, "case %d" % n), "O": os.path.join(outside, "case %d" % n),
                     "U": "%s case %d " % (root, n)}
            run_layout(what, dirs, links, named, roots)
    finally:
        for n in range(len(LAYOUTS)):
            for name in glob.glob(glob.escape("%s case %d " % (root, n)) + "*"):
                os.unlink(name)
        if os.environ.get("PD_KEEP_GAME") != "1":
            shutil.rmtree(outside, True)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
