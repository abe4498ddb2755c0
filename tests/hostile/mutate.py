"""Hostile payloads made from the scripted servers' message tables: for any
message layout, field values of one category, encoded by the servers' own
codec (lobby_messages), or the encoded bytes cut short, or bytes at random.

Categories:
  nonfinite   floats NaN, infinite, huge or off the track; the rest plausible
  ids         numbers where the client indexes: ids, slots, rooms, counts at
              the edges of their fields (255, 0xFFFF, 8, 200, 550 ...)
  short       a plausible payload cut anywhere before its end
  garbled     bytes at random, of random length
  plain       plausible values throughout (for duplicates and floods)
Every choice comes from the caller's random.Random, so a seed repeats a run."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "servers"))

import lobby_messages as lm  # noqa: E402

BITS = {"u8": 8, "i8": 8, "u16": 16, "i16": 16, "u32": 32, "i32": 32}
FLOATS = (float("nan"), float("inf"), float("-inf"), 3e38, -3e38, 1e30, 15361.0, -20000.0, 1e7)
EDGES = (0, 1, 7, 8, 9, 14, 15, 39, 40, 99, 100, 119, 120, 128, 199, 200, 254, 255, 256, 549, 550,
         0x7FFF, 0x8000, 0xFFFE, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF)


def scalar(kind, rng, category):
    if kind == "f32":
        if category == "nonfinite" and rng.random() < 0.6:
            return rng.choice(FLOATS)
        return rng.uniform(-15000.0, 15000.0)
    bits = BITS[kind]
    if category == "ids" and rng.random() < 0.7:
        return rng.choice(EDGES) & ((1 << bits) - 1)
    return rng.choice((0, 1, 2, 3, rng.randrange(1 << min(bits, 16)), rng.getrandbits(bits)))


def text(rng, limit):
    n = min(limit, rng.choice((0, 1, 5, 20, 60, 255, 300)))
    return bytes(rng.randrange(1, 256) for _ in range(n))


def fields(layout, rng, category, hints=None, depth=0, hint_rate=0.85):
    """Values for every field of a layout. hints: field name -> a plausible
    value, taken hint_rate of the time (the current frame, so that a record
    is not simply too old for the race to use: the race rightly gives up its
    link on the first record it can no longer place)."""
    out = {}
    hints = hints or {}
    for f in layout:
        kind = f[0]
        if kind in ("when", "unless"):
            out.update(fields(f[3], rng, category, hints, depth, hint_rate))
            continue
        if kind == "optional":
            if rng.random() < 0.5:
                out.update(fields(f[1], rng, category, hints, depth, hint_rate))
            continue
        name = f[1]
        if name in hints and kind in lm.SCALARS and rng.random() < hint_rate:
            out[name] = hints[name]
        elif kind in lm.SCALARS:
            out[name] = scalar(kind, rng, category)
        elif kind == "str8":
            out[name] = text(rng, 255)
        elif kind == "str16":
            out[name] = text(rng, 2000)
        elif kind == "fixed":
            out[name] = text(rng, f[2])
        elif kind == "bytes":
            out[name] = bytes(rng.getrandbits(8) for _ in range(f[2]))
        elif kind == "array":
            out[name] = [scalar(f[2], rng, category) for _ in range(f[3])]
        elif kind == "list":
            limit = 255 if f[2] == "u8" else 600
            n = min(limit, rng.choice((0, 1, 2, 3, 8, 40)) if depth == 0 else rng.choice((0, 1, 2)))
            if category == "ids" and rng.random() < 0.2:
                n = limit
            item = f[3]
            if isinstance(item, str):
                out[name] = [scalar(item, rng, category) for _ in range(n)]
            else:
                out[name] = [fields(item, rng, category, hints, depth + 1, hint_rate) for _ in range(n)]
        elif kind == "struct":
            out[name] = fields(f[2], rng, category, hints, depth + 1, hint_rate)
    return out


def payload(message, rng, category, hints=None, hint_rate=0.85):
    """The payload bytes of message (a lobby_messages.Message) for a category."""
    if category == "garbled":
        return bytes(rng.getrandbits(8) for _ in range(rng.choice((0, 1, 2, 3, 7, 30, 200, 1000, 4000))))
    data = lm.encode(message, fields(message.layout, rng, "plain" if category == "short" else category, hints,
                                     hint_rate=hint_rate))
    if category == "short":
        return data[:rng.randrange(len(data))] if data else b""
    return data[:4092]
