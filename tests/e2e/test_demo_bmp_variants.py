"""The headless demo (tests/servers/demo.py) on the generated game directory
with its pictures as the tools of the time wrote them, made by ImageMagick:
the login page's and the channel list's backgrounds as paletted RLE8 files
(what it writes for a paletted BMP3), the channel list's join button strip
as a 16-bit 5-6-5 file. The pages it pictures look as they do with the 24-bit
twins of those files (ImageMagick's own decoding of each): the backgrounds
pixel for pixel (but for the car turning in the channel list's preview),
the button within the rounding of 5 and 6 bits; the button is there, and
nothing says a picture failed. The pages of both runs are kept
in build/e2e-bmp-variants/."""
import os
import shutil
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdtest  # noqa: E402

OUT = os.path.join(pdtest.BINARY_DIR, "e2e-bmp-variants")
DEMO = os.path.join(pdtest.SOURCE_DIR, "tests", "servers", "demo.py")
TITLE = os.path.join("data", "local", "austr", "title")

# The file, how ImageMagick writes its variant, and the header that variant
# must have (bits a pixel, compression).
VARIANTS = [
    ("bg_login.bmp", ["-colors", "256", "-type", "Palette", "BMP3:"], (8, 1)),
    ("bg_channel.bmp", ["-colors", "256", "-type", "Palette", "BMP3:"], (8, 1)),
    ("btn_enterchannel.bmp", ["-define", "bmp:subtype=RGB565", "BMP:"], (16, 3)),
]
# The channel list's join button (its strip's first frame) on the frame.
JOIN = (128, 422, 128 + 273 // 3, 422 + 49)
# Its car preview, where the car turns: the picture shows it wherever the
# page's first tick left it.
PREVIEW = (247, 117, 425, 279)


def magick():
    """ImageMagick's convert, or None: a stand-in of another tool would
    write other files."""
    tool = shutil.which("convert")
    if not tool:
        return None
    r = subprocess.run([tool, "-version"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return tool if b"ImageMagick" in r.stdout else None


def header(path):
    with open(path, "rb") as f:
        data = f.read(34)
    return struct.unpack_from("<HI", data, 28)


def make_trees(convert):
    """Two game directories: one with each variant, one with its twin."""
    twins, variants = pdtest.game_copy(), pdtest.game_copy()
    for name, options, want in VARIANTS:
        variant = os.path.join(variants, TITLE, name)
        subprocess.run([convert, os.path.join(twins, TITLE, name)] + options[:-1] + [options[-1] + variant],
                       check=True)
        assert header(variant) == want, (name, header(variant))
        twin = os.path.join(twins, TITLE, name)
        subprocess.run([convert, variant, "-type", "TrueColor", "BMP3:" + twin], check=True)
        assert header(twin) == (24, 0), (name, header(twin))
    return twins, variants


def demo(game, out):
    """The headless demo to the channel list: its pictures of the login page
    and the channel list, and what it printed."""
    env = dict(os.environ, PD_E2E_PATIENCE=str(pdtest.PATIENCE))
    for k in ("DISPLAY", "WAYLAND_DISPLAY", "PDROME_HEADLESS", "PDROME_SHOTS", "PDROME_TRACE", "PDROME_ANSWERS"):
        env.pop(k, None)
    r = subprocess.run([sys.executable, DEMO, "--game", game, "--out", out], env=env, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, timeout=pdtest.patience(120))
    output = r.stdout.decode("utf-8", "replace")
    assert r.returncode == 0 and "demo: pages reached: 0 2" in output, output[-3000:]
    assert "the picture cannot be read" not in output, output[-3000:]
    assert not [e for e in pdtest.read_trace(os.path.join(out, "trace.txt")) if e[0] == "image"], out
    shots = sorted(f for f in os.listdir(out) if f.endswith(".bmp"))
    assert [f[5:-4] for f in shots] == ["page0", "page2"], shots
    return [pdtest.read_bmp(os.path.join(out, f))[2] for f in shots]


def differences(a, b):
    """The pixels of two pictures of the frame that differ: (x, y, rgb of a,
    rgb of b)."""
    out = []
    for y, (ra, rb) in enumerate(zip(a, b)):
        if ra == rb:
            continue
        for x in range(640):
            pa, pb = ra[3 * x:3 * x + 3], rb[3 * x:3 * x + 3]
            if pa != pb:
                out.append((x, y, pa, pb))
    return out


def inside(p, box):
    return box[0] <= p[0] < box[2] and box[1] <= p[1] < box[3]


def main():
    convert = magick()
    if not convert:
        return pdtest.skip("no ImageMagick convert (scripts/setup installs imagemagick)")
    shutil.rmtree(OUT, ignore_errors=True)
    twins, variants = make_trees(convert)
    pages = {}
    for tag, game in (("twins", twins), ("variants", variants)):
        out = os.path.join(OUT, tag)
        pages[tag] = demo(game, out)
    (login_t, channel_t), (login_v, channel_v) = pages["twins"], pages["variants"]
    assert not differences(login_t, login_v), "the RLE8 login background differs from its twin"
    diff = differences(channel_t, channel_v)
    outside = [d for d in diff if not inside(d, JOIN) and not inside(d, PREVIEW)]
    assert not outside, "the RLE8 channel background differs from its twin: %r" % outside[:5]
    # 5-6-5: red and blue within 8 of the twin, green within 4.
    far = [d for d in diff
           if inside(d, JOIN) and any(abs(d[2][i] - d[3][i]) >= (4 if i == 1 else 8) for i in range(3))]
    assert not far, "the 5-6-5 join button differs from its twin: %r" % far[:5]
    # The button is drawn: the page there is not the background under it.
    _, _, back = pdtest.read_bmp(os.path.join(twins, TITLE, "bg_channel.bmp"))
    covered = sum(channel_v[y][3 * x:3 * x + 3] != back[y][3 * x:3 * x + 3]
                  for y in range(JOIN[1], JOIN[3]) for x in range(JOIN[0], JOIN[2]))
    assert covered > (JOIN[2] - JOIN[0]) * (JOIN[3] - JOIN[1]) // 4, "no join button on the channel list"
    print("ok: RLE8 backgrounds as their twins; the 5-6-5 join button within rounding (%d pixels rounded)"
          % len(diff))
    print("pictures saved in", OUT)
    return 0


if __name__ == "__main__":
    sys.exit(main())
