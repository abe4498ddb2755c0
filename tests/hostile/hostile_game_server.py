#!/usr/bin/env python3
"""The scripted game server (tests/servers/game_server.py) with a hostile
race: the race scenario as it is, plus, once the clock runs, messages of one
category sent to the client at frames spread over the race.

    hostile_game_server.py --scenario hostile:kind=<kind>,seed=<n>[,count=<n>][,race args...]

Kinds:
  nonfinite   car states, item events and ball states (own car and others)
              with NaN, infinite, huge or off-track floats
  ids         every message with numbers at the edges of their fields
              (car ids 8 and above, items, boxes, emoticons, counts)
  short       every message cut short
  garbled     bytes at random under every type, known or not; a session in
              four ends with a broken frame (the link is lost)
  duplicates  the join result, the standings, goals and kick-offs again,
              every relay sent twice, and near the end the clock start
              again (the link then ends by the drift rule)
  flood       bursts of hundreds of messages in one frame (relays, time
              syncs, emoticons, a large unknown type)
  mixed       each message of a kind drawn at random
The other arguments are the race scenario's (mode, race_ms, bots, ...)."""
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "servers"))

import game_server  # noqa: E402
import mutate  # noqa: E402
from scripted import Scenario, int_arg  # noqa: E402

KINDS = ("nonfinite", "ids", "short", "garbled", "duplicates", "flood")
FLOAT_MESSAGES = ("CarStateUpdate", "ItemEventRelay", "BallStateRelay")
# A second RaceClockStart restarts the client's race clock, and the next
# TimeSync then finds it over 1.6 s off and ends the link, as it should, as
# does a TimeSync of random bytes: the one comes among the duplicates only,
# the other not among the garbled, so that the other kinds reach a race.
ANY = [m for m in game_server.MESSAGES if m.name != "RaceClockStart"]
LINK_ENDERS = (18, 23)
LAST_FRAME = 400  # hostile messages fall in frames 5 .. this


class HostileRace(game_server.Race):
    def __init__(self, args):
        super().__init__(args)
        self.kind = args.get("kind", "mixed")
        self.count = int_arg(args, "count", 300)
        self.rng = random.Random(int_arg(args, "seed", 1))

    def hostile(self, kind, frame):
        """(type, payload) of one hostile message of a kind, sent at a frame
        (which its frame fields name, most of the time)."""
        rng = self.rng
        # A frame the history no longer holds (or a clock 1.6 s off) rightly
        # ends the link, and with it the session's messages: such frames are
        # rare here, so most of the messages reach a running race.
        hints = {"frame": frame, "time": frame * game_server.FRAME_MS}
        if kind == "nonfinite":
            m = game_server.MESSAGE_TABLE[rng.choice(FLOAT_MESSAGES)]
            return m.type, mutate.payload(m, rng, "nonfinite", hints, 0.995)
        if kind == "garbled":
            t = rng.choice([n for n in range(256) if n not in LINK_ENDERS]) if rng.random() < 0.3 else \
                rng.choice([m.type for m in ANY if m.type not in LINK_ENDERS])
            return t, mutate.payload(None, rng, "garbled")
        m = rng.choice(ANY)
        return m.type, mutate.payload(m, rng, kind, hints, 0.995)

    def schedule(self, ctx):
        kind = self.kind
        rng = self.rng
        frames = sorted(rng.randrange(5, LAST_FRAME) for _ in range(self.count))
        for frame in frames:
            k = rng.choice(KINDS) if kind == "mixed" else kind
            if k == "duplicates":
                self.at_frame(ctx, frame, lambda: self.duplicate(ctx))
                continue
            if k == "flood":
                if rng.random() < 0.05:
                    self.at_frame(ctx, frame, lambda f=frame: self.flood(ctx, f))
                continue
            t, p = self.hostile(k, frame)
            self.at_frame(ctx, frame, lambda t=t, p=p: ctx.send_item({"raw_type": t, "payload": p.hex()}))
        if kind == "garbled" and rng.random() < 0.25:
            # A frame shorter than its header: the client loses the link.
            self.at_frame(ctx, LAST_FRAME, lambda: ctx.send_item({"raw_frame": "0200"}))
        if kind in ("duplicates", "mixed"):
            # The clock started again: the link ends by the drift rule 1.6 s on.
            self.at_frame(ctx, LAST_FRAME - 60, lambda: ctx.send("RaceClockStart"))

    def duplicate(self, ctx):
        choice = self.rng.randrange(4)
        ms = self.server_ms()
        if choice == 0:
            ctx.send("GameJoinResult", result=self.rng.choice((0, 0, 3)))
        elif choice == 1:
            ctx.send("RaceStandings", entries=[{"car": c, "frame": 400} for c in (0, 1)], team={})
        elif choice == 2:
            ctx.send("GoalNotice", frame=ms // game_server.FRAME_MS, side=self.rng.randrange(3), car=self.rng.randrange(9))
        else:
            ctx.send("KickOff", frame=ms // game_server.FRAME_MS, car=self.rng.randrange(9), time=ms)

    def flood(self, ctx, frame):
        # The client takes at most 4096 bytes a step (about 100 kB/s): more
        # delays the time syncs behind them until the link ends by the drift
        # rule, so the large messages are few.
        ctx.send_item({"raw_type": 200, "payload": "ee" * 4000})
        for _ in range(self.rng.choice((100, 300, 600))):
            choice = self.rng.randrange(3)
            if choice == 0:
                ctx.send("InputRelay", car=self.rng.randrange(8), frame=frame, bits=self.rng.randrange(16))
            elif choice == 1:
                ms = self.server_ms()
                ctx.send("TimeSync", frame=ms // game_server.FRAME_MS, time=ms)
            else:
                ctx.send("EmoticonRelay", command=14, object=40 + self.rng.randrange(80))

    def start_client(self, ctx):
        super().start_client(ctx)
        self.schedule(ctx)

    def relay(self, name, **fields):
        super().relay(name, **fields)
        if self.kind in ("duplicates", "mixed") and self.rng.random() < 0.5:
            super().relay(name, **fields)


@game_server.scenario("hostile")
def _hostile(args):
    race = HostileRace(args)

    def handler(name):
        return lambda ctx, req: getattr(race, "on_" + name)(ctx, req)

    names = [m[3:] for m in dir(game_server.Race) if m.startswith("on_") and m != "on_close"]
    return Scenario(handlers={n: handler(n) for n in names}, on_close=race.on_close)


if __name__ == "__main__":
    sys.exit(game_server.main())
