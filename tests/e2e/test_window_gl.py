"""What a window loads: the client in a window under Xvfb, whose X server
offers a client's GL no GPU (no DRI2 or DRI3). Left to choose, the display
presents by the window's own picture and has no GL library in its process
(Mesa's software GL would stay resident, some 50 MB); asked for the
renderer (SDL_FRAMEBUFFER_ACCELERATION 1) it draws with the GL, whose
libraries the same look finds mapped."""
import fnmatch
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdtest  # noqa: E402

# The libraries of a GL: glvnd's and Mesa's front ends, Mesa's drivers
# (one file under the names of every driver, or libgallium), LLVM.
GL = ("libGL*", "libGLX*", "libEGL*", "libOpenGL*", "libGLESv*", "libglapi*", "*dri*", "libLLVM*",
      "libgallium*")

CASES = [
    # (SDL_FRAMEBUFFER_ACCELERATION, the display's trace, whether a GL is mapped)
    (None, ["display", "picture", "surface"], False),
    ("1", ["display", "renderer", "opengl"], True),
]


def mapped_gl(pid):
    with open("/proc/%d/maps" % pid) as f:
        names = {os.path.basename(line.split()[-1]) for line in f if "/" in line}
    return sorted(n for n in names if any(fnmatch.fnmatch(n, p) for p in GL))


def body(env, game, tmp):
    for asked, way, gl in CASES:
        run_env = dict(env)
        run_env.pop("SDL_FRAMEBUFFER_ACCELERATION", None)
        if asked:
            run_env["SDL_FRAMEBUFFER_ACCELERATION"] = asked
        run_tmp = os.path.join(tmp, asked or "own")
        os.makedirs(run_tmp)
        stderr = os.path.join(run_tmp, "stderr.txt")
        c = pdtest.WindowClient(run_env, game, run_tmp, "demo", "GLMAPS", stderr=stderr)
        try:
            assert c.events("display") == [way], "the display took %r, not %r" % (c.events("display"), way)
            libraries = mapped_gl(c.proc.pid)
            if gl:
                assert libraries, "the renderer's GL is not among the client's libraries"
            else:
                assert not libraries, "the picture way has the GL in its process: %r" % libraries
            assert pdtest.wait_for(lambda: 2 in c.pages()), "no channel list: %r" % c.events("page")
            # Nothing loaded later either (the first frames, the lobby).
            assert bool(mapped_gl(c.proc.pid)) == gl, mapped_gl(c.proc.pid)
        finally:
            c.stop()
        reports = pdtest.sanitizer_reports(stderr)
        assert not reports, reports
        print("ok:", way, "GL mapped" if gl else "no GL mapped")


def main():
    pdtest.isolate()
    return pdtest.window_test(None, "pdglmaps.", body)


if __name__ == "__main__":
    sys.exit(main())
