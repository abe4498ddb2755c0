"""An input method that misbehaves never holds the window: the real client
in a window under Xvfb and evilwm, on the lobby, with the scripted input
method of tests/servers reached as IBus (its own bus, its address where
IBus's daemon writes it) or as fcitx5 (on a private session bus), one
behaviour after another while the client stays on the lobby: one that never
answers (not even the bus's Hello, for IBus) from before the client starts;
one that answers every key 1.9 s late; one that commits a key's letter and
answers it 2.1 s later; one that commits 1 MB; one that floods the client
with compositions; one that goes away mid-key and comes back 1 s later. Meanwhile the window manager's ping is sent every
50 ms and each answer timed, as a desktop does before offering to kill a
window that does not answer: every one comes within the bound. Each
behaviour's line typed in the chat reaches the scripted lobby exactly as
typed, no letter twice; the input method's log shows that the keys went to
it; each new input method is found by the client by itself, without a key
or a click."""
# ctest-cases: ibus fcitx5
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import imetest  # noqa: E402
import layouts  # noqa: E402
import pdtest  # noqa: E402

# The window answers its pings from its event pump, which one 40-ms step
# of the game runs at least once: far below this on any machine, far above
# it while the main thread waits on an input method (1.9 s a key).
PING_BOUND_S = 0.1
# An input method that comes back is found within this.
FOUND_AGAIN_S = 2.0


def wait(predicate, what, seconds=30):
    """what: the failure's words, or a function that says them then."""
    assert pdtest.wait_for(predicate, seconds), what() if callable(what) else what


class Case:
    def __init__(self, kind, c, desktop, tmp, pinger):
        self.kind, self.c, self.desktop, self.tmp, self.pinger = kind, c, desktop, tmp, pinger
        self.name = "ibus" if kind == "ibus" else "fcitx5"
        self.ime = None

    def connections(self):
        return self.c.events("ime").count(["ime", self.name])

    def chats(self):
        return [r["fields"]["text"] for r in self.c.requests("ChatRequest")]

    def line(self, text, what):
        """Types the text and Enter in the lobby's chat input; the lobby
        receives exactly the text, once, while every ping is answered in time."""
        since = self.pinger.mark()
        before = len(self.chats())
        self.c.xdo("type", "--delay", "40", text)
        self.c.xdo("key", "Return")
        wait(lambda: len(self.chats()) > before, lambda: "%s: no line for %r: %r (pages %r, input method %r)"
             % (what, text, self.chats(), self.c.pages(), self.c.events("ime")))
        self.check_pings(since, what)
        assert self.chats()[before:] == [text], "%s: typed %r, the lobby got %r" % (what, text, self.chats()[before:])

    def check_pings(self, since, what):
        # At least the ping sent next has its answer.
        wait(lambda: self.pinger.worst_since(since)[1] > 0, "%s: no ping was answered" % what)
        worst, count = self.pinger.worst_since(since)
        print("%s: %d pings, the slowest answered in %.3f s" % (what, count, worst))
        assert worst <= pdtest.patience(PING_BOUND_S), \
            "%s: the window answered a ping after %.3f s (of %d pings)" % (what, worst, count)

    def keys_sent(self, since=0.0):
        """The keysyms pressed that the input method was given since then."""
        return [e["key"] for e in self.ime.calls("ProcessKeyEvent") if not e["release"] and e["t"] >= since]

    def wait_keys_sent(self, since, text):
        """The input method was given each key of text, in order. It logs a
        key when it reads it, which a busy one (the flood's 3000 signals a
        letter) does after the client has settled the key without it."""
        want = [ord(ch) for ch in text]
        wait(lambda: self.keys_sent(since)[:len(want)] == want,
             "the input method was not given %r: %r" % (text, self.keys_sent(since)))

    def start(self, behaviour, found=True):
        """The scripted input method with that behaviour, in place of the
        last; the client finds it by itself, within 2 s of its start."""
        if self.ime:
            self.ime.stop()
        connected = self.connections()
        since = self.pinger.mark()
        self.ime = imetest.ScriptedIme(self.kind, behaviour, self.desktop.env, self.tmp)
        started = time.monotonic()
        if found:
            wait(lambda: self.connections() > connected, "%s: the client did not find the input method: %r"
                 % (behaviour, self.c.events("ime")))
            took = time.monotonic() - started
            assert took <= pdtest.patience(FOUND_AGAIN_S), "%s: found after %.1f s" % (behaviour, took)
        self.check_pings(since, behaviour + " (finding it)")


def silent(case):
    """Never answers: not found, the keys typed as without one."""
    case.line("hello", "silent")
    assert case.connections() == 0, case.c.events("ime")
    # The client did try, and tries again.
    tries = case.ime.events("connection") if case.kind == "ibus" else case.ime.calls("CreateInputContext")
    wait(lambda: len(case.ime.events("connection") if case.kind == "ibus" else case.ime.calls("CreateInputContext"))
         > len(tries), "the client never tried the silent input method again")


def typed_through(case, behaviour):
    """The input method with that behaviour is found and given every key of
    a line, which the lobby receives exactly: "late" answers every key after
    1.9 s, "commit-late" commits a letter's text and answers 2.1 s later,
    "flood" sends 3000 empty compositions before each letter's answer."""
    case.start(behaviour)
    since = time.monotonic()
    case.line("hello", behaviour)
    case.wait_keys_sent(since, "hello")


def big_commit(case):
    """The first letter makes 1 MB of "x": the chat input keeps what its
    limit lets in; the next line is typed as ever."""
    case.start("big-commit")
    since = case.pinger.mark()
    before = len(case.chats())
    case.c.xdo("key", "h")
    case.c.xdo("key", "Return")
    wait(lambda: len(case.chats()) > before, "no line after the 1 MB commit: %r" % case.chats())
    got = case.chats()[before]
    assert got and set(got) == {"x"} and len(got) < 200, "the 1 MB commit gave %r" % got[:300]
    case.check_pings(since, "big-commit")
    case.line("hello", "after the 1 MB commit")


def gone_mid_key(case):
    """Goes away on the third letter, unanswered: the letters come as typed;
    back 1 s later, it is found again by itself, and has the keys again."""
    case.start("gone-mid-key")
    connected = case.connections()
    case.line("hello", "gone mid-key")
    wait(lambda: case.ime.events("back"), "the input method never came back")
    back = case.ime.events("back")[0]["t"]
    wait(lambda: case.connections() > connected, "not found again: %r" % case.c.events("ime"))
    assert ["ime", "lost", case.name] in case.c.events("ime"), case.c.events("ime")
    found = time.monotonic()
    assert found - back <= pdtest.patience(FOUND_AGAIN_S) + 0.5, "found again %.1f s after it came back" % (found - back)
    since = time.monotonic()
    case.line("world", "after it came back")
    assert case.keys_sent(since)[:5] == [ord(ch) for ch in "world"], case.keys_sent(since)


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in ("ibus", "fcitx5"):
        print("usage: test_ime_stalls.py ibus|fcitx5")
        return 2
    kind = sys.argv[1]
    missing = imetest.missing_tools()
    if missing:
        return pdtest.skip("no %s (scripts/setup installs it)" % ", ".join(missing))

    def body(env, game, tmp):
        desktop = imetest.Desktop(kind, env, tmp)
        case = None
        try:
            # Silent from before the client starts.
            first = imetest.ScriptedIme(kind, "silent-hello", desktop.env, tmp)
            with pdtest.window_manager(desktop.env):
                err = os.path.join(tmp, "client.err")
                c = pdtest.WindowClient(desktop.env, game, tmp, "demo", "IME-" + kind.upper(), stderr=err)
                pinger = imetest.Pinger(desktop.env["DISPLAY"], c.window)
                try:
                    case = Case(kind, c, desktop, tmp, pinger)
                    case.ime = first
                    wait(lambda: 2 in c.pages(), "no channel list: %r" % c.pages())
                    c.click(layouts.CHANNEL_ROW0, count=2)
                    wait(lambda: 3 in c.pages(), "no lobby: %r" % c.pages())
                    wait(lambda: len(c.requests("UserListRequest")) >= 2, "the lobby's lists never came")
                    c.click(layouts.LOBBY_CHAT)
                    silent(case)
                    typed_through(case, "late")
                    typed_through(case, "commit-late")
                    big_commit(case)
                    typed_through(case, "flood")
                    gone_mid_key(case)
                    assert c.alive(), "the client ended: %r" % pdtest.sanitizer_reports(err)
                    assert not pdtest.sanitizer_reports(err), pdtest.sanitizer_reports(err)
                finally:
                    pinger.stop()
                    c.stop()
        finally:
            if case and case.ime:
                case.ime.stop()
            desktop.stop()
    return pdtest.window_test(None, "pdimestall.", body)


if __name__ == "__main__":
    sys.exit(main())
