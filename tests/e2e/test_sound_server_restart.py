"""The client's music through a real sound server that goes away and comes
back: a sound server of the test's own with a null sink (its sockets in the
test's runtime directory), the client in a window on Xvfb on the channel
list with the music on, and what the sink plays recorded from its monitor
with parec.

restart: PulseAudio, the client choosing its audio driver as for a player
(its own PulseAudio output, in the place of SDL's pulseaudio driver). The
music is heard; the daemon is killed; standard error says the output was
lost; the daemon is started again and the music is heard again within 10 s
(on a machine at rest), the client saying the output is back.
before: the client starts while no daemon runs: standard error says the
sound is off and why; the daemon starts and the music is heard within 10 s.
pipewire: as restart with PipeWire (its session manager and its PulseAudio
server, on a D-Bus session bus of the test's) and SDL's own PipeWire driver,
which reports no lost device: the client notices the stream stopped.
pipewire-pulse: as pipewire, the client reaching PipeWire through its
PulseAudio server with the pulseaudio driver, as a PipeWire desktop's
programs mostly do.
storm: PulseAudio killed and started again 20 times in about 8 s while the
client plays, its keeper reopening the output whenever a server stands:
whatever moment a server goes (while the client connects, while it opens
its stream, while it plays), the client neither aborts nor leaks, the last
server gets the music within 10 s with the client saying the output is
back, and QUIT then ends the client with exit 0 and no sanitizer report
(the leak check runs at a clean exit, which a killed client never reaches).
sinkless: the server takes the client but has no sink: standard error says
the sound is off; once the client has found no sink twice, a
sink is made, and the music is heard within 10 s: a server without a sink
is tried again as often as one that is gone.

As root (CI) both servers run as user daemons all the same (PulseAudio warns
that it is not meant to): their home and runtime directory are the test's,
and PulseAudio's native protocol takes clients without a cookie."""
# ctest-cases: restart before pipewire pipewire-pulse storm sinkless
import os
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layouts  # noqa: E402
import pdtest  # noqa: E402

# A recorded block louder than this is music (the null sink's monitor gives
# zeros while nothing plays; the lobby tune is far louder).
LOUD = 1000
BACK_WITHIN = 10  # seconds, on a machine at rest
STORM = 20  # restarts
STORM_PACE = 0.4  # seconds from one start of the server to the next


class SoundServer:
    """The test's PulseAudio: started, killed and started again on the same
    socket, in a runtime directory of its own."""

    def __init__(self, tmp):
        self.home = os.path.join(tmp, "home")
        self.runtime = os.path.join(tmp, "run")
        for d in (self.home, self.runtime):
            os.makedirs(d, mode=0o700, exist_ok=True)
        self.socket = os.path.join(self.runtime, "native")
        self.log = os.path.join(tmp, "pulseaudio.log")
        self.env = dict(os.environ, HOME=self.home, XDG_RUNTIME_DIR=self.runtime, PULSE_SERVER="unix:" + self.socket)
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.proc = None

    def start(self, sink=True):
        """With the null sink, or none (a server that takes clients but has
        nothing to play to); its log says which clients came and went."""
        with open(self.log, "ab") as log:
            self.proc = subprocess.Popen(
                ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no", "-v"] +
                (["--load=module-null-sink sink_name=pdtest"] if sink else []) +
                ["--load=module-native-protocol-unix auth-anonymous=1 socket=" + self.socket],
                env=self.env, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        ready = lambda: self.proc.poll() is None and subprocess.run(  # noqa: E731
            ["pactl", "info"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
        assert pdtest.wait_for(ready, 10), "PulseAudio did not start: " + self.tail()

    def kill(self):
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait()

    def stop(self):
        if self.proc:
            pdtest.stop(self.proc)

    def clients_gone(self):
        """The names of the clients that have come and gone, but for the
        test's own tools."""
        import re
        with open(self.log, encoding="utf-8", errors="replace") as f:
            names = re.findall(r'client\.c: Freed \d+ "(.*)"', f.read())
        return [n for n in names if n not in ("pactl", "parec")]

    def tail(self):
        with open(self.log, encoding="utf-8", errors="replace") as f:
            return f.read()[-2000:]


class PipeWire(SoundServer):
    """PipeWire, WirePlumber and PipeWire's PulseAudio server, with the
    null sink as the default one, on a session bus kept across restarts."""

    def __init__(self, tmp):
        super().__init__(tmp)
        self.socket = os.path.join(self.runtime, "pulse", "native")
        self.env["PULSE_SERVER"] = "unix:" + self.socket
        self.procs, self.bus = [], None

    def start(self):
        if not self.bus:
            self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=self.env,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.stdout.readline().decode().strip()
        # WirePlumber gives up at once ("Failed to connect to PipeWire") when
        # PipeWire does not take connections yet, as on a loaded machine it
        # may not: the daemon first, the others once its socket answers.
        with open(self.log, "ab") as log:
            def launch(program):
                self.procs.append(subprocess.Popen([program], env=self.env, stdin=subprocess.DEVNULL, stdout=log,
                                                   stderr=log))
            launch("pipewire")
            assert pdtest.wait_for(lambda: listening(os.path.join(self.runtime, "pipewire-0")), 10), \
                "PipeWire did not start: " + self.tail()
            launch("wireplumber")
            launch("pipewire-pulse")
        self.proc = self.procs[0]
        ready = lambda: subprocess.run(["pactl", "info"], env=self.env, stdout=subprocess.DEVNULL,  # noqa: E731
                                       stderr=subprocess.DEVNULL).returncode == 0
        assert pdtest.wait_for(ready, 10), "PipeWire did not start: " + self.tail()
        subprocess.run(["pactl", "load-module", "module-null-sink", "sink_name=pdtest"], env=self.env,
                       stdout=subprocess.DEVNULL, check=True)
        # The default sink is kept in the "default" metadata that WirePlumber
        # makes once it has started, which may be after PipeWire's PulseAudio
        # server answers: until then set-default-sink says "Not supported".
        default = lambda: subprocess.run(["pactl", "set-default-sink", "pdtest"], env=self.env,  # noqa: E731
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
        wireplumber = self.procs[1]
        assert pdtest.wait_for(lambda: default() or wireplumber.poll() is not None, 30) and wireplumber.poll() is None, \
            "WirePlumber made no default metadata: " + self.tail()

    def kill(self):
        for p in self.procs:
            p.send_signal(signal.SIGKILL)
            p.wait()
        self.procs = []

    def stop(self):
        for p in self.procs + ([self.bus] if self.bus else []):
            pdtest.stop(p)


def listening(path):
    """Whether a Unix socket at path takes a connection."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        try:
            s.connect(path)
            return True
        except OSError:
            return False


class Recorder:
    """parec on the sink's monitor: the loudest sample of each block it
    hands over, with the time it came."""

    def __init__(self, server):
        self.blocks = []
        self.proc = subprocess.Popen(["parec", "-d", "pdtest.monitor", "--format=s16le", "--rate=44100",
                                      "--channels=2", "--latency-msec=50"],
                                     env=server.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.thread = threading.Thread(target=self.read, daemon=True)
        self.thread.start()

    def read(self):
        import array
        while True:
            data = self.proc.stdout.read(4410 * 4)
            if not data:
                return
            samples = array.array("h", data[:len(data) // 2 * 2])
            self.blocks.append((time.monotonic(), max((abs(s) for s in samples), default=0)))

    def heard(self, since=0.0):
        """When music was first heard after since, or None."""
        return next((t for t, peak in list(self.blocks) if t >= since and peak > LOUD), None)

    def stop(self):
        pdtest.stop(self.proc)


def lines(path, text):
    with open(path, encoding="utf-8", errors="replace") as f:
        return [line.rstrip("\n") for line in f if text in line]


def wait_line(path, text, what):
    assert pdtest.wait_for(lambda: lines(path, text), 30), "%s: no %r on standard error" % (what, text)


def client_env(env, server, driver=None):
    """The window's environment with the sound server's, SDL left to choose
    its audio driver as it does for a player unless one is given."""
    env = dict(env, HOME=server.home, XDG_RUNTIME_DIR=server.runtime, PULSE_SERVER=server.env["PULSE_SERVER"])
    env.pop("SDL_AUDIODRIVER", None)
    if driver:
        env["SDL_AUDIODRIVER"] = driver
    if "DBUS_SESSION_BUS_ADDRESS" in server.env:
        env["DBUS_SESSION_BUS_ADDRESS"] = server.env["DBUS_SESSION_BUS_ADDRESS"]
    return env


def music_back(c, server, err, what, driver="pulseaudio"):
    """The daemon is up: the music is heard within BACK_WITHIN s (at rest)
    and the client says its output is back, on that driver."""
    up = time.monotonic()
    rec = Recorder(server)
    try:
        assert pdtest.wait_for(lambda: rec.heard(up), BACK_WITHIN), "%s: no music from the sink" % what
        took = rec.heard(up) - up
    finally:
        rec.stop()
    wait_line(err, "Sound: the audio output is back", what)
    assert lines(err, "Sound: the audio output is back") == ["Sound: the audio output is back (%s)" % driver], \
        lines(err, "Sound:")
    print("ok: %s: music again %.1f s after the daemon was up" % (what, took))


def restart(env, game, tmp, server, driver=None, what="restart"):
    server.start()
    err = os.path.join(tmp, "stderr.txt")
    c = pdtest.WindowClient(client_env(env, server, driver), game, tmp, "lobby", "SOUND", stderr=err)
    try:
        assert pdtest.wait_for(lambda: 2 in c.pages() and "lobby.mp3" in c.sounds(), 30), \
            "no music on the channel list: %r %r" % (c.pages(), c.sounds())
        rec = Recorder(server)
        try:
            assert pdtest.wait_for(lambda: rec.heard(), 10), "%s: no music from the sink before the restart" % what
        finally:
            rec.stop()
        assert not lines(err, "Sound:"), lines(err, "Sound:")
        server.kill()
        wait_line(err, "Sound: the audio output was lost", what)
        server.start()
        music_back(c, server, err, what, driver or "pulseaudio")
        assert len(lines(err, "Sound:")) == 2, lines(err, "Sound:")
        assert c.alive() and not pdtest.sanitizer_reports(err), pdtest.sanitizer_reports(err)
    finally:
        c.stop()


def before(env, game, tmp, server):
    err = os.path.join(tmp, "stderr.txt")
    c = pdtest.WindowClient(client_env(env, server), game, tmp, "lobby", "SOUND", stderr=err)
    try:
        assert pdtest.wait_for(lambda: 2 in c.pages() and "lobby.mp3" in c.sounds(), 30), \
            "no music on the channel list: %r %r" % (c.pages(), c.sounds())
        wait_line(err, "Sound: no audio output (", "before")
        server.start()
        music_back(c, server, err, "before")
        off = lines(err, "Sound: no audio output")
        assert len(off) == 1 and off[0].endswith("; the sound is off until one opens"), off
        assert len(lines(err, "Sound:")) == 2, lines(err, "Sound:")
        assert c.alive() and not pdtest.sanitizer_reports(err), pdtest.sanitizer_reports(err)
    finally:
        c.stop()


def storm(env, game, tmp, server):
    server.start()
    err = os.path.join(tmp, "stderr.txt")
    c = pdtest.WindowClient(client_env(env, server), game, tmp, "lobby", "SOUND", stderr=err)
    try:
        assert pdtest.wait_for(lambda: 2 in c.pages() and "lobby.mp3" in c.sounds(), 30), \
            "no music on the channel list: %r %r" % (c.pages(), c.sounds())
        rec = Recorder(server)
        try:
            assert pdtest.wait_for(lambda: rec.heard(), 10), "storm: no music from the sink before it"
        finally:
            rec.stop()
        # Each server lives a little while: long enough for the client to
        # reach some, too short for it to keep them.
        for i in range(STORM):
            began = time.monotonic()
            server.kill()
            server.start()
            assert c.alive(), "storm: the client ended at restart %d: %s" % (i + 1, tail(err))
            time.sleep(max(0.0, STORM_PACE - (time.monotonic() - began)))
        lost = lines(err, "Sound: the audio output was lost")
        # The path: the storm took the output away.
        assert lost, lines(err, "Sound:")
        up = time.monotonic()
        rec = Recorder(server)
        try:
            assert pdtest.wait_for(lambda: rec.heard(up), BACK_WITHIN), \
                "storm: no music from the last server: %s" % lines(err, "Sound:")
            took = rec.heard(up) - up
        finally:
            rec.stop()
        # The last word of the client on its sound is that it is back.
        assert pdtest.wait_for(lambda: lines(err, "Sound:")[-1].startswith("Sound: the audio output is back ("), 10), \
            lines(err, "Sound:")
        inputs = subprocess.run(["pactl", "list", "short", "sink-inputs"], env=server.env, stdout=subprocess.PIPE,
                                check=True).stdout.decode().splitlines()
        assert len(inputs) == 1, "storm: the last server plays %r" % inputs
        print("ok: storm: %d restarts, the output lost %d times and back %d, music again %.1f s after the last" % (
            STORM, len(lost), len(lines(err, "Sound: the audio output is back")), took))
        c.click(layouts.CHANNEL_QUIT)
        assert pdtest.wait_for(lambda: c.events("box"), 20), "QUIT asked nothing"
        c.key("Return")
        assert pdtest.wait_for(lambda: not c.alive(), 60), "OK on the quit question left the client running"
        assert c.proc.returncode == 0 and c.events("exit") == [["exit", "0"]], (c.proc.returncode, tail(err))
        assert not pdtest.sanitizer_reports(err) and "Assertion" not in tail(err, 1000000), tail(err, 8000)
    finally:
        c.stop()


def tail(path, size=3000):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()[-size:]


def sinkless(env, game, tmp, server):
    server.start(sink=False)
    err = os.path.join(tmp, "stderr.txt")
    c = pdtest.WindowClient(client_env(env, server), game, tmp, "lobby", "SOUND", stderr=err)
    try:
        assert pdtest.wait_for(lambda: 2 in c.pages() and "lobby.mp3" in c.sounds(), 30), \
            "no music on the channel list: %r %r" % (c.pages(), c.sounds())
        wait_line(err, "Sound: no audio output (", "sinkless")  # its reason in the locale's words
        # Twice the client reached the server and found nothing to play to.
        assert pdtest.wait_for(lambda: len(server.clients_gone()) >= 2, 30), server.clients_gone()
        subprocess.run(["pactl", "load-module", "module-null-sink", "sink_name=pdtest"], env=server.env,
                       stdout=subprocess.DEVNULL, check=True)
        music_back(c, server, err, "sinkless")
        assert len(lines(err, "Sound:")) == 2, lines(err, "Sound:")
        assert c.alive() and not pdtest.sanitizer_reports(err), pdtest.sanitizer_reports(err)
    finally:
        c.stop()


PIPEWIRE_TOOLS = ("pipewire", "wireplumber", "pipewire-pulse", "dbus-daemon", "pactl", "parec")
CASES = {
    "restart": (SoundServer, restart, ("pulseaudio", "pactl", "parec")),
    "before": (SoundServer, before, ("pulseaudio", "pactl", "parec")),
    "pipewire": (PipeWire, lambda env, game, tmp, server: restart(env, game, tmp, server, "pipewire", "pipewire"),
                 PIPEWIRE_TOOLS),
    "pipewire-pulse": (PipeWire, lambda env, game, tmp, server:
                       restart(env, game, tmp, server, "pulseaudio", "pipewire-pulse"), PIPEWIRE_TOOLS),
    "storm": (SoundServer, storm, ("pulseaudio", "pactl", "parec")),
    "sinkless": (SoundServer, sinkless, ("pulseaudio", "pactl", "parec")),
}


def main():
    case = sys.argv[1] if len(sys.argv) > 1 else "restart"
    kind, run, tools = CASES[case]
    for tool in tools + ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            return pdtest.skip("no %s (scripts/setup installs it)" % tool)
    game = pdtest.game_copy()
    tmp = pdtest.temp_dir("pdsound.")
    server = kind(tmp)
    try:
        with pdtest.xvfb() as env:
            run(env, game, tmp, server)
    finally:
        server.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
