"""Shared by the input-method tests: a desktop's session for the client (a
home of its own, a private D-Bus session, the environment a desktop sets
for its input method), the scripted input method of tests/servers, and the
window manager's ping, sent to the client's window and timed as a desktop
times it."""
import ctypes
import ctypes.util
import json
import os
import select
import shutil
import subprocess
import threading
import time

import pdtest

SCRIPTED_IME = os.path.join(pdtest.SOURCE_DIR, "tests", "servers", "scripted_ime.py")
# Debian's Python, which has python3-dbus and python3-gi.
SYSTEM_PYTHON = "/usr/bin/python3"


def missing_tools():
    """What the scripted input method needs and this machine lacks."""
    missing = [t for t in ("dbus-daemon", "evilwm") if not shutil.which(t)]
    probe = subprocess.run([SYSTEM_PYTHON, "-c", "import dbus, gi; gi.require_version('IBus', '1.0'); "
                            "from gi.repository import GLib, IBus"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) if os.path.exists(SYSTEM_PYTHON) else None
    if not probe or probe.returncode != 0:
        missing.append("python3-dbus, python3-gi, gir1.2-ibus-1.0")
    return missing


class Desktop:
    """A fresh home and a private D-Bus session; the input method named by
    the environment a desktop gives its programs (im-config's)."""

    def __init__(self, kind, env, tmp):
        home = os.path.join(tmp, "home")
        self.env = dict(env, HOME=home)
        for var, name in {"XDG_CONFIG_HOME": "config", "XDG_RUNTIME_DIR": "run", "XDG_CACHE_HOME": "cache",
                          "XDG_DATA_HOME": "data"}.items():
            path = os.path.join(home, name)
            os.makedirs(path, mode=0o700, exist_ok=True)
            self.env[var] = path
        module = "ibus" if kind == "ibus" else "fcitx"
        self.env.update(GTK_IM_MODULE=module, QT_IM_MODULE=module, SDL_IM_MODULE=module, XMODIFIERS="@im=" + module)
        r, w = os.pipe()
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=%d" % w],
                                    pass_fds=(w,), env=self.env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            self.env["DBUS_SESSION_BUS_ADDRESS"] = f.readline().strip()
        assert self.env["DBUS_SESSION_BUS_ADDRESS"], "the session bus did not start"

    def stop(self):
        pdtest.stop(self.bus)


class ScriptedIme:
    """The scripted input method with one behaviour, until stopped; its log
    of calls and events."""

    def __init__(self, kind, behaviour, env, tmp):
        self.kind, self.behaviour = kind, behaviour
        self.log = os.path.join(tmp, "ime-%s-%d.log" % (behaviour, time.monotonic_ns()))
        ready = self.log + ".ready"
        self.proc = subprocess.Popen([SYSTEM_PYTHON, SCRIPTED_IME, "--as", kind, "--behaviour", behaviour,
                                      "--log", self.log, "--ready", ready, "--dir", tmp],
                                     env=env, stdout=subprocess.DEVNULL, stderr=open(self.log + ".err", "wb"))
        assert pdtest.wait_for(lambda: os.path.exists(ready) or self.proc.poll() is not None, 30) and \
            self.proc.poll() is None, "the scripted input method did not start: %s" % self.errors()

    def errors(self):
        with open(self.log + ".err", errors="replace") as f:
            return f.read()[-2000:]

    def entries(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [json.loads(line) for line in f if line.endswith("\n")]

    def calls(self, name):
        return [e for e in self.entries() if e.get("call") == name]

    def events(self, name):
        return [e for e in self.entries() if e.get("event") == name]

    def stop(self):
        pdtest.stop(self.proc)


class Pinger:
    """The window manager's _NET_WM_PING, sent to the window every 50 ms
    from a connection of its own, each answer timed; a ping unanswered for
    longer than the test can wait counts as that long."""

    EVENT_SIZE = 192  # sizeof(XEvent) on 64-bit systems

    def __init__(self, display, window):
        x = ctypes.CDLL(ctypes.util.find_library("X11"))
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x = x
        # A window that has gone (the client ended) is a failed ping, not
        # the end of the test: Xlib's own handler would exit.
        self.on_error = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        x.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        x.XSetErrorHandler(ctypes.cast(self.on_error, ctypes.c_void_p))
        self.dpy = x.XOpenDisplay(display.encode())
        assert self.dpy, "cannot open display " + display
        self.window = int(window)
        self.root = x.XDefaultRootWindow(self.dpy)
        self.protocols = x.XInternAtom(self.dpy, b"WM_PROTOCOLS", 0)
        self.ping = x.XInternAtom(self.dpy, b"_NET_WM_PING", 0)
        # The answer is sent to the root window for SubstructureNotify.
        x.XSelectInput(self.dpy, self.root, 1 << 19)
        self.samples = []  # (when sent, seconds to the answer)
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def send(self, stamp):
        ev = (ctypes.c_char * self.EVENT_SIZE)()
        longs = ctypes.cast(ev, ctypes.POINTER(ctypes.c_long))
        ints = ctypes.cast(ev, ctypes.POINTER(ctypes.c_int))
        ints[0] = 33  # ClientMessage
        longs[4] = self.window      # window
        longs[5] = self.protocols   # message_type
        ints[12] = 32               # format
        longs[7], longs[8], longs[9] = self.ping, stamp, self.window
        self.x.XSendEvent(self.dpy, self.window, 0, 0, ev)
        self.x.XFlush(self.dpy)

    def answered(self, stamp, deadline):
        ev = (ctypes.c_char * self.EVENT_SIZE)()
        longs = ctypes.cast(ev, ctypes.POINTER(ctypes.c_long))
        ints = ctypes.cast(ev, ctypes.POINTER(ctypes.c_int))
        fd = self.x.XConnectionNumber(self.dpy)
        while True:
            while self.x.XPending(self.dpy):
                self.x.XNextEvent(self.dpy, ev)
                if ints[0] == 33 and longs[5] == self.protocols and longs[7] == self.ping and longs[8] == stamp:
                    return True
            left = deadline - time.monotonic()
            if left <= 0 or self.stopping.is_set():
                return False
            select.select([fd], [], [], min(left, 0.05))

    def run(self):
        stamp = 1
        while not self.stopping.is_set():
            sent = time.monotonic()
            self.send(stamp)
            if self.answered(stamp, sent + 30):
                self.samples.append((sent, time.monotonic() - sent))
            elif not self.stopping.is_set():
                self.samples.append((sent, time.monotonic() - sent))
            stamp += 1
            time.sleep(0.05)

    def mark(self):
        return time.monotonic()

    def worst_since(self, since):
        """The slowest answer to a ping sent since then (seconds), and how many were sent."""
        got = [s for when, s in self.samples if when >= since]
        return (max(got) if got else 0.0), len(got)

    def stop(self):
        self.stopping.set()
        self.thread.join(5)
        self.x.XCloseDisplay(self.dpy)
