"""A lobby scenario that also plays the player: until the lobby screens
exist, nothing in the client clicks, so the server acts the player's
requests itself (as though they had come in) at the points a test names, and
the client's answers to what the server then sends are what the test checks.

A step is a dict:
  {"after": NAME, "count": N}  wait until the client has sent N requests of
                               that name in all (count 1 by default; no
                               "after": at once, behind the step before)
  "after_file": PATH            and until that file exists (the test's own
                               moment: it creates the file)
  "delay_ms": D                then wait D milliseconds
  "act": NAME, "fields": {...} then handle NAME as the lobby world does
  "send": NAME, "fields": {...} or send that message instead
Steps run one after another. Every acted request is logged as a note
"player acts NAME", so the log's "in" lines stay the client's own."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "servers"))

import scripted  # noqa: E402


def play(registry, args, steps):
    base = registry["lobby"](args)
    handlers = dict(base.handlers)
    state = {}

    def lobby(ctx):
        return ctx.vars["lobby"]

    def run_step(ctx, step):
        if "act" in step:
            ctx.log({"event": "note", "text": "player acts %s" % step["act"]})
            req = scripted.Request(0, step["act"], dict(step.get("fields", {})), b"")
            getattr(lobby(ctx), "on_" + step["act"])(ctx, req)
            ctx.vars.update(lobby(ctx).variables())
        elif "send" in step:
            ctx.send(step["send"], **step.get("fields", {}))
        state["next"] += 1
        arm(ctx)

    def arm(ctx):
        """Starts every step that is due now, in order."""
        i = state["next"]
        if i >= len(steps) or state.get("armed") == i:
            return
        step = steps[i]
        after = step.get("after")
        if after and state["counts"].get(after, 0) < step.get("count", 1):
            return
        if step.get("after_file") and not os.path.exists(step["after_file"]):
            if not state.get("polling"):
                state["polling"] = True
                ctx.later(50, lambda: (state.update(polling=False), arm(ctx)))
            return
        state["armed"] = i
        ctx.later(int(step.get("delay_ms", 0)), lambda: run_step(ctx, step))

    def wrap(name):
        inner = handlers.get(name)

        def call(ctx, req):
            if inner:
                inner(ctx, req)
            state["counts"][name] = state["counts"].get(name, 0) + 1
            arm(ctx)
        return call

    names = set(handlers) | {s["after"] for s in steps if s.get("after")}
    connect = base.on_connect

    def on_connect(ctx):
        state.clear()
        state.update(next=0, counts={})
        connect(ctx)
        arm(ctx)

    return scripted.Scenario(base.rules, base.timers, {n: wrap(n) for n in names}, on_connect, base.variables)
