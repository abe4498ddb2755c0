#!/usr/bin/env python3
"""The scripted game server: accepts the join, answers the time probe, logs
every message, relays the client's reports and plays a short scripted race.

    game_server.py [--ini server.ini] [--port N] [--port-file F] [--log F]
                   [--key-index K] [--once]
                   [--scenario race[:ARGS] | join-refused:<code> | silent | FILE.json | FILE.py]

The first line on stdout is "PORT <n>". See README.md for the scenarios.
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import scripted  # noqa: E402
from lobby_messages import Message, Table, f32, i8, i16, lst, raw, struct, u8, u32  # noqa: E402
from scripted import Scenario, int_arg, list_arg  # noqa: E402

FRAME_MS = 40

CAR_STATE = [u32("frame"), u32("time"), u8("car"), f32("x"), f32("z"), f32("heading"), f32("vx"), f32("vz"),
             u8("flags")]
ITEM_EVENT = [u8("spare"), u8("state"), u32("frame"), u8("item"), u8("target", 255), u8("spare2"), f32("x"),
              f32("z"), f32("heading")]
BALL_STATE = [u8("state"), u32("frame"), u8("holder", 255), f32("push"), f32("x"), f32("z"), f32("vx"), f32("vz"),
              f32("heading")]
RESULT_ENTRY = [u8("car", 255), i16("money"), u32("frame"), u8("hundredths"), i8("experience")]
TEAM_RESULT = [u8("winner"), i8("win_experience"), i16("win_money"), i8("lose_experience"), i16("lose_money")]
EMOTICON = [u8("command", 14), u8("object"), raw("data", 12)]
ITEM_HIT = [u8("car"), u8("item"), u8("granted"), u8("box"), u32("frame")]

# Client to game server.
REQUESTS = [
    Message(1, "GameJoinRequest", [u8("channel"), ("u16", "room", 0), u8("slot")]),
    Message(4, "CarStateUpdate", CAR_STATE),
    Message(5, "GameReady", []),
    Message(6, "InputChange", [u32("frame"), u8("bits")]),
    Message(7, "ItemEventReport", ITEM_EVENT),
    Message(9, "CarFinished", [u32("frame"), u8("random")]),
    Message(10, "LeaveRace", []),
    Message(11, "TimeRequest", [u32("time")]),
    Message(13, "EmoticonRequest", EMOTICON),
    Message(14, "BallStateReport", BALL_STATE),
    Message(15, "GoalReport", [u32("frame"), u8("side"), u8("car")]),
    Message(16, "ItemHitReport", ITEM_HIT),
    Message(17, "BattleHitReport", []),
]

# Game server to client. RaceStandings has two layouts under type 22: the
# race one, and ArenaStandings for soccer and battle maps.
MESSAGES = [
    Message(1, "GameJoinResult", [u8("result")]),
    Message(4, "CarStateUpdate", CAR_STATE),
    Message(18, "RaceClockStart", []),
    Message(19, "InputRelay", [u8("car"), u32("frame"), u8("bits")]),
    Message(20, "ItemEventRelay", ITEM_EVENT),
    Message(22, "RaceStandings", [lst("entries", "u8", RESULT_ENTRY), struct("team", TEAM_RESULT)]),
    Message(22, "ArenaStandings", [u8("end_kind"), struct("team", TEAM_RESULT), u8("score0"), u8("score1")],
            alias=True),
    Message(23, "TimeSync", [u32("frame"), u32("time")]),
    Message(24, "TimeEcho", [u32("time")]),
    Message(25, "EmoticonRelay", EMOTICON),
    Message(26, "BallStateRelay", BALL_STATE),
    Message(27, "GoalNotice", [u32("frame"), u8("side"), u8("car")]),
    Message(28, "KickOff", [u32("frame"), u8("car"), u32("time")]),
    Message(29, "ItemHitRelay", ITEM_HIT),
]

REQUEST_TABLE = Table(REQUESTS)
MESSAGE_TABLE = Table(MESSAGES)


class Race:
    """One connection's race: join, clock, relays and standings."""

    def __init__(self, args):
        self.mode = int_arg(args, "mode", 0)
        self.join_result = int_arg(args, "join", 0)
        self.clock_ms = int_arg(args, "clock_ms", 200)
        self.sync_ms = int_arg(args, "sync_ms", 1000)
        self.race_ms = int_arg(args, "race_ms", 0)
        self.bots = list_arg(args, "bots", [])
        self.grant = int_arg(args, "grant", 1)
        self.car = None
        self.clock_start = None
        self.finished = {}
        self.standings_sent = False

    def server_ms(self):
        return int((time.monotonic() - self.clock_start) * 1000) if self.clock_start is not None else 0

    def on_TimeRequest(self, ctx, req):
        ctx.send("TimeEcho", time=req["time"])

    def on_GameJoinRequest(self, ctx, req):
        self.car = req["slot"]
        ctx.send("GameJoinResult", result=self.join_result)

    def on_GameReady(self, ctx, req):
        ctx.later(self.clock_ms, lambda: self.start_clock(ctx))

    def start_clock(self, ctx):
        ctx.send("RaceClockStart")
        self.clock_start = time.monotonic()
        if self.sync_ms:
            ctx.later(self.sync_ms, lambda: self.sync(ctx))
        # The other cars of the race: an input change and a state each, as
        # their clients' reports would come back relayed.
        for i, bot in enumerate(self.bots):
            ctx.later(100 + 50 * i, lambda bot=bot: ctx.send("InputRelay", car=bot, frame=5, bits=0x01))
            ctx.later(300 + 50 * i, lambda bot=bot: ctx.send(
                "CarStateUpdate", frame=10, time=self.server_ms(), car=bot, x=10.0 * bot, z=20.0, heading=0.0,
                vx=0.0, vz=5.0, flags=0))
        if self.race_ms:
            ctx.later(self.race_ms, lambda: self.standings(ctx))

    def sync(self, ctx):
        if self.standings_sent:
            return
        ms = self.server_ms()
        ctx.send("TimeSync", frame=ms // FRAME_MS, time=ms)
        ctx.later(self.sync_ms, lambda: self.sync(ctx))

    def standings(self, ctx):
        if self.standings_sent:
            return
        self.standings_sent = True
        team = {"winner": 0, "win_experience": 2, "win_money": 100, "lose_experience": 1, "lose_money": 10}
        if self.mode == 0:
            entries = []
            cars = ([self.car] if self.car is not None else []) + [b for b in self.bots if b != self.car]
            for car in cars:
                frame = self.finished.get(car, 0)
                entries.append({"car": car, "money": 100 if frame else 0, "frame": frame,
                                "experience": 2 if frame else 0})
            ctx.send("RaceStandings", entries=entries, team=team)
        else:
            ctx.send("ArenaStandings", end_kind=0, team=team, score0=1, score1=0)

    # -- relays: every report goes back to its sender
    def on_InputChange(self, ctx, req):
        ctx.send("InputRelay", car=self.car if self.car is not None else 0, frame=req["frame"], bits=req["bits"])

    def on_CarStateUpdate(self, ctx, req):
        ctx.send("CarStateUpdate", **req.fields)

    def on_ItemEventReport(self, ctx, req):
        ctx.send("ItemEventRelay", **req.fields)

    def on_EmoticonRequest(self, ctx, req):
        ctx.send("EmoticonRelay", **req.fields)

    def on_BallStateReport(self, ctx, req):
        ctx.send("BallStateRelay", **req.fields)

    def on_GoalReport(self, ctx, req):
        ctx.send("GoalNotice", **req.fields)

    def on_ItemHitReport(self, ctx, req):
        ctx.send("ItemHitRelay", **dict(req.fields, granted=self.grant))

    def on_CarFinished(self, ctx, req):
        self.finished[self.car] = req["frame"]
        if self.mode == 0:
            self.standings(ctx)

    def on_LeaveRace(self, ctx, req):
        pass

    def on_BattleHitReport(self, ctx, req):
        pass


SCENARIOS = {}


def scenario(name):
    def register(fn):
        SCENARIOS[name] = fn
        return fn
    return register


def race_scenario(args):
    def on_connect(ctx):
        ctx.vars["race"] = Race(args)

    def handler(name):
        return lambda ctx, req: getattr(ctx.vars["race"], "on_" + name)(ctx, req)

    names = [m[3:] for m in dir(Race) if m.startswith("on_")]
    return Scenario(handlers={n: handler(n) for n in names}, on_connect=on_connect)


@scenario("race")
def _race(args):
    return race_scenario(args)


@scenario("join-refused")
def _join_refused(args):
    return race_scenario(dict(args, join=args.get("arg", "1")))


@scenario("silent")
def _silent(args):
    return Scenario()


def main(argv=None):
    p = scripted.common_arguments("The scripted game server.")
    p.add_argument("--scenario", default="race", help="built-in name[:args], a .json file or a .py module")
    args = p.parse_args(argv)
    return scripted.run_main(args, SCENARIOS, REQUEST_TABLE, MESSAGE_TABLE, {})


if __name__ == "__main__":
    sys.exit(main())
