#!/usr/bin/env python3
"""The scripted lobby server (tests/servers/lobby_server.py) turned hostile
on one screen: the lobby world plays the player's way to a stage, then sends
messages of one category, and ends the session by closing the connection,
which the client answers with its lost-connection box and its end.

    hostile_lobby_server.py --scenario hostile-lobby:kind=<kind>,stage=<stage>,seed=<n>[,count=<n>][,close_ms=<n>][,lobby args...]

Stages (the page the client shows when the messages come):
  login     before the login answer (page 0)
  first_car the first-car choice (page 1: an empty car list)
  channels  the channel list (page 2)
  lobby     a channel's lobby (page 3)
  room      a room (page 4)
  race      the race (page 8; needs --game-port): the messages come 3 s
            after the race start, the connection closes close_ms after the
            lobby's race end (race_end_ms)
Kinds:
  garbled, short, ids  every lobby message type, count of them (mutate.py)
  duplicates           what the server sent so far, again, some many times
  flood                thousands of chat lines, notices, room and user updates
  cut                  the connection closed at the stage
  silent               nothing answered from the stage on (at the login: the
                       login road's time-out must end the client)
  none                 nothing hostile; the session ends as the others
close_ms (default 1500): from the last hostile message to the close;
spread_ms: the time between two hostile messages (default 0 to 50 ms);
exclude: message types never sent (joined with +), such as those whose
refusals end the client at once, for sessions that should stay long."""
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "servers"))

import lobby_messages as lm  # noqa: E402
import lobby_server  # noqa: E402
import mutate  # noqa: E402
from scripted import Request, Scenario, int_arg, list_arg  # noqa: E402

# The request after which a stage's page shows, and the way there.
TRIGGERS = {"login": "LoginRequest", "first_car": "CarListRequest", "channels": "ChannelListRequest",
            "lobby": "RoomListRequest", "room": "RoomDetailsRequest", "race": "RoomDetailsRequest"}
FLOOD = ("ChatMessage", "ServerNotice", "RoomUpdated", "LobbyUserEntered", "LobbyUserLeft", "UserList",
         "WhisperReceived", "RoomStateChanged")


def hostile_lobby(args):
    stage = args.get("stage", "channels")
    kind = args.get("kind", "garbled")
    extra = {}
    if stage == "first_car":
        extra["cars"] = ""
    if stage == "race":
        extra["autorace"] = "1"
    base = lobby_server.lobby_scenario(dict(args, **extra))
    rng = random.Random(int_arg(args, "seed", 1))
    count = int_arg(args, "count", 200)
    close_ms = int_arg(args, "close_ms", 1500)
    spread_ms = int_arg(args, "spread_ms", 0)
    excluded = set(list_arg(args, "exclude", []))
    kinds = [m for m in lm.MESSAGES if m.type not in excluded]
    race_end_ms = int_arg(args, "race_end_ms", 0)
    state = {}

    def act(ctx, name, **fields):
        lobby = ctx.vars["lobby"]
        getattr(lobby, "on_" + name)(ctx, Request(0, name, fields, b""))
        ctx.vars.update(lobby.variables())
        lobby.after_request(ctx, name)

    def close_later(ctx, ms):
        ctx.later(ms, lambda: ctx.close("hostile session ends"))

    def attack(ctx):
        """The stage's messages, then the close."""
        if kind == "cut":
            ctx.close("cut")
            return
        if kind == "silent":
            state["silent"] = True
            if stage != "login":
                close_later(ctx, close_ms)
            return
        at = 0
        if kind in ("garbled", "short", "ids"):
            for _ in range(count):
                m = rng.choice(kinds)
                p = mutate.payload(m, rng, kind)
                ctx.later(at, lambda t=m.type, p=p: ctx.send_item({"raw_type": t, "payload": p.hex()}))
                at += spread_ms or rng.choice((0, 0, 5, 20))
        elif kind == "duplicates":
            sent = list(state["sent"])
            for _ in range(count):
                if not sent:
                    break
                name, fields = rng.choice(sent)
                for _ in range(rng.choice((1, 1, 2, 10))):
                    ctx.later(at, lambda n=name, f=fields: ctx.send(n, **f))
                at += spread_ms or rng.choice((0, 10, 50))
        elif kind == "flood":
            for _ in range(count * 10):
                m = lm.MESSAGE_TABLE[rng.choice(FLOOD)]
                p = mutate.payload(m, rng, "plain")
                ctx.later(at, lambda t=m.type, p=p: ctx.send_item({"raw_type": t, "payload": p.hex()}))
            at += 10
        if stage == "race" and race_end_ms:
            close_later(ctx, max(at, race_end_ms) + close_ms)
        else:
            close_later(ctx, at + close_ms)

    def on_connect(ctx):
        state.clear()
        state["sent"] = []
        plain_send = ctx.send

        def send(name, **fields):
            state["sent"].append((name, fields))
            plain_send(name, **fields)
        ctx.send = send
        base.on_connect(ctx)
        lobby = ctx.vars["lobby"]
        if stage in ("lobby", "room"):
            lobby.hooks["ChannelListRequest"] = lambda: act(ctx, "JoinChannelRequest", channel=0, car=lobby.car)
        if stage == "room":
            lobby.hooks["RoomListRequest"] = lambda: act(ctx, "JoinRoomRequest", channel=0, room=0, password="")

    def wrap(name, inner):
        def call(ctx, req):
            if state.get("silent"):
                ctx.log({"event": "note", "text": "silent: %s not answered" % name})
                return
            trigger = name == TRIGGERS[stage] and not state.get("attacked")
            if trigger and stage == "login":
                state["attacked"] = True
                attack(ctx)
                if state.get("silent") or ctx.closed:
                    return
            if inner:
                inner(ctx, req)
            if trigger and stage != "login":
                state["attacked"] = True
                ctx.later(3000 if stage == "race" else 300, lambda: attack(ctx))
        return call

    names = set(base.handlers) | set(TRIGGERS.values())
    return Scenario(base.rules, base.timers, {n: wrap(n, base.handlers.get(n)) for n in names}, on_connect,
                    base.variables)


lobby_server.SCENARIOS["hostile-lobby"] = hostile_lobby

if __name__ == "__main__":
    sys.exit(lobby_server.main())
