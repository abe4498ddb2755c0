/*
 * Drives the launcher dialog with no real window: a recording view and canvas take its output, a
 * starter callback takes its program starts, and scripted loopback peers play the locator and the
 * patch server. Tests act through the dialog's own methods, then check the view log, the recorded
 * boxes, the starts and the scratch directory. The event loop and the box record are shared by the
 * process, so the fixture clears them before a test begins. Where a download runs on a worker
 * thread, the test thread plays the window and must keep dispatching events until a box appears.
 */
#include "LauncherTestSupport.h"

#include "launcher/CLauncherDlg.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/FileTimes.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Logs view calls as text in the order they come, so a test can compare a whole sequence or just
// its first and last entry. Pump leaves no entry, which keeps such comparisons independent of how
// often a wait pumps.
class RecordingView : public ILauncherView {
public:
    bool Open(CLauncherDlg&, int w, int h) override {
        calls.push_back("open " + std::to_string(w) + "x" + std::to_string(h));
        return true;
    }
    void Invalidate(const plat::Rect& r) override { calls.push_back("invalidate " + std::to_string(r.top)); }
    void SetHeight(int h) override { calls.push_back("height " + std::to_string(h)); }
    void PlaceTopmost(bool t) override { calls.push_back(t ? "topmost" : "top"); }
    void Navigate(const std::string& url) override { calls.push_back("navigate " + url); }
    void Destroy() override { calls.push_back("destroy"); }
    void Pump() override {
        if (onPump) onPump();
    }
    std::vector<std::string> calls;
    // Runs inside the dialog's own waits, which lets a test press keys while a call such as
    // OnInitDialog has not returned yet.
    std::function<void()> onPump;
};

class RecordingCanvas : public ILauncherCanvas {
public:
    void BlitBackground(const plat::Rect& r) override { backgrounds.push_back(r); }
    void BlitBlock(int x, int y) override { blocks.push_back({x, y}); }
    std::vector<plat::Rect> backgrounds;
    std::vector<plat::Point> blocks;
};

struct Started {
    std::string path;
    std::vector<std::string> args;
};

class LauncherDlgTest : public launchertest::ScratchDir {
protected:
    // The base comes first so that what follows happens in the scratch directory. Binding makes
    // the test's thread the one that runs the loop's events, and the reset keeps one test's events
    // from reaching the next.
    void SetUp() override {
        ScratchDir::SetUp();
        plat::ClearRecordedBoxes();
        plat::MainLoop().BindToCurrentThread();
        plat::MainLoop().Reset();
    }
    void TearDown() override {
        plat::MainLoop().Reset();
        ScratchDir::TearDown();
    }
    // Builds a dialog whose starts land in started instead of running a program; result is what
    // the starter reports, 1 for success and -1 for failure. The callback holds a reference, so
    // the vector must live as long as the dialog can still start something. One argument has a
    // space and one is empty, to show that neither is split or dropped on the way.
    std::unique_ptr<CLauncherDlg> MakeDlg(std::vector<Started>& started, int result = 1) {
        auto dlg = std::make_unique<CLauncherDlg>(view_, "127.0.0.1", std::vector<std::string>{"a b", ""});
        dlg->SetStarter([&started, result](const std::string& p, const std::vector<std::string>& a) {
            started.push_back({p, a});
            return result;
        });
        return dlg;
    }
    RecordingView view_;
};

TEST(LauncherBars, BlockCounts) {
    // A block is 4 pixels wide, so 264 pixels hold 66. A started block counts as whole: 1 of 1000
    // is 0.264 pixels and still gives one block, 999 of 1000 is 263.7 pixels and gives 66. 1 of 3
    // is 88 pixels, exactly 22 blocks. A total of 0 gives none, and 20 of 10 stops at the full 66.
    struct Case {
        int value, total, blocks;
    } cases[] = {{0, 0, 0}, {5, 0, 0}, {0, 10, 0}, {1, 1000, 1}, {10, 10, 66}, {5, 10, 33}, {1, 3, 22}, {2, 3, 44},
                 {999, 1000, 66}, {20, 10, 66}};
    for (const Case& c : cases) EXPECT_EQ(BarBlockCount(c.value, c.total, 264), c.blocks) << c.value << "/" << c.total;
}

TEST_F(LauncherDlgTest, PaintDrawsTheInvalidBackgroundAndBothBars) {
    std::vector<Started> started;
    auto dlg = MakeDlg(started);
    dlg->FileBar().rect = CLauncherDlg::kFileBarRect;
    dlg->OverallBar().rect = CLauncherDlg::kOverallBarRect;
    dlg->FileBar().value = 1;
    dlg->FileBar().total = 66;
    dlg->OverallBar().value = 0;
    dlg->OverallBar().total = 0;  // no blocks at all
    RecordingCanvas canvas;
    // These bounds cover the file bar alone, 350 - 86 being its 264 pixels. The second paint
    // passes them again and still expects the overall bar's blocks at 97, so bars are drawn even
    // outside the invalid area.
    plat::Rect invalid{86, 73, 350, 89};
    dlg->OnPaint(canvas, invalid);
    ASSERT_EQ(canvas.backgrounds.size(), 1u);
    EXPECT_EQ(canvas.backgrounds[0], invalid);
    ASSERT_EQ(canvas.blocks.size(), 1u);
    EXPECT_EQ(canvas.blocks[0], (plat::Point{86, 73}));

    dlg->OverallBar().value = 3;
    dlg->OverallBar().total = 3;
    RecordingCanvas full;
    dlg->OnPaint(full, invalid);
    ASSERT_EQ(full.blocks.size(), 67u);
    EXPECT_EQ(full.blocks.back(), (plat::Point{86 + 4 * 65, 97}));
}

// The steps build on each other: the files and the marker left by one StartClient call decide what
// the next one does, and started grows by one entry per call.
TEST_F(LauncherDlgTest, StartClientRestartsOnceAfterAnUpdateThenStartsTheClient) {
    std::vector<Started> started;
    auto dlg = MakeDlg(started);
    // No launcher at all: the client.
    dlg->StartClient();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].path, "./pdrome.exe");
    EXPECT_EQ(started[0].args, (std::vector<std::string>{"a b", ""}));

    // A launcher whose time differs from the running copy's: restart it once.
    ASSERT_TRUE(plat::WriteFileAtomic("launcher.exe", "new"));
    ASSERT_TRUE(plat::MakeDirectory("temp"));
    ASSERT_TRUE(plat::WriteFileAtomic("temp/kidupdate.exe", "old"));
    // Both times share the first field and differ only in the second, 5 against 6, so comparing
    // the first alone would miss the update.
    ASSERT_TRUE(plat::SetFileTimes("launcher.exe", {1700000000, 5}));
    ASSERT_TRUE(plat::SetFileTimes("temp/kidupdate.exe", {1700000000, 6}));
    plat::VirtualClock clock;
    {
        plat::ScopedClock scoped(clock);
        dlg->StartClient();
    }
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[1].path, "./launcher.exe");
    // The marker prevents an endless restart: the times still differ at the next call, but finding
    // indicator makes StartClient choose the client and remove the file.
    EXPECT_TRUE(plat::FileExists("indicator"));
    // The restarted launcher's own run finds the marker: the client.
    dlg->StartClient();
    EXPECT_EQ(started[2].path, "./pdrome.exe");
    EXPECT_FALSE(plat::FileExists("indicator"));
    // Same times: the client.
    ASSERT_TRUE(plat::SetFileTimes("temp/kidupdate.exe", {1700000000, 5}));
    dlg->StartClient();
    EXPECT_EQ(started[3].path, "./pdrome.exe");
    EXPECT_TRUE(plat::RecordedBoxes().empty());

    std::vector<Started> failed;
    auto bad = MakeDlg(failed, -1);
    bad->StartClient();
    ASSERT_EQ(plat::RecordedBoxes().size(), 1u);
    EXPECT_EQ(plat::RecordedBoxes()[0].caption, "Launcher");
    EXPECT_EQ(plat::RecordedBoxes()[0].text, "Can not start pdrome.exe");
}

TEST_F(LauncherDlgTest, NewsOnceForEachNewFileAndOnlyWebAddresses) {
    std::vector<Started> started;
    auto dlg = MakeDlg(started);
    char url[1024];
    EXPECT_FALSE(dlg->ReadNewsUrl(url, sizeof url));  // no file
    ASSERT_TRUE(plat::WriteFileAtomic("recent.ntc", ""));
    EXPECT_FALSE(dlg->ReadNewsUrl(url, sizeof url));  // empty
    ASSERT_TRUE(plat::WriteFileAtomic("recent.ntc", "https://news.example/a?b=1\r\nmore\r\n"));
    ASSERT_TRUE(dlg->ReadNewsUrl(url, sizeof url));
    EXPECT_STREQ(url, "https://news.example/a?b=1");
    EXPECT_FALSE(dlg->ReadNewsUrl(url, sizeof url));  // shown already
    // The text stays the same here; the changed file time alone makes it news again.
    ASSERT_TRUE(plat::SetFileTimes("recent.ntc", {1700000001, 1}));
    EXPECT_TRUE(dlg->ReadNewsUrl(url, sizeof url));  // a new one

    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "http://a b", "ftp://x"}) {
        ASSERT_TRUE(plat::WriteFileAtomic("recent.ntc", bad));
        EXPECT_FALSE(dlg->ReadNewsUrl(url, sizeof url)) << bad;
    }
}

// Both dialogs share view_ and started, so the final view log and the single start cover the two
// together.
TEST_F(LauncherDlgTest, KeysAbortEnterWaitsForTheThreadAndThePageCloseStartsTheClient) {
    std::vector<Started> started;
    auto dlg = MakeDlg(started);
    EXPECT_TRUE(dlg->PreTranslateMessage({plat::KeyMessageKind::KeyDown, plat::kVkEscape}));
    EXPECT_TRUE(dlg->PreTranslateMessage({plat::KeyMessageKind::CloseRequest, 0}));
    EXPECT_FALSE(dlg->PreTranslateMessage({plat::KeyMessageKind::KeyDown, 'A'}));
    EXPECT_FALSE(dlg->CloseRequested());
    EXPECT_TRUE(dlg->PreTranslateMessage({plat::KeyMessageKind::KeyDown, plat::kVkReturn}));
    EXPECT_TRUE(dlg->CloseRequested());  // no thread runs

    // The page's close: nothing without news; "Downloading.." while running;
    // afterwards the client starts and the window closes.
    auto news = MakeDlg(started);
    bool cancel = false;
    news->OnWindowClosingBrowser(false, &cancel);
    EXPECT_TRUE(cancel);
    EXPECT_TRUE(started.empty());
    news->NewsShown() = true;
    news->Running() = true;
    news->SetAppName("kidupdate");
    news->OnWindowClosingBrowser(false, &cancel);
    ASSERT_EQ(plat::RecordedBoxes().size(), 1u);
    EXPECT_EQ(plat::RecordedBoxes()[0].caption, "kidupdate");
    EXPECT_EQ(plat::RecordedBoxes()[0].text, "Downloading..");
    EXPECT_TRUE(started.empty());
    news->Running() = false;
    // The start waits at least 700 ms by the launcher's clock; the virtual clock lets the test
    // measure that without spending it.
    plat::VirtualClock clock;
    {
        plat::ScopedClock scoped(clock);
        news->OnWindowClosingBrowser(false, &cancel);
        EXPECT_GE(clock.Milliseconds(), 700u);
    }
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].path, "./pdrome.exe");
    plat::MainLoop().DispatchPending();
    EXPECT_TRUE(news->CloseRequested());
    // Topmost and then plain top: the window is raised without staying above the others.
    EXPECT_EQ(view_.calls, (std::vector<std::string>{"topmost", "top"}));
}

TEST_F(LauncherDlgTest, NoServerShowsItsBoxAndClosesTwoSecondsLater) {
    // Nothing listens on this loopback address: no locator, no patch server.
    std::vector<Started> started;
    auto dlg = std::make_unique<CLauncherDlg>(view_, "127.0.0.254", std::vector<std::string>{});
    dlg->SetStarter([&](const std::string& p, const std::vector<std::string>& a) {
        started.push_back({p, a});
        return 1;
    });
    plat::VirtualClock clock;
    plat::ScopedClock scoped(clock);
    dlg->DoModal();
    ASSERT_EQ(plat::RecordedBoxes().size(), 1u);
    EXPECT_EQ(plat::RecordedBoxes()[0].text, "Server closed.");
    EXPECT_EQ(plat::RecordedBoxes()[0].caption, "Launcher");
    // The two seconds before the close pass on the virtual clock, so DoModal returns without the
    // real wait.
    EXPECT_GE(clock.Milliseconds(), 2000u);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(view_.calls.front(), "open 400x337");
    EXPECT_EQ(view_.calls.back(), "destroy");
}

}  // namespace

namespace {

// Escape while a file comes in: the download fails with its box, the resume
// record is written, nothing is started and the window closes 2 s later.
TEST_F(LauncherDlgTest, EscapeAbortsTheRunningDownload) {
    std::atomic<bool> sent{false};
    const std::string stamp = "20230405060708";
    // A row has five fields split by 0x03: local name, stamp, size, 0 and the name to ask for. The
    // literals are cut after \x03 because a hex escape takes in the hex digits behind it:
    // \x03100000 would be a single escape, too large for a char.
    std::string list = std::string(".\\big\x03") + stamp + "\x03" "100000\x03" "0\x03.\\big\r\n";
    launchertest::Peer peer([&](plat::net::TcpSocket& s) {
        std::uint16_t cmd;
        std::string payload;
        // After the three pieces the script comes back to ReadPacket and blocks there, so the
        // download stalls on an open socket instead of seeing a disconnect.
        while (launchertest::ReadPacket(s, cmd, payload)) {
            if (cmd == 0) {
                launchertest::Send(s, launchertest::Packet(0, launchertest::U32(0)));
            } else if (payload == "filelist") {
                launchertest::Send(s, launchertest::Packet(2, launchertest::U32(0) + launchertest::U16(5000) +
                                                                  launchertest::U32(list.size())));
                launchertest::Send(s, launchertest::Packet(0, list));
            } else if (payload == ".\\big") {
                launchertest::Send(s, launchertest::Packet(2, launchertest::U32(0) + launchertest::U16(5000) +
                                                                  launchertest::U32(100000)));
                // 3 * 5000 = 15000 of the promised 100000 bytes, the count that the bar, the box
                // and the resume record show later.
                for (int i = 0; i < 3; ++i) launchertest::Send(s, launchertest::Packet(0, std::string(5000, 'x')));
                sent = true;  // then silence
            } else {
                launchertest::Send(s, launchertest::Packet(2, launchertest::U32(2) + launchertest::U16(1) +
                                                                  launchertest::U32(0)));
            }
        }
    });
    // The configured host has no locator; the patch server is the peer.
    auto dlg = std::make_unique<CLauncherDlg>(view_, "127.0.0.1", std::vector<std::string>{});
    std::vector<Started> started;
    dlg->SetStarter([&](const std::string& p, const std::vector<std::string>& a) {
        started.push_back({p, a});
        return 1;
    });
    ASSERT_EQ(dlg->ConnectAndLoadList("127.0.0.1", peer.Port()), 1);
    dlg->Running() = true;
    std::thread worker([&] { DownloadThreadProc(dlg.get()); });
    bool pressed = false;
    // This loop plays the window: it dispatches events and ends once the failure's box is
    // recorded. The pressed flag keeps Escape to a single press.
    while (plat::RecordedBoxes().empty()) {
        // The player presses Escape once three pieces are in.
        if (sent && !pressed && dlg->FileBar().value == 15000) {
            EXPECT_TRUE(dlg->PreTranslateMessage({plat::KeyMessageKind::KeyDown, plat::kVkEscape}));
            pressed = true;
        }
        plat::MainLoop().DispatchPending();
        plat::MainLoop().WaitForEvents(5);
    }
    worker.join();
    ASSERT_EQ(plat::RecordedBoxes().size(), 1u);
    EXPECT_EQ(plat::RecordedBoxes()[0].text, ".\\big Disconnected in downloading : 15000/100000");
    EXPECT_EQ(plat::RecordedBoxes()[0].caption, "Launcher");
    EXPECT_TRUE(started.empty());
    std::string rest;
    ASSERT_TRUE(plat::ReadWholeFile("restfile", rest));
    EXPECT_EQ(rest, ".\\big\x03" "15000\x03" "100000\x03" + stamp);
    // Pending events run first because one of them may set the timer. Finding the timer is enough,
    // so the test need not sit out the two seconds.
    plat::MainLoop().DispatchPending();
    EXPECT_TRUE(plat::MainLoop().HasTimer(dlg.get(), CLauncherDlg::kCloseTimer));
    // The peer's script is still waiting in ReadPacket; closing this end makes it return, so that
    // the peer's destructor can join its thread.
    dlg->Session().Socket().Close();
}

// An archive that came whole but cannot be unpacked ends the update: the
// box names it and says what went wrong, the archive is gone, nothing is
// started and the window closes as after any failure.
TEST_F(LauncherDlgTest, AnArchiveThatCannotBeUnpackedEndsTheUpdateAndIsNamed) {
    const std::string stamp = "20230405060708";
    launchertest::WriteZip("good.zip", {{"inner.txt", std::string(400, 'i')}});
    launchertest::WriteZip("crc.zip", {{"inner.txt", "inner"}}, 0);
    launchertest::WriteZip("outside.zip", {{"inner.txt", "inner"}, {"../escaped.txt", "out"}});
    const std::string good = launchertest::ReadAll("good.zip");
    struct Case {
        const char* name;
        std::string archive;
    } cases[] = {
        {"a wrong check", launchertest::ReadAll("crc.zip")},
        {"cut short", good.substr(0, good.size() / 2)},
        {"garbage", std::string(300, '\x5A')},
        {"an entry outside", launchertest::ReadAll("outside.zip")},
    };
    ASSERT_TRUE(plat::MakeDirectory("game"));
    // The update runs one level down, so ../escaped.txt would land in the scratch directory, where
    // the check can see it and TearDown removes it. The archives were read into memory before, as
    // their relative paths no longer hold here.
    ASSERT_EQ(chdir("game"), 0);
    for (const Case& c : cases) {
        plat::ClearRecordedBoxes();
        // The row gives the served archive's true size even for the broken ones, so the transfer
        // completes and the failure comes from unpacking.
        launchertest::FakePatch server(
            {{"filelist", {0, 100, launchertest::Row(".\\inner.txt", stamp, c.archive.size(), ".\\patch.zip")}},
             {".\\patch.zip", {0, 1000, c.archive}}});
        std::vector<Started> started;
        auto dlg = MakeDlg(started);
        ASSERT_EQ(dlg->ConnectAndLoadList("127.0.0.1", server.Port()), 1) << c.name;
        dlg->Running() = true;
        std::thread worker([&] { DownloadThreadProc(dlg.get()); });
        while (plat::RecordedBoxes().empty()) {
            plat::MainLoop().DispatchPending();
            plat::MainLoop().WaitForEvents(5);
        }
        worker.join();
        ASSERT_EQ(plat::RecordedBoxes().size(), 1u) << c.name;
        EXPECT_EQ(plat::RecordedBoxes()[0].text, "Can not extract update file .\\patch.zip") << c.name;
        EXPECT_EQ(plat::RecordedBoxes()[0].caption, "Launcher") << c.name;
        EXPECT_TRUE(dlg->Failed()) << c.name;
        EXPECT_TRUE(started.empty()) << c.name;
        EXPECT_FALSE(plat::FileExists("patch.zip")) << c.name;
        EXPECT_FALSE(plat::FileExists("../escaped.txt")) << c.name;
        plat::MainLoop().DispatchPending();
        EXPECT_TRUE(plat::MainLoop().HasTimer(dlg.get(), CLauncherDlg::kCloseTimer)) << c.name;
        // The timer is keyed by the dialog's address, and the dialog ends with this round. A
        // leftover timer could satisfy the next round's HasTimer check if the new dialog got the
        // same address.
        plat::MainLoop().KillTimers(dlg.get());
    }
}

}  // namespace

namespace {

// A loopback address of this process's own, so the fixed locator and patch
// ports of the configured host meet no other test run on the machine.
std::string OwnLoopbackAddress(int salt) {
    // Four numbers per process leave room for salts 0 to 3. Process 1000 with salt 1 gives 4001,
    // or 0x0FA1: the parts are 1 + 0, 15 and 1 + 161, so 127.1.15.162. The % 250 and + 1 keep the
    // second and last parts within 1 to 250.
    unsigned v = static_cast<unsigned>(getpid()) * 4u + static_cast<unsigned>(salt);
    return "127." + std::to_string(1 + (v >> 16) % 250) + "." + std::to_string((v >> 8) & 0xFF) + "." +
           std::to_string(1 + (v & 0xFF) % 250);
}

// The window's waits run its events while it asks the locator and fetches
// the list: Enter does nothing then, Escape fails the step at once with its
// box, no piece of the list is left and no download starts.
TEST_F(LauncherDlgTest, EscapeWhileTheWindowPreparesFailsTheStepAtOnce) {
    struct Case {
        const char* name;
        bool silentLocator;
        const char* box;
    } cases[] = {
        {"locator silent", true, "Server closed."},
        {"list dripped", false, "Can not download list of update file"},
    };
    int salt = 0;
    for (const Case& c : cases) {
        plat::ClearRecordedBoxes();
        std::string host = OwnLoopbackAddress(salt++);
        // Ends the peer's idle loop. The dripped count below tells the pump hook that the peer has
        // the dialog waiting, so the keys come during the wait and not before; the silent locator
        // just sets it to 99.
        std::atomic<bool> stop{false};
        std::atomic<int> dripped{0};
        auto idle = [&] {
            while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        // Either a locator that never answers, or no locator and a patch
        // server that drips the list's reply a byte every 50 ms.
        std::unique_ptr<launchertest::Peer> peer;
        if (c.silentLocator) {
            peer = std::make_unique<launchertest::Peer>(
                [&](plat::net::TcpSocket&) {
                    dripped = 99;
                    idle();
                },
                host.c_str(), CServerLocator::kLocatorPort);
        } else {
            peer = std::make_unique<launchertest::Peer>(
                [&](plat::net::TcpSocket& s) {
                    std::uint16_t cmd;
                    std::string payload;
                    launchertest::ReadPacket(s, cmd, payload);
                    launchertest::Send(s, launchertest::Packet(0, launchertest::U32(0)));
                    launchertest::ReadPacket(s, cmd, payload);
                    // The reply is 18 bytes, 8 of header and 10 of payload, so at 50 ms each it
                    // takes about 900 ms. Escape can come from the second byte on, while the
                    // header is still incomplete.
                    auto reply = launchertest::Packet(2, launchertest::U32(0) + launchertest::U16(100) +
                                                             launchertest::U32(1000));
                    for (unsigned char b : reply) {
                        if (stop) break;
                        s.SendAll(&b, 1);
                        ++dripped;
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    }
                    idle();
                },
                host.c_str(), CLauncherDlg::kFallbackPort);
        }
        RecordingView view;
        CLauncherDlg dlg(view, host, {});
        bool pressed = false;
        view.onPump = [&] {
            // The hook may run many times in one wait, so it acts once, and pressed is set before
            // the keys in case handling them pumps again.
            if (pressed || dripped < 2) return;
            pressed = true;
            EXPECT_TRUE(dlg.PreTranslateMessage({plat::KeyMessageKind::KeyDown, plat::kVkReturn}));
            EXPECT_TRUE(dlg.PreTranslateMessage({plat::KeyMessageKind::KeyDown, plat::kVkEscape}));
        };
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(dlg.OnInitDialog()) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000)) << c.name;
        EXPECT_TRUE(pressed) << c.name;
        ASSERT_EQ(plat::RecordedBoxes().size(), 1u) << c.name;
        EXPECT_EQ(plat::RecordedBoxes()[0].text, c.box) << c.name;
        EXPECT_FALSE(dlg.CloseRequested()) << c.name;
        EXPECT_FALSE(plat::FileExists("filelist")) << c.name;
        EXPECT_FALSE(dlg.Running()) << c.name;
        // This has to come before the reset: the peer's destructor joins a thread that idles until
        // stop is set.
        stop = true;
        peer.reset();
        plat::MainLoop().Reset();
    }
}

}  // namespace
