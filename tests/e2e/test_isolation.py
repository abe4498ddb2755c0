"""scripts/isolated --net run from a checkout under /tmp, in paths with
blanks: the repository, the working directory and a build tree named by
PD_BINARY_DIR are seen and written as they are, while the X server's lock
files and socket directory stay private both ways. Runs the script again
inside this test's own namespaces, so this test's /tmp is the "machine's"
one the inner run starts from."""
import json
import os
import shutil
import subprocess
import sys

import pdtest

# What the inner run reports: each kept directory's names (and a file it
# writes there), and which of the outer run's X files it sees; then it
# leaves X files of its own.
PROBE = r"""
import json, os, sys
seen = {}
for name in sys.argv[1:]:
    path = os.environ["PROBE_" + name]
    seen[name] = sorted(os.listdir(path))
    with open(os.path.join(path, "written-inside"), "w") as f:
        f.write(name)
x = ["/tmp/.X11-unix/X7", "/tmp/.X7-lock"]
seen["x"] = [p for p in x if os.path.exists(p)]
os.makedirs("/tmp/.X11-unix", exist_ok=True)
for p in ("/tmp/.X11-unix/X8", "/tmp/.X8-lock"):
    open(p, "w").close()
seen["isolated"] = os.environ.get("PD_ISOLATED")
print(json.dumps(seen))
"""


def main():
    if not pdtest.isolate():
        print("SKIP: no namespaces here")
        return 0
    root = pdtest.temp_dir("pd isolation ")
    repo = os.path.join(root, "a checkout")
    kept = {"repository": repo, "cwd": os.path.join(root, "work dir"),
            "build": os.path.join(root, "build dir")}
    for name, path in kept.items():
        os.makedirs(path)
        with open(os.path.join(path, "there-before"), "w") as f:
            f.write(name)
    os.makedirs(os.path.join(repo, "scripts"))
    shutil.copy(os.path.join(pdtest.SOURCE_DIR, "scripts", "isolated"), os.path.join(repo, "scripts"))
    os.makedirs("/tmp/.X11-unix", exist_ok=True)
    for p in ("/tmp/.X11-unix/X7", "/tmp/.X7-lock"):
        open(p, "w").close()

    env = dict(os.environ, PD_BINARY_DIR=kept["build"])
    env.pop("PD_SOURCE_DIR", None)
    env.pop("PD_GAME_DIR", None)
    env.update({"PROBE_" + name: path for name, path in kept.items()})
    r = subprocess.run([os.path.join(repo, "scripts", "isolated"), "--net", sys.executable, "-c", PROBE] + list(kept),
                       cwd=kept["cwd"], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=pdtest.patience(30))
    assert r.returncode == 0, r.stderr.decode("utf-8", "replace")
    seen = json.loads(r.stdout.decode().splitlines()[-1])

    assert seen["isolated"] == "net", seen
    for name, path in kept.items():
        assert "there-before" in seen[name], (name, seen[name])
        with open(os.path.join(path, "written-inside")) as f:
            assert f.read() == name, name
    assert seen["x"] == [], "the inner run sees the outer X files %r" % seen["x"]
    leaked = [p for p in ("/tmp/.X11-unix/X8", "/tmp/.X8-lock") if os.path.exists(p)]
    assert leaked == [], "the inner run's X files are seen outside: %r" % leaked
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
