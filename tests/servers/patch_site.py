"""The launcher demo's patch site, written into a directory for
patch_server.py (--demo-site) to serve:

  patch/                   the patch directory (--root)
    patched/readme.txt     a file the launcher fetches as it is
    patched/pack.zip       an archive it fetches, unpacks into patched/ and
                           deletes (pack/notes.txt and pack/banner.png)
    recent.ntc             the news page's address, on its first line
  web/                     what the web port serves (--web)
    news/index.html        the news page, with its pictures beside it
  list.json                the script whose "list" is the file list

The file list names each file with its time and size; the archive's line
names one of the files it holds as the local file, so the launcher fetches
the archive while that file is missing or differs."""
import io
import json
import os
import shutil
import struct
import time
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
PICTURES = os.path.join(os.path.dirname(HERE), "fixtures", "news")

README = "이 파일은 데모 패치 서버가 보냈습니다.\r\nThis file came from the demo's patch server.\r\n"
NOTES = "압축 파일에서 풀린 파일입니다.\r\nUnpacked from patched\\pack.zip.\r\n"

NEWS = """<html><head><meta charset="utf-8"><title>Plinkerdrome news</title></head>
<body bgcolor="#10284a" text="#ffffff" link="#ffd040" style="margin:4px">
<img src="banner.png" width="360" height="36">
<p style="margin:4px 0"><b>새 소식</b> &bull; 데모 패치 서버의 소식 페이지입니다.</p>
<p style="margin:4px 0"><img src="quad.gif" width="40" height="30"> 새 트랙이 열렸습니다.
<img src="quad.jpg" width="40" height="30"> 새 카트가 나왔습니다.</p>
<p style="margin:4px 0">The launcher fetched patched\\readme.txt and unpacked patched\\pack.zip;
this page's close button (top right) starts the game.</p>
</body></html>
"""


def png(width, height, pixel):
    """An 8-bit RGB PNG of pixel(x, y) -> (r, g, b)."""
    raw = b"".join(b"\0" + bytes(c for x in range(width) for c in pixel(x, y)) for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def banner():
    """A chequered flag of a banner: an orange to red band with chequers at its ends."""
    def pixel(x, y):
        if x < 36 or x >= 324:
            return (255, 255, 255) if (x // 6 + y // 6) % 2 else (0, 0, 0)
        t = (x - 36) / 288.0
        return (255, int(160 * (1 - t)) + 40, 32)
    return png(360, 36, pixel)


def write(path, data, when):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    os.utime(path, (when, when))


def build(site, news_url):
    """Writes the site into site (made anew) with recent.ntc naming
    news_url; returns (patch directory, web directory, script path)."""
    shutil.rmtree(site, ignore_errors=True)
    patch, web = os.path.join(site, "patch"), os.path.join(site, "web")
    # One time for every file and archive entry, in whole even seconds as a
    # zip entry keeps it: what the launcher sets on a file it fetched or
    # unpacked is then the listed time, and a second run fetches nothing.
    when = int(time.time()) & ~1
    stamp = time.strftime("%Y%m%d%H%M%S", time.localtime(when))
    readme, notes, ntc = README.encode("utf-8"), NOTES.encode("utf-8"), (news_url + "\r\n").encode("ascii")
    pack = io.BytesIO()
    with zipfile.ZipFile(pack, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in (("pack/notes.txt", notes), ("pack/banner.png", banner())):
            z.writestr(zipfile.ZipInfo(name, time.localtime(when)[:6]), data, zipfile.ZIP_DEFLATED)
    write(os.path.join(patch, "patched", "readme.txt"), readme, when)
    write(os.path.join(patch, "patched", "pack.zip"), pack.getvalue(), when)
    write(os.path.join(patch, "recent.ntc"), ntc, when)
    write(os.path.join(web, "news", "index.html"), NEWS.encode("utf-8"), when)
    write(os.path.join(web, "news", "banner.png"), banner(), when)
    for name in ("quad.gif", "quad.jpg"):
        with open(os.path.join(PICTURES, name), "rb") as f:
            write(os.path.join(web, "news", name), f.read(), when)
    rows = [
        [".\\patched\\readme.txt", stamp, len(readme), 0, ".\\patched\\readme.txt"],
        [".\\patched\\pack\\notes.txt", stamp, len(notes), 0, ".\\patched\\pack.zip"],
        [".\\recent.ntc", stamp, len(ntc), 0, ".\\recent.ntc"],
    ]
    script = os.path.join(site, "list.json")
    with open(script, "w") as f:
        json.dump({"list": rows}, f, indent=1)
    return patch, web, script
