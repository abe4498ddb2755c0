"""The prices of a game directory's data tree, as the client reads them: the
scripted lobby's shops charge what the client's shops show.

The info files are the compressed ones of the tree's "info" folder (u32 raw
size, then one zlib stream of kind, version text, count and packed records);
the colour change's cost is the text "PD_COLOR_CHANGE_COST" of its text
table. Standard library only."""
import functools
import os
import struct
import zlib

# kind -> (version text, record size)
INFO_FILES = {1: (b"1.3", 161), 2: (b"1.3", 179), 3: (b"1.2", 85), 4: (b"1.0", 45 + 200 * 87)}
NO_EMOTICON = 0xFFFF


def tree_of(ini):
    """The data tree beside a game directory's server.ini."""
    return os.path.join(os.path.dirname(os.path.abspath(ini)), "data", "local", "austr")


def info_records(path, kind):
    """The records of one info file, each as its bytes."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 4:
        raise ValueError("%s: no raw size" % path)
    size, = struct.unpack_from("<I", data)
    raw = zlib.decompress(data[4:])
    version, record = INFO_FILES[kind]
    if len(raw) != size or len(raw) < 24:
        raise ValueError("%s: %d bytes where the head says %d" % (path, len(raw), size))
    got, = struct.unpack_from("<I", raw)
    count, = struct.unpack_from("<i", raw, 20)
    if got != kind or raw[4:20].split(b"\0", 1)[0] != version:
        raise ValueError("%s: not an info file of kind %d, version %s" % (path, kind, version.decode()))
    count = max(count, 0)
    if 24 + count * record > len(raw):
        raise ValueError("%s: %d records do not fit" % (path, count))
    return [raw[24 + i * record:24 + (i + 1) * record] for i in range(count)]


def first_wins(pairs):
    """id -> value, the first of each id kept, as the client's look-ups find it."""
    out = {}
    for key, value in pairs:
        out.setdefault(key, value)
    return out


def text_of(table, key):
    """A text of stringtable.dat ("KEY<TAB>VALUE" lines), or None."""
    with open(table, "rb") as f:
        for line in f.read().split(b"\n"):
            name, tab, value = line.rstrip(b"\r").partition(b"\t")
            if tab and name.decode("latin-1") == key:
                return value.decode("cp949")
    return None


class Prices:
    """What a car, one car's part, an item and an emoticon cost, and the
    colour change (None where the tree has no such thing)."""

    def __init__(self, root):
        self.info = os.path.join(root, "info")
        cars = info_records(os.path.join(self.info, "CarInfo.cri"), 1)
        # car id -> (price, sprite file)
        self.cars = first_wins((struct.unpack_from("<H", r)[0],
                                (struct.unpack_from("<I", r, 150)[0], r[42:74].split(b"\0", 1)[0].decode("latin-1")))
                               for r in cars)
        items = info_records(os.path.join(self.info, "ItemInfo.cri"), 3)
        self.items = first_wins((r[0], struct.unpack_from("<I", r, 1)[0]) for r in items)
        entries = []
        for s in info_records(os.path.join(self.info, "EmotInfo.cre"), 4):
            for i in range(200):
                emoticon, price = struct.unpack_from("<HI", s, 45 + 87 * i)
                if emoticon != NO_EMOTICON:
                    entries.append((emoticon, price))
        self.emoticons = first_wins(entries)
        cost = text_of(os.path.join(self.info, "stringtable.dat"), "PD_COLOR_CHANGE_COST")
        self.colour = int(cost) if cost is not None and cost.strip().isdigit() else None
        self.parts = {}  # car id -> part id -> price, read when first asked

    def car(self, car):
        return self.cars[car][0] if car in self.cars else None

    def part(self, car, part):
        if car not in self.cars:
            return None
        if car not in self.parts:
            # The car's parts file: its sprite file less the extension, ".cri".
            path = os.path.join(self.info, self.cars[car][1][:-4] + ".cri")
            records = info_records(path, 2) if os.path.exists(path) else []
            self.parts[car] = first_wins((r[0], struct.unpack_from("<H", r, 176)[0]) for r in records)
        return self.parts[car].get(part)

    def item(self, item):
        return self.items.get(item)

    def emoticon(self, emoticon):
        return self.emoticons.get(emoticon)


@functools.lru_cache(maxsize=None)
def prices(root):
    """The Prices of a tree, read once a process."""
    return Prices(root)
