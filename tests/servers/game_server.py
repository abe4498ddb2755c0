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
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import scripted  # noqa: E402
from lobby_messages import Message, Table, decode, f32, i8, i16, lst, raw, struct, u8, u32  # noqa: E402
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
    # The scripted servers' own link, never the client's: the lobby server
    # watches the car of its client (see RaceLeft), and names the room's game
    # mode and the cars of its members that no client drives.
    Message(100, "LobbyWatch", [u8("car"), u8("mode"), lst("bots", "u8", [u8("car")])], servers_only=True),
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
    # To a lobby server watching the car: its client left the race (its
    # LeaveRace came), with what the standings gave the car (0 and 0 when
    # none came), so that the lobby's RaceEnded follows as a real lobby's does.
    Message(100, "RaceLeft", [u8("car"), i8("experience"), i16("money")], servers_only=True),
]

REQUEST_TABLE = Table(REQUESTS)
MESSAGE_TABLE = Table(MESSAGES)

# The item types whose hit costs a battle car energy: bomb, missile, homing
# missile, dung.
HIT_TYPES = (1, 2, 5, 128)
# The messages the score is kept from.
SCORED = ("GoalNotice", "ItemHitRelay", "ItemEventRelay")


def parse_pairs(text, sep="+"):
    """"a:b+c:d" -> [(a, b), (c, d)] with integers."""
    out = []
    for part in (text or "").split(sep):
        if part:
            k, _, v = part.partition(":")
            out.append((int(k, 0), int(v, 0)))
    return out


def records(text, size):
    """"a:b:c/d:e:f" -> [["a", "b", "c"], ["d", "e", "f"]]: the parts of size fields."""
    return [fields for fields in (part.split(":") for part in (text or "").split("/")) if len(fields) == size]


def bot_script(car, seed):
    """A bot's input changes from the race start on: throttle once the
    controls are on, then left turns of varying length now and then (the
    loop turns left), from the bot's own generator, so every run and every
    client gets the same stream."""
    x = (seed * 7919 + car * 104729) & 0xFFFFFFFF

    def draw(n):
        nonlocal x
        x = (x * 214013 + 2531011) & 0xFFFFFFFF
        return ((x >> 16) & 0x7FFF) % n

    frame = 250 + 5 * car
    changes = [(frame, 0x01)]
    while frame < 25 * 60 * 10:
        frame += 30 + draw(50)
        changes.append((frame, 0x09))
        frame += 8 + draw(24)
        changes.append((frame, 0x01))
    return changes


class Race:
    """One race shared by every client that joins it: the join, the race
    clock (started once every expected player is ready), the relays of every
    report to every client of the race (the sender too), time sync, bot cars
    driven by scripted input streams, injected messages and the standings.

    Soccer (mode=1) and battle (mode=2) are the server's matches: a goal
    report is announced (GoalNotice) and kick_off_ms later the conceding
    team's first car kicks off (KickOff); a battle hit costs the hit car one
    energy, and a team whose cars are all out loses. The server keeps the
    one score every client shows, from what it sends them, injected
    messages included: each goal notice counts for the side it names (an
    own goal too), and each hit for the car that took it, as that car's
    client reports it (BattleHitReport) or, for a car the server drives, as
    the relayed hit names it when the item holds a type that hits (the
    server's grants type the items, a hit uses one up). The standings of a
    match carry the goals or the teams' energy; race_ms ends it as time run
    out.

    The server is the client of the cars it drives: besides their inputs it
    can report their goals (bot_goals) and their items' launches and hits
    (bot_items) at frames of its clock, taken exactly as a client's reports.

    Arguments (see README.md): mode, join, clock_ms, sync_ms, race_ms,
    end_file, players, bots, room, bot_scripts, bot_goals, goal_file, bot_items, delay, inject,
    grant, seed, finish, teams, kick_off_ms."""

    def __init__(self, args):
        self.args = args
        self.mode = int_arg(args, "mode", 0)
        self.join_result = int_arg(args, "join", 0)
        self.clock_ms = int_arg(args, "clock_ms", 200)
        self.sync_ms = int_arg(args, "sync_ms", 1000)
        self.race_ms = int_arg(args, "race_ms", 0)
        # end_file=<path>: the standings, as time run out, once that file
        # exists (a test makes it when it has seen what the race is for).
        self.end_file = args.get("end_file")
        self.players = int_arg(args, "players", 1)
        self.bots = list_arg(args, "bots", [])
        # room=1: the mode and the cars the server drives are the room's, as
        # the lobby that starts the race names them (LobbyWatch), in place of
        # mode and bots: the room's game mode and every member no client drives.
        self.of_room = args.get("room", "0") != "0"
        # grant=<type>+<type>...: the item types box claims are granted, in turn.
        self.grants = list_arg(args, "grant", [1]) or [1]
        self.granted = 0
        self.seed = int_arg(args, "seed", 1)
        # finish=<car>:<frame>+...: cars the standings count as finished at
        # that frame (the players' own CarFinished reports come first).
        self.finish = dict(parse_pairs(args.get("finish")))
        # delay=<car>:<frames>: the relays to that car's client come late.
        self.delays = dict(parse_pairs(args.get("delay")))
        # bot_scripts=<car>:<frame>:<bits>/...  replaces the bots' own streams.
        self.scripts = {}
        for car, frame, bits in records(args.get("bot_scripts"), 3):
            self.scripts.setdefault(int(car, 0), []).append((int(frame, 0), int(bits, 0)))
        # inject=<frame>:<type>:<hex>/...: raw messages to every client at a server frame.
        self.injects = [(int(f, 0), int(t, 0), p) for f, t, p in records(args.get("inject"), 3)]
        # bot_goals=<frame>:<car>:<side>/...: goals of the server's cars.
        self.bot_goals = [tuple(int(v, 0) for v in r) for r in records(args.get("bot_goals"), 3)]
        # goal_file=<path>:<car>:<side>: that server car's goal once the file
        # exists (a test makes it when the match is ready for it).
        goal = args.get("goal_file")
        self.goal_file = goal.rsplit(":", 2) if goal else None
        # bot_items=<frame>:<item>:<state>:<target>:<x>:<z>:<heading>/...:
        # item reports of the server's cars (launch 14, hit 19).
        self.bot_items = [(int(f, 0), {"state": int(st, 0), "frame": int(f, 0), "item": int(i, 0),
                                       "target": int(t, 0), "x": float(x), "z": float(z), "heading": float(h)})
                          for f, i, st, t, x, z, h in records(args.get("bot_items"), 7)]
        # teams=<car>:<team>+...: the match's teams (by default the car's parity).
        self.teams = dict(parse_pairs(args.get("teams")))
        self.kick_off_ms = int_arg(args, "kick_off_ms", 3000)
        self.lock = threading.Lock()
        # car -> the lobby connections watching it (LobbyWatch); they outlive
        # a race's reset, as a lobby watches before its client joins.
        self.watchers = {}
        self.reset()

    def reset(self):
        self.clients = {}   # connection -> car id
        self.ready = set()
        self.clock_start = None
        self.synced = {}   # connection -> the server time of its last TimeSync
        self.finished = {}
        self.standings_sent = False
        self.goals = [0, 0]
        self.kick_off_due = False
        self.energy = {}
        self.item_types = {}   # item -> the type a grant gave it, until a hit uses it
        self.rewards = {}   # car -> (experience, money) the standings gave it

    # -- the shared clock
    def server_ms(self):
        return int((time.monotonic() - self.clock_start) * 1000) if self.clock_start is not None else 0

    def at_ms(self, ctx, ms, fn):
        """fn on ctx's thread when the server's clock reaches ms."""
        due = self.clock_start + ms / 1000.0
        ctx.post(max(0, int((due - time.monotonic()) * 1000 + 0.999)), fn)

    def at_frame(self, ctx, frame, fn, late=0):
        self.at_ms(ctx, (frame + late) * FRAME_MS, fn)

    def delay_ms(self, ctx):
        return self.delays.get(self.clients.get(ctx), 0) * FRAME_MS

    def relay(self, name, **fields):
        """One message to every client of the race, each after its own delay."""
        with self.lock:
            out = self.account(name, fields)
            targets = [(c, self.delay_ms(c)) for c in self.clients]
        for c, ms in targets:
            c.post(ms, lambda c=c: c.send(name, **fields))
        if out and targets:
            self.end_soon(targets[0][0])

    def account(self, name, fields):
        """(Under the lock.) The score as the clients keep it from a message
        sent to them all; True when a battle hit left a team all out."""
        if name == "GoalNotice" and fields.get("side") in (0, 1):
            self.goals[fields["side"]] += 1
        elif name == "ItemHitRelay":
            self.item_types[fields["item"]] = fields["granted"]
        elif name == "ItemEventRelay" and fields.get("state") == 19:
            # The hit car's own client counts a hit on it; for the server's
            # cars the server is that client.
            target = fields.get("target")
            if self.item_types.pop(fields["item"], None) in HIT_TYPES and target in self.bots and \
                    target not in self.clients.values():
                return self.take_hit(target)
        return False

    def account_raw(self, ctx, type_, payload):
        """An injected message, accounted as the clients read it."""
        m = MESSAGE_TABLE.get(type_)
        try:
            fields = decode(m, bytes.fromhex(payload))[0] if m and m.name in SCORED else None
        except ValueError:
            fields = None
        if fields is not None:
            with self.lock:
                out = self.account(m.name, fields)
            if out:
                self.end_soon(ctx)

    def end_soon(self, ctx):
        """A team is all out: the battle ends a second later."""
        ctx.post(1000, lambda: self.standings(time_out=False))

    # -- joining
    def on_TimeRequest(self, ctx, req):
        ctx.send("TimeEcho", time=req["time"])

    def on_GameJoinRequest(self, ctx, req):
        with self.lock:
            if self.clock_start is not None or self.standings_sent:
                self.reset()  # a new race on the same server
            if self.join_result == 0:
                self.clients[ctx] = req["slot"]
        ctx.send("GameJoinResult", result=self.join_result)

    def on_GameReady(self, ctx, req):
        with self.lock:
            self.ready.add(ctx)
            if len(self.ready) < self.players or self.clock_start is not None:
                return
            # Every client starts its clock at the same moment.
            self.clock_start = time.monotonic() + self.clock_ms / 1000.0
            clients = list(self.clients)
        for c in clients:
            self.start_client(c)
        first = clients[0]
        if self.race_ms:
            first.post(self.clock_ms + self.race_ms, lambda: self.standings())
        if self.end_file:
            first.post(self.clock_ms, lambda: scripted.when_file(first, self.end_file, self.standings))
        for frame, car, side in self.bot_goals:
            self.at_frame(first, frame, lambda f=dict(frame=frame, side=side, car=car): self.goal(first, f))
        if self.goal_file:
            path, car, side = self.goal_file
            scored = lambda: self.goal(first, dict(frame=self.server_ms() // FRAME_MS,  # noqa: E731
                                                   side=int(side, 0), car=int(car, 0)))
            first.post(self.clock_ms, lambda: scripted.when_file(first, path, scored))
        for frame, fields in self.bot_items:
            self.at_frame(first, frame, lambda f=fields: self.relay("ItemEventRelay", **f))
        for frame, type_, payload in self.injects:
            self.at_frame(first, frame, lambda t=type_, p=payload: self.account_raw(first, t, p))

    def start_client(self, ctx):
        late = self.delays.get(self.clients.get(ctx), 0)
        self.at_frame(ctx, 0, lambda: ctx.send("RaceClockStart"))
        for bot in self.bots:
            for frame, bits in self.scripts.get(bot) or bot_script(bot, self.seed):
                self.at_frame(ctx, frame, lambda bot=bot, frame=frame, bits=bits:
                              ctx.send("InputRelay", car=bot, frame=frame, bits=bits), late)
        for frame, type_, payload in self.injects:
            self.at_frame(ctx, frame, lambda t=type_, p=payload: ctx.send_item({"raw_type": t, "payload": p}))

    def sync(self, ctx):
        """A TimeSync in answer to a client's report, at most every sync_ms.
        The server syncs a client it has just heard from: a client that a
        loaded machine stalls reads no sync sent while it stood still, which
        it would count as drift and give up its race for."""
        with self.lock:
            if not self.sync_ms or self.clock_start is None or self.standings_sent:
                return
            ms = self.server_ms()
            if ms - self.synced.get(ctx, 0) < self.sync_ms:
                return
            self.synced[ctx] = ms
        ctx.send("TimeSync", frame=ms // FRAME_MS, time=ms)

    def team_of(self, car):
        return self.teams.get(car, car % 2)

    def cars(self):
        return sorted(set(self.clients.values()) | set(self.bots))

    def points(self):
        """Goals in soccer; in battle each team's energy left."""
        if self.mode == 1:
            return list(self.goals)
        points = [0, 0]
        for car in self.cars():
            points[1 if self.team_of(car) else 0] += self.energy.get(car, 3)
        return points

    def standings(self, time_out=True):
        with self.lock:
            if self.standings_sent:
                return
            self.standings_sent = True
            humans = sorted(self.clients.values())
            finished = dict(self.finish)
            finished.update(self.finished)
            points = self.points()
        team = {"winner": 0, "win_experience": 2, "win_money": 100, "lose_experience": 1, "lose_money": 10}
        if self.mode == 0:
            cars = humans + [b for b in self.bots if b not in humans]
            cars.sort(key=lambda car: (finished.get(car, 0) == 0, finished.get(car, 0), car))
            entries = [{"car": car, "money": 100 if finished.get(car) else 0, "frame": finished.get(car, 0),
                        "experience": 2 if finished.get(car) else 0} for car in cars]
            rewards = {e["car"]: (e["experience"], e["money"]) for e in entries}
            self.relay_now("RaceStandings", entries=entries, team=team)
        else:
            winner = 0 if points[0] > points[1] else 1 if points[1] > points[0] else 2
            team["winner"] = winner
            if winner == 2:
                # A draw: the client shows both teams the winning team's
                # values, so they carry a draw's rewards, not a win's.
                team.update(win_experience=1, win_money=50, lose_experience=1, lose_money=50)
            rewards = {car: (team["win_experience"], team["win_money"]) if winner in (2, self.team_of(car))
                       else (team["lose_experience"], team["lose_money"]) for car in self.cars()}
            self.relay_now("ArenaStandings", end_kind=1 if time_out else 0, team=team,
                           score0=max(0, min(255, points[0])), score1=max(0, min(255, points[1])))
        with self.lock:
            self.rewards = rewards

    def relay_now(self, name, **fields):
        with self.lock:
            targets = list(self.clients)
        for c in targets:
            c.post(0, lambda c=c: c.send(name, **fields))

    def on_close(self, ctx):
        with self.lock:
            self.clients.pop(ctx, None)
            self.ready.discard(ctx)
            for watching in self.watchers.values():
                if ctx in watching:
                    watching.remove(ctx)

    # -- relays: every report goes to every client of the race, its sender too
    def on_InputChange(self, ctx, req):
        self.relay("InputRelay", car=self.clients.get(ctx, 0), frame=req["frame"], bits=req["bits"])

    def on_CarStateUpdate(self, ctx, req):
        self.relay("CarStateUpdate", **req.fields)
        self.sync(ctx)

    def on_ItemEventReport(self, ctx, req):
        self.relay("ItemEventRelay", **req.fields)

    def on_EmoticonRequest(self, ctx, req):
        self.relay("EmoticonRelay", **req.fields)

    def on_BallStateReport(self, ctx, req):
        self.relay("BallStateRelay", **req.fields)

    def on_GoalReport(self, ctx, req):
        self.goal(ctx, req.fields)

    def goal(self, ctx, fields):
        """One goal until the next kick-off: the goal notice (which counts
        for the side it names, the scorer's own or, an own goal, the other),
        then the conceding team's first car kicks off."""
        side = fields["side"]
        with self.lock:
            if self.kick_off_due or self.standings_sent:
                return
            self.kick_off_due = True
            conceding = [car for car in self.cars() if self.team_of(car) != side]
            kicker = conceding[0] if conceding else 0
        self.relay("GoalNotice", **fields)
        ctx.post(self.kick_off_ms, lambda: self.kick_off(kicker))

    def kick_off(self, kicker):
        with self.lock:
            if self.standings_sent:
                return
            self.kick_off_due = False
        ms = self.server_ms()
        self.relay("KickOff", frame=ms // FRAME_MS, car=kicker, time=ms)

    def on_ItemHitReport(self, ctx, req):
        with self.lock:
            granted = self.grants[self.granted % len(self.grants)]
            self.granted += 1
        self.relay("ItemHitRelay", **dict(req.fields, granted=granted))

    def on_CarFinished(self, ctx, req):
        with self.lock:
            self.finished[self.clients.get(ctx, 0)] = req["frame"]
            done = all(car in self.finished for car in self.clients.values())
        if self.mode == 0 and done:
            self.standings()

    def on_LeaveRace(self, ctx, req):
        """The client is done with the race: the lobby watching its car hears
        it, with the car's rewards."""
        with self.lock:
            car = self.clients.get(ctx)
            watching = self.watchers.pop(car, []) if car is not None else []
            experience, money = self.rewards.get(car, (0, 0))
        for w in watching:
            w.post(0, lambda w=w: w.send("RaceLeft", car=car, experience=experience, money=money))

    def on_LobbyWatch(self, ctx, req):
        with self.lock:
            self.watchers.setdefault(req["car"], []).append(ctx)
            if self.of_room:
                self.mode = req["mode"]
                self.bots = [b["car"] for b in req["bots"]]

    def on_BattleHitReport(self, ctx, req):
        """The reporting car lost one energy; a team all out ends the battle."""
        with self.lock:
            car = self.clients.get(ctx)
            out = car is not None and self.take_hit(car)
        if out:
            self.end_soon(ctx)

    def take_hit(self, car):
        """(Under the lock.) A battle hit costs the car one energy, none below
        0 (a car out is hit no more); True when it left its team all out."""
        if self.mode != 2 or self.standings_sent:
            return False
        self.energy[car] = max(0, self.energy.get(car, 3) - 1)
        team = self.team_of(car)
        return all(self.energy.get(c, 3) == 0 for c in self.cars() if self.team_of(c) == team)


SCENARIOS = {}


def scenario(name):
    def register(fn):
        SCENARIOS[name] = fn
        return fn
    return register


def race_scenario(args):
    race = Race(args)  # one race for every connection of this server

    def handler(name):
        return lambda ctx, req: getattr(race, "on_" + name)(ctx, req)

    names = [m[3:] for m in dir(Race) if m.startswith("on_") and m != "on_close"]
    return Scenario(handlers={n: handler(n) for n in names}, on_close=race.on_close)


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
