"""The real input method started again, and stopped, while the client runs:
the client in a window under Xvfb and evilwm, on a private D-Bus session
with IBus and its Hangul engine, or fcitx5 with hangul, at their stock
settings (as test_korean_typing.py starts them). Restarted as a player's
desktop does it (`ibus restart`; `fcitx5 -r`) while the client is on the
lobby: the client finds the new one by itself, without a key or a click,
and `gksrmf` Enter in Hangul mode sends 한글 within a few seconds. In the
race, after a race chat line is sent, the car's keys (the arrows, Z, X,
Space, A, S, D, F) make no ProcessKeyEvent call on the input method's bus
(dbus-monitor watches it) and still drive the car; and with the input
method's engine stopped (SIGSTOP on ibus-engine-hangul, or on fcitx5, whose
engine runs inside it), the window answers the window manager's pings in
time and the race picture goes on."""
# ctest-cases: ibus fcitx5
import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import imetest  # noqa: E402
import layouts  # noqa: E402
import pdtest  # noqa: E402
import test_korean_typing as korean  # noqa: E402

RESTARTED_S = 10   # from the restart to the Korean line's arrival
PING_BOUND_S = 0.1
DRIVING = ["Up", "Down", "Left", "Right", "z", "x", "space", "a", "s", "d", "f"]


def wait(predicate, what, seconds=30):
    assert pdtest.wait_for(predicate, seconds), what


def connections(p):
    return p.c.events("ime").count(["ime", p.im.name()])


def restart(p):
    """As a desktop starts it again; the client finds it and types Korean."""
    im, c = p.im, p.c
    c.click(layouts.LOBBY_CHAT)
    connected = connections(p)
    started = time.monotonic()
    if im.kind == "ibus":
        r = im.run("ibus", "restart")
        assert r.returncode == 0, r.stderr
    else:
        # The new instance replaces the running one and stays.
        im.procs.append(subprocess.Popen(["fcitx5", "-r"], env=im.env, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL))
        im.pid = im.procs[-1].pid
    wait(lambda: ["ime", "lost", im.name()] in c.events("ime"), "the old input method's end was not seen: %r"
         % c.events("ime"))
    wait(lambda: connections(p) > connected, "the new input method was never found: %r" % c.events("ime"))
    if im.kind == "ibus":
        # The engine set again as the player sets it, once the new daemon
        # answers: on a loaded machine the one it comes back with may not be
        # the player's yet.
        wait(lambda: im.run("ibus", "engine", "hangul").returncode == 0, "the new IBus does not answer")
        wait(lambda: im.run("ibus", "engine").stdout.strip() == b"hangul", "IBus came back without Hangul")
    p.press(*im.toggle_keys())
    p.line(list("gksrmf"), "한글")
    took = time.monotonic() - started
    assert took <= pdtest.patience(RESTARTED_S), "Korean came back %.1f s after the restart" % took


class KeyCalls:
    """dbus-monitor on the input method's bus, counting ProcessKeyEvent calls."""

    def __init__(self, im, tmp):
        if im.kind == "ibus":
            bus = os.path.join(im.env["XDG_CONFIG_HOME"], "ibus", "bus")
            with open(os.path.join(bus, os.listdir(bus)[0])) as f:
                said = dict(line.strip().split("=", 1) for line in f if "=" in line and not line.startswith("#"))
            where = ["--address", said["IBUS_ADDRESS"]]
            rule = "type='method_call',interface='org.freedesktop.IBus.InputContext',member='ProcessKeyEvent'"
        else:
            where = ["--session"]
            rule = "type='method_call',interface='org.fcitx.Fcitx.InputContext1',member='ProcessKeyEvent'"
        self.path = os.path.join(tmp, "monitor.txt")
        self.out = open(self.path, "wb")
        self.proc = subprocess.Popen(["dbus-monitor"] + where + [rule], env=im.env, stdout=self.out,
                                     stderr=subprocess.STDOUT)

    def count(self):
        self.out.flush()
        with open(self.path, "rb") as f:
            return f.read().count(b"member=ProcessKeyEvent")

    def stop(self):
        pdtest.stop(self.proc)
        self.out.close()


def engine_pid(im):
    """The process that runs the Hangul engine: IBus's engine, or fcitx5 itself."""
    if im.kind != "ibus":
        return im.pid
    for pid in os.listdir("/proc"):
        if pid.isdigit():
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    if b"ibus-engine-hangul" in f.read():
                        return int(pid)
            except OSError:
                pass
    return None


def race(p, tmp, pinger):
    c, im = p.c, p.im
    c.click(layouts.ROOM_START)
    wait(lambda: 8 in c.pages(), "no race: %r" % c.pages())
    wait(lambda: c.events("car"), "the race controls never came on", 90)
    monitor = KeyCalls(im, tmp)
    try:
        # The monitor sees the chat line's keys go to the input method.
        p.open_race_chat()
        before = monitor.count()
        p.press("g", "k")
        p.composed_picture(korean.RACE_CHAT, "restart_race_composing.bmp")
        wait(lambda: monitor.count() > before, "dbus-monitor saw no ProcessKeyEvent for the chat line")
        assert p.send() == "하", p.chat_texts()
        wait(lambda: not p.race_chat_open(), "the race chat stayed open")
        # The line is closed: the car's keys drive and never reach the input method.
        calls = monitor.count()
        moved = len(c.game_requests("InputChange"))
        for key in DRIVING:
            c.xdo("key", "--delay", "60", key)
        c.xdo("keydown", "Up")
        wait(lambda: any(r["fields"]["bits"] & 1 for r in c.game_requests("InputChange")[moved:]),
             "the arrows do not drive after the chat")
        c.xdo("keyup", "Up")
        # Anything on its way to the monitor has come once its own call does.
        p.open_race_chat()
        p.press("BackSpace")
        wait(lambda: monitor.count() >= calls + 2, "dbus-monitor saw nothing of the reopened chat")
        assert monitor.count() == calls + 2, "the car's keys went to the input method: %d calls" % (
            monitor.count() - calls - 2)
        # Nothing typed: Enter closes the line, sending nothing.
        p.press("Return")
        wait(lambda: not p.race_chat_open(), "the race chat stayed open")
    finally:
        monitor.stop()
    # The engine stopped: the race goes on, the window answers.
    pid = engine_pid(im)
    assert pid, "no Hangul engine process"
    os.kill(pid, signal.SIGSTOP)
    try:
        since = pinger.mark()
        first = c.seen()
        moved = len(c.game_requests("InputChange"))
        for key in ["Left", "Right", "Up"]:
            c.xdo("key", "--delay", "60", key)
        c.xdo("keydown", "Right")
        wait(lambda: len(c.game_requests("InputChange")) > moved, "the car's keys stopped with the engine")
        wait(lambda: c.seen() != first, "the race picture stopped with the engine")
        c.xdo("keyup", "Right")
        worst, count = pinger.worst_since(since)
        print("the engine stopped: %d pings, the slowest answered in %.3f s" % (count, worst))
        assert count and worst <= pdtest.patience(PING_BOUND_S), \
            "with the engine stopped the window answered a ping after %.3f s" % worst
    finally:
        os.kill(pid, signal.SIGCONT)


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in ("ibus", "fcitx5"):
        print("usage: test_ime_restart.py ibus|fcitx5")
        return 2
    kind = sys.argv[1]
    needs = {"ibus": ["ibus-daemon", "ibus", "gsettings"], "fcitx5": ["fcitx5"]}[kind] + \
        ["dbus-daemon", "dbus-send", "dbus-monitor", "evilwm"]
    missing = [t for t in needs if not shutil.which(t)]
    if missing:
        return pdtest.skip("no %s (scripts/setup installs it)" % ", ".join(missing))
    out = os.path.join(pdtest.BINARY_DIR, "e2e-ime-restart", kind)

    def body(env, game, tmp):
        im = korean.InputMethod(kind, env, tmp)
        try:
            with pdtest.window_manager(im.env):
                err = os.path.join(tmp, "client.err")
                c = pdtest.WindowClient(im.env, game, tmp, "demo", "RESTART-" + kind.upper(),
                                        game_scenario="race:room=1,sync_ms=1000", stderr=err)
                pinger = imetest.Pinger(im.env["DISPLAY"], c.window)
                try:
                    p = korean.Player(c, im, out)
                    wait(lambda: 2 in c.pages(), "no channel list: %r" % c.pages())
                    c.click(layouts.CHANNEL_ROW0, count=2)
                    wait(lambda: 3 in c.pages(), "no lobby: %r" % c.pages())
                    wait(lambda: ["ime", im.name()] in c.events("ime"), "no connection to %s" % im.name())
                    restart(p)
                    korean.make_room(p)
                    race(p, tmp, pinger)
                    assert c.alive(), "the client ended: %r" % pdtest.sanitizer_reports(err)
                    assert not pdtest.sanitizer_reports(err), pdtest.sanitizer_reports(err)
                finally:
                    pinger.stop()
                    c.stop()
        finally:
            im.stop()
    return pdtest.window_test(out, "pdimerestart.", body)


if __name__ == "__main__":
    sys.exit(main())
