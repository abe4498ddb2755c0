#!/usr/bin/python3
"""A scripted input method for the tests: a small D-Bus service that the
client reaches as IBus (on a bus of its own, whose address it writes where
IBus's daemon writes it: the address file under $XDG_CONFIG_HOME/ibus/bus)
or as fcitx5 (org.fcitx.Fcitx5 on the session bus), and that misbehaves as
told. It types Latin letters: a key it is given is answered "not taken",
and the client types it; the behaviours change when and what it answers.

    scripted_ime.py --as ibus|fcitx5 --behaviour B --log FILE [--ready FILE]

Behaviours:
  silent-hello   ibus: takes the connection and never answers anything, not
                 even the bus's Hello; fcitx5: never answers CreateInputContext
  late           answers every key after 1.9 s
  commit-late    commits a letter key's text at once, answers it 2.1 s later
  big-commit     the first letter pressed is answered with a commit of 1 MB
                 of "x" (and "taken")
  flood          sends 3000 empty compositions before answering each letter
  gone-mid-key   goes away (its bus with it, for ibus) on the third letter
                 pressed, without answering it; back 1 s later, well-behaved

It takes one key at a time, as the input methods do: a key's answer comes
after the answer to the key before it. The log gets one JSON line per call
("call": the method, "key": the keysym of a key, "release") and per event
("event": "ready" / "gone" / "back"). Needs Debian's python3-dbus and
python3-gi (run by /usr/bin/python3, which has them). Ends on SIGTERM.
"""
import argparse
import json
import os
import signal
import socket
import subprocess
import time

import dbus
import dbus.lowlevel
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

IBUS = "org.freedesktop.IBus"
IBUS_CONTEXT = "org.freedesktop.IBus.InputContext"
FCITX = "org.fcitx.Fcitx5"
FCITX_METHOD = "org.fcitx.Fcitx.InputMethod1"
FCITX_CONTEXT = "org.fcitx.Fcitx.InputContext1"
RELEASE = 1 << 30  # IBus's release mark in the state

DELAYS = {"late": 1.9, "commit-late": 2.1}


class Log:
    def __init__(self, path):
        self.path = path

    def write(self, **fields):
        fields["t"] = time.monotonic()
        with open(self.path, "a") as f:
            f.write(json.dumps(fields) + "\n")


def ibus_text(text):
    """An IBusText in its D-Bus form: a variant of (sa{sv}sv)."""
    attrs = dbus.Struct(("IBusAttrList", dbus.Dictionary({}, signature="sv"), dbus.Array([], signature="v")),
                        signature="sa{sv}av", variant_level=1)
    return dbus.Struct(("IBusText", dbus.Dictionary({}, signature="sv"), text, attrs), signature="sa{sv}sv",
                       variant_level=1)


class Keys:
    """The keys of one input context, taken one at a time: each is answered
    by the behaviour, the next taken once it is."""

    def __init__(self, service, behaviour, log):
        self.service, self.behaviour, self.log = service, behaviour, log
        self.queue = []
        self.busy = False
        self.letters = 0

    def add(self, keysym, release, ok, err):
        self.log.write(call="ProcessKeyEvent", key=int(keysym), release=bool(release))
        self.queue.append((int(keysym), bool(release), ok))
        self.next()

    def next(self):
        if self.busy or not self.queue:
            return
        self.busy = True
        keysym, release, ok = self.queue.pop(0)
        letter = 0x20 < keysym < 0x7f
        if letter and not release:
            self.letters += 1
        b = self.behaviour
        if b == "gone-mid-key" and letter and not release and self.letters == 3:
            self.service.go_away()
            return
        if b == "big-commit" and letter and not release and self.letters == 1:
            self.service.commit("x" * (1 << 20))
            return self.answer(ok, True, 0)
        if b == "flood" and letter and not release:
            for _ in range(3000):
                self.service.preedit("")
            return self.answer(ok, False, 0)
        if b == "commit-late" and letter and not release:
            self.service.commit(chr(keysym))
            return self.answer(ok, True, DELAYS[b])
        self.answer(ok, False, DELAYS.get(b, 0))

    def answer(self, ok, taken, delay):
        def done():
            ok(taken)
            self.busy = False
            self.next()
            return False
        if delay:
            GLib.timeout_add(int(delay * 1000), done)
        else:
            done()


def context_object(kind, bus, path, service):
    """The input context at path, with the interface of kind."""
    iface = IBUS_CONTEXT if kind == "ibus" else FCITX_CONTEXT

    class Context(dbus.service.Object):
        if kind == "ibus":
            @dbus.service.method(iface, in_signature="uuu", out_signature="b", async_callbacks=("ok", "err"))
            def ProcessKeyEvent(self, keysym, keycode, state, ok, err):
                service.keys.add(keysym, (state & RELEASE) != 0, ok, err)
        else:
            @dbus.service.method(iface, in_signature="uuubu", out_signature="b", async_callbacks=("ok", "err"))
            def ProcessKeyEvent(self, keysym, keycode, state, release, when, ok, err):
                service.keys.add(keysym, release, ok, err)

        @dbus.service.method(iface)
        def FocusIn(self):
            service.log.write(call="FocusIn")

        @dbus.service.method(iface)
        def FocusOut(self):
            service.log.write(call="FocusOut")

        @dbus.service.method(iface)
        def Reset(self):
            service.log.write(call="Reset")

        @dbus.service.method(iface, in_signature="u" if kind == "ibus" else "t")
        def SetCapabilities(self, caps):
            service.log.write(call="SetCapabilities")

        @dbus.service.method(iface, in_signature="t")
        def SetCapability(self, caps):
            service.log.write(call="SetCapability")

        @dbus.service.method(iface, in_signature="iiii")
        def SetCursorLocation(self, x, y, w, h):
            pass

        @dbus.service.method(iface, in_signature="iiii")
        def SetCursorRect(self, x, y, w, h):
            pass

        if kind == "ibus":
            @dbus.service.signal(iface, signature="v")
            def CommitText(self, text):
                pass

            @dbus.service.signal(iface, signature="vub")
            def UpdatePreeditText(self, text, cursor, visible):
                pass

    return Context(bus, path)


class Service:
    def __init__(self, args):
        self.args = args
        self.kind = args.kind
        self.log = Log(args.log)
        self.bus_proc = None
        self.silent = None
        self.keys = None
        self.context = None
        self.loop = GLib.MainLoop()

    # ---- IBus: a bus of its own, its address where the daemon writes it

    def address_file(self):
        """Where IBus's daemon writes its address for this display."""
        import gi
        gi.require_version("IBus", "1.0")
        from gi.repository import IBus
        return IBus.get_socket_path()

    def write_address(self, address):
        path = self.address_file()
        os.makedirs(os.path.dirname(path), exist_ok=True)
        tmp = path + ".tmp"
        with open(tmp, "w") as f:
            f.write("# scripted input method\nIBUS_ADDRESS=%s\nIBUS_DAEMON_PID=%d\n" % (address, os.getpid()))
        os.rename(tmp, path)

    def start_ibus_bus(self):
        r, w = os.pipe()
        self.bus_proc = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=%d" % w],
                                         pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            address = f.readline().strip()
        return address

    def start_silent(self):
        """A socket that takes connections and says nothing."""
        path = os.path.join(self.args.dir, "silent-%d" % os.getpid())
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.bind(path)
        s.listen(64)
        self.silent = (s, [])

        def accept(*_):
            conn, _addr = s.accept()
            self.silent[1].append(conn)  # kept open, never read
            self.log.write(event="connection")
            return True
        GLib.io_add_watch(s, GLib.IO_IN, accept)
        return "unix:path=" + path

    # ---- both

    def up(self):
        if self.kind == "ibus":
            if self.args.behaviour == "silent-hello":
                self.write_address(self.start_silent())
                self.announce()
                return
            address = self.start_ibus_bus()
            self.bus = dbus.bus.BusConnection(address)
            self.name = dbus.service.BusName(IBUS, self.bus)
            service = self

            class Daemon(dbus.service.Object):
                @dbus.service.method("org.freedesktop.IBus", in_signature="s", out_signature="o")
                def CreateInputContext(self, client):
                    service.log.write(call="CreateInputContext")
                    return service.new_context("/org/freedesktop/IBus/InputContext_1")
            self.daemon = Daemon(self.bus, "/org/freedesktop/IBus")
            self.write_address(address)
        else:
            # A connection of its own, closed as it goes away: its name's
            # owner leaves the bus, as a crashed fcitx5 does.
            self.bus = dbus.bus.BusConnection(os.environ["DBUS_SESSION_BUS_ADDRESS"])
            self.name = dbus.service.BusName(FCITX, self.bus)
            service = self

            class Method(dbus.service.Object):
                @dbus.service.method(FCITX_METHOD, in_signature="a(ss)", out_signature="oay",
                                     async_callbacks=("ok", "err"), sender_keyword="sender")
                def CreateInputContext(self, fields, ok, err, sender=None):
                    service.log.write(call="CreateInputContext")
                    service.client = sender
                    if service.args.behaviour == "silent-hello":
                        return  # never answered
                    ok(service.new_context("/org/freedesktop/portal/inputcontext/1"), dbus.Array([], signature="y"))
            self.daemon = Method(self.bus, "/org/freedesktop/portal/inputmethod")
        self.announce()

    def announce(self):
        self.log.write(event="ready")
        if self.args.ready:
            open(self.args.ready, "w").close()

    def new_context(self, path):
        if self.context:
            self.context.remove_from_connection()
        behaviour = self.args.behaviour if not getattr(self, "came_back", False) else "well"
        self.keys = Keys(self, behaviour, self.log)
        self.context = context_object(self.kind, self.bus, path, self)
        return dbus.ObjectPath(path)

    def commit(self, text):
        if self.kind == "ibus":
            self.context.CommitText(ibus_text(text))
        else:
            self.to_client("CommitString", "s", text)

    def preedit(self, text):
        if self.kind == "ibus":
            self.context.UpdatePreeditText(ibus_text(text), dbus.UInt32(0), bool(text))
        else:
            self.to_client("UpdateFormattedPreedit", "a(si)i", dbus.Array([(text, 0)] if text else [],
                                                                           signature="(si)"), 0)

    def to_client(self, member, signature, *args):
        """fcitx5 sends its signals to the client alone."""
        m = dbus.lowlevel.SignalMessage(self.context.__dbus_object_path__, FCITX_CONTEXT, member)
        m.set_destination(self.client)
        m.append(*args, signature=signature)
        self.bus.send_message(m)

    def down(self):
        """Gone as a crashed input method is: its name and, for ibus, its bus."""
        if self.context:
            self.context.remove_from_connection()
            self.context = None
        self.daemon.remove_from_connection()
        del self.name
        self.bus.close()
        if self.kind == "ibus":
            self.bus_proc.kill()
            self.bus_proc.wait()
            os.remove(self.address_file())

    def go_away(self):
        self.log.write(event="gone")
        self.down()

        def back():
            self.came_back = True
            self.up()
            self.log.write(event="back")
            return False
        GLib.timeout_add(1000, back)

    def run(self):
        signal.signal(signal.SIGTERM, lambda *_: self.loop.quit())
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, lambda: self.loop.quit() or False)
        self.up()
        self.loop.run()
        if self.bus_proc:
            self.bus_proc.kill()
            self.bus_proc.wait()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--as", dest="kind", choices=["ibus", "fcitx5"], required=True)
    p.add_argument("--behaviour", required=True,
                   choices=["silent-hello", "late", "commit-late", "big-commit", "flood", "gone-mid-key",
                            "well"])
    p.add_argument("--log", required=True)
    p.add_argument("--ready")
    p.add_argument("--dir", default="/tmp")
    args = p.parse_args()
    DBusGMainLoop(set_as_default=True)
    Service(args).run()


if __name__ == "__main__":
    main()
