"""The first car, the car list, the garage and the car shop as a player uses
them: the real client in a window of the SDL backend under its own Xvfb,
real X mouse clicks from xdotool, against the scripted lobby server's demo
world with an empty car list.

The login reaches the first-car page; choosing car 2 in colour 3 and
confirming sends ChooseFirstCarRequest (car 2, colour 3) and the login road
ends on the channel list. The car list shows the one car; in the garage a
new colour (ChangeColorRequest) and a part (BuyPartRequest) are bought and
the part is fitted (EquipPartsRequest); in the car shop a car is bought
(BuyCarRequest, exact bytes). Print Screen captures of each screen, with the
car previews in the colours chosen, are kept in build/e2e-cars/."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdtest  # noqa: E402

sys.path.insert(0, os.path.join(pdtest.SOURCE_DIR, "tests", "servers"))
import scripted  # noqa: E402
from testclient import ServerProcess  # noqa: E402

OUT = os.path.join(pdtest.BINARY_DIR, "e2e-cars")
CAPTURE_SPACING = 4.1  # a second capture within 4 s is skipped

# Places on the 640 x 480 frame: the middle of each control.
FIRST_CAR = lambda i: (101 + 109 * i, 138)  # noqa: E731  the five starter cars
FIRST_SWATCH = lambda i: (444 + 40 * i, 369)  # noqa: E731
CONFIRM = (584, 440)
BOX_OK = (140 + 85 + 33, 160 + 110 + 22)  # a question's OK, in the box centred on the frame
CHANNEL_CAR_LIST, CHANNEL_GARAGE, CHANNEL_CAR_SHOP = (586, 86), (302, 433), (403, 433)
CAR_LIST = (150, 70)  # the popup's corner, centred on the frame
GARAGE_SWATCH = lambda i: (297 + 61 * i, 424)  # noqa: E731
GARAGE_SHOP = lambda i: (306 + 80 * i, 349)  # noqa: E731
GARAGE_ROW = lambda i: (480, 51 + 31 * i)  # noqa: E731
GARAGE_BUY, EXIT = (174, 426), (598, 446)
SHOP_SWATCH = lambda i: (37 + 40 * i, 292)  # noqa: E731
SHOP_BUY = (493, 273)


class Client:
    def __init__(self, env, game, tmp):
        self.env, self.game, self.tmp = env, game, tmp
        self.trace = os.path.join(tmp, "trace.txt")
        self.log = os.path.join(tmp, "lobby.log")
        ini = os.path.join(game, "server.ini")
        self.server = ServerProcess("lobby_server.py", ["--ini", ini, "--scenario", "demo:cars="], log=self.log)
        env = dict(env)
        env["PDROME_TRACE"] = self.trace
        env.pop("PDROME_ANSWERS", None)
        env.pop("PDROME_SHOTS", None)
        self.proc = subprocess.Popen([os.path.join(game, "pdrome.exe"), "CARS,127.0.0.1,%d" % self.server.port],
                                     cwd=game, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = self.xdo("search", "--sync", "--onlyvisible", "--name", "^Plinkerdrome$", timeout=20).split()[0]
        self.captures = 0
        self.last_capture = 0.0

    def stop(self):
        pdtest.stop(self.proc)
        self.server.stop()

    def xdo(self, *args, timeout=10):
        r = subprocess.run(["xdotool"] + list(args), env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=timeout)
        assert r.returncode == 0, (args, r.stderr)
        return r.stdout.decode()

    def point(self, at):
        """The frame's point in the window, which may be scaled."""
        fields = dict(line.split("=", 1) for line in self.xdo("getwindowgeometry", "--shell", self.window).split())
        k = int(fields["WIDTH"]) / 640.0
        return str(int(at[0] * k + k / 2)), str(int(at[1] * k + k / 2))

    def click(self, at):
        self.xdo("mousemove", "--window", self.window, *self.point(at))
        time.sleep(0.05)
        self.xdo("click", "1")
        time.sleep(0.25)

    def capture(self, name):
        """Print Screen, as a player takes a picture; kept under name."""
        time.sleep(max(0.0, self.last_capture + CAPTURE_SPACING - time.monotonic()))
        self.xdo("windowfocus", self.window)
        self.xdo("key", "Print")
        self.last_capture = time.monotonic()
        path = os.path.join(self.game, "capture", "sc%03d.bmp" % self.captures)
        wait(lambda: pdtest.bmp_complete(path), "Print Screen wrote no %s" % path)
        self.captures += 1
        shutil.copy(path, os.path.join(OUT, name))

    def pages(self):
        return [int(e[1]) for e in pdtest.read_trace(self.trace) if e[0] == "page"]

    def requests(self, name):
        return [r for r in scripted.read_log(self.log) if r.get("dir") == "in" and r.get("name") == name]


def wait(predicate, what, seconds=10):
    assert pdtest.wait_for(predicate, seconds), what


def run(c):
    # An empty car list: the first-car page.
    wait(lambda: c.pages() and c.pages()[-1] == 1, "no first-car page: %r" % c.pages())
    c.click(FIRST_CAR(2))
    c.click(FIRST_SWATCH(3))
    time.sleep(0.4)
    c.capture("first_car.bmp")
    c.click(CONFIRM)
    time.sleep(0.3)
    c.click(BOX_OK)
    wait(lambda: c.requests("ChooseFirstCarRequest"), "no ChooseFirstCarRequest")
    assert [r["payload"] for r in c.requests("ChooseFirstCarRequest")] == ["020003"], c.requests("ChooseFirstCarRequest")
    wait(lambda: c.pages()[-1] == 2, "the login road did not reach the channel list: %r" % c.pages())

    # The car list: the chosen car in its colour.
    c.click(CHANNEL_CAR_LIST)
    time.sleep(0.5)
    c.capture("car_list.bmp")
    c.click((CAR_LIST[0] + 88 + 33, CAR_LIST[1] + 290 + 22))  # OK
    assert not c.requests("SelectCarRequest"), "the channel list sends no car"

    # The garage: a new colour, a part bought and fitted.
    c.click(CHANNEL_GARAGE)
    wait(lambda: c.pages()[-1] == 5, "no garage")
    c.click(GARAGE_SWATCH(1))
    time.sleep(0.4)
    c.capture("garage.bmp")
    c.click(GARAGE_BUY)
    time.sleep(0.3)
    c.click(BOX_OK)
    wait(lambda: c.requests("ChangeColorRequest"), "no ChangeColorRequest")
    assert c.requests("ChangeColorRequest")[0]["payload"] == "020001", c.requests("ChangeColorRequest")
    c.click(GARAGE_SHOP(0))
    c.click(GARAGE_BUY)
    time.sleep(0.3)
    c.click(BOX_OK)
    wait(lambda: c.requests("BuyPartRequest"), "no BuyPartRequest")
    assert c.requests("BuyPartRequest")[0]["payload"] == "020001", c.requests("BuyPartRequest")
    time.sleep(0.4)
    c.click(GARAGE_ROW(0))
    wait(lambda: c.requests("EquipPartsRequest"), "no EquipPartsRequest")
    assert c.requests("EquipPartsRequest")[0]["payload"] == "02000100", c.requests("EquipPartsRequest")
    time.sleep(0.4)
    c.capture("garage_fitted.bmp")
    c.click(EXIT)
    wait(lambda: c.pages()[-1] == 2, "the garage's exit leads to no channel list")

    # The car shop: the first car of class C in colour 2, bought.
    c.click(CHANNEL_CAR_SHOP)
    wait(lambda: c.pages()[-1] == 7, "no car shop")
    c.click(SHOP_SWATCH(2))
    time.sleep(0.4)
    c.capture("car_shop.bmp")
    c.click(SHOP_BUY)
    time.sleep(0.3)
    c.click(BOX_OK)
    wait(lambda: c.requests("BuyCarRequest"), "no BuyCarRequest")
    assert [r["payload"] for r in c.requests("BuyCarRequest")] == ["010002"], c.requests("BuyCarRequest")
    time.sleep(0.5)
    assert c.proc.poll() is None, "the client ended"


def main():
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print("SKIP: no %s (scripts/setup installs it)" % tool)
            return 0
    shutil.rmtree(OUT, ignore_errors=True)
    os.makedirs(OUT)
    game = pdtest.game_copy()
    tmp = tempfile.mkdtemp(prefix="pdcars.")
    try:
        with pdtest.xvfb() as env:
            c = Client(env, game, tmp)
            try:
                run(c)
            finally:
                c.stop()
    finally:
        shutil.rmtree(game, ignore_errors=True)
        shutil.rmtree(tmp, ignore_errors=True)
    print("pictures saved in", OUT)
    return 0


if __name__ == "__main__":
    sys.exit(main())
