// The start-up road in process: the generated data tree, the devices in their
// order, the login request on a loopback lobby, the 30-second time-out on the
// virtual clock, the screenshot key.
#include "client/app/CClientApp.h"
#include "client/app/CStartupFrame.h"
#include "client/app/RichEditStream.h"
#include "client/manager/CClientManager.h"
#include "client/net/CNetworkDevice.h"
#include "client/title/CTitleManager.h"
#include "engine/network/KConnection.h"
#include "engine/network/PacketKeyTable.h"
#include "engine/root/KEngine.h"
#include "engine/graphics/KRenderer.h"
#include "engine/graphics/KViewport.h"
#include "platform/Surface.h"
#include "engine/text/KStringTable.h"
#include "engine/util/FormatTemp.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/Files.h"
#include "platform/Input.h"
#include "platform/MessageBox.h"
#include "platform/Net.h"
#include "tests/fixtures/DataTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Holds a complete client for one test: a data tree in a fresh directory, a clock that the test
// moves, the manager and its frame. The clock is declared before the scope object that refers to
// it, so it also outlives it.
struct RoadFixture : ::testing::Test {
    std::string dir, oldDir;
    plat::VirtualClock clock{5000};
    plat::ScopedClock scoped{clock};
    std::unique_ptr<CClientManager> manager;
    std::unique_ptr<CStartupFrame> frame;

    void SetUp() override {
        char tmpl[] = "/tmp/pdroad.XXXXXX";
        dir = mkdtemp(tmpl);
        // Noted before the first ASSERT, because TearDown runs even when SetUp fails and puts this
        // directory back.
        oldDir = plat::GameDirectory();
        ASSERT_TRUE(fixtures::WriteDataTree(dir));
        plat::SetGameDirectory(dir);
        std::string error;
        ASSERT_TRUE(LoadWireSettings(error, PD_SOURCE_DIR "/config")) << error;
        // The loop and the box record are shared by the whole process, so pending events, a quit
        // request or boxes of an earlier test are cleared before the manager exists.
        plat::MainLoop().BindToCurrentThread();
        plat::MainLoop().Reset();
        plat::MainLoop().ResetQuit();
        plat::ClearRecordedBoxes();
        manager = std::make_unique<CClientManager>();
        frame = std::make_unique<CStartupFrame>(*manager);
        // Frame and manager refer to each other, so both must exist before they are joined. The
        // one frame object fills both parameters.
        manager->AttachFrame(frame.get(), frame.get());
        manager->InitSettings();
    }
    void TearDown() override {
        // The manager goes first, while the frame it points to still exists; plain member
        // destruction would take the frame first, as it is declared last. The game directory is
        // switched back only afterwards, because the manager writes its settings file when it
        // ends.
        manager.reset();
        frame.reset();
        plat::MainLoop().Reset();
        plat::MainLoop().ResetQuit();
        plat::SetGameDirectory(oldDir);
        std::string cmd = "rm -rf '" + dir + "'";
        // The empty branch only uses up the result of system; a failed removal does not fail the
        // test.
        if (std::system(cmd.c_str()) != 0) {}
    }
    std::vector<std::string> BoxTexts() {
        std::vector<std::string> t;
        for (auto& b : plat::RecordedBoxes()) t.push_back(b.text);
        return t;
    }
};

TEST_F(RoadFixture, DevicesComeUpAndTheLoginRequestReachesTheLobby) {
    CClientManager* m = manager.get();
    // A failing step reports itself in a box, so the last box text is printed as the reason.
    ASSERT_TRUE(m->CreateDevices()) << (BoxTexts().empty() ? "" : BoxTexts().back());
    EXPECT_EQ(m->state, ClientState::Title);
    EXPECT_TRUE(frame->UITimerRunning());
    ASSERT_NE(m->network, nullptr);
    ASSERT_NE(m->history, nullptr);
    ASSERT_NE(m->expelled, nullptr);
    EXPECT_EQ(m->engine->GetLobbyConnection()->Listener(), m->title.get());

    plat::net::TcpListener lobby;
    ASSERT_TRUE(lobby.Listen());
    // The port comes from the listener itself, so the test depends on no fixed number.
    m->title->SetLaunchValues("127.0.0.1", lobby.Port(), "TICKET-1");
    m->SetActive(1);
    EXPECT_TRUE(m->title->ConnectAndLogin());
    EXPECT_TRUE(frame->LoginTimeoutRunning());
    plat::net::TcpSocket peer = lobby.Accept();
    ASSERT_TRUE(peer.IsOpen());
    std::vector<u8> bytes(2057);
    std::size_t got = 0;
    // TCP may deliver the request in pieces. The loop gathers until 2057 bytes are in, the
    // connection ends or fails, or nothing arrives for 2000 ms.
    while (got < bytes.size() && peer.WaitReadable(2000)) {
        long n = peer.Recv(bytes.data() + got, bytes.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    EXPECT_EQ(got, 2057u);
    // No box so far, so the single one counted further down belongs to the time-out.
    EXPECT_TRUE(BoxTexts().empty());

    // No answer in 30 s: the connections close, the box shows, the window closes.
    clock.Advance(29999);
    EXPECT_FALSE(plat::MainLoop().QuitRequested());
    // The step before ended at 29,999 ms with no quit; this millisecond completes the 30,000.
    clock.Advance(1);
    plat::MainLoop().DispatchPending();
    EXPECT_TRUE(plat::MainLoop().QuitRequested());
    EXPECT_FALSE(m->engine->GetLobbyConnection()->IsOpen());
    auto boxes = plat::RecordedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Plinkerdrome");
    EXPECT_EQ(boxes[0].text, m->strings->GetString("PANEL_LOGIN_TIMEOUT_LOBBY_SERVER"));
}

TEST_F(RoadFixture, AnUnreachableLobbyShowsTheClosingBox) {
    CClientManager* m = manager.get();
    ASSERT_TRUE(m->CreateDevices());
    u16 port;
    {
        // The listener lives only in this block: it obtains a port and gives it up again, so the
        // connection attempt below finds nobody listening there.
        plat::net::TcpListener l;
        ASSERT_TRUE(l.Listen());
        port = l.Port();
    }
    m->title->SetLaunchValues("127.0.0.1", port, "TK");
    m->title->ConnectAndLogin();
    EXPECT_TRUE(frame->IsMessageBoxShown());
    plat::MainLoop().DispatchPending();  // headless: the box is answered OK, which closes the client
    EXPECT_TRUE(plat::MainLoop().QuitRequested());
    EXPECT_FALSE(frame->LoginTimeoutRunning());
}

TEST_F(RoadFixture, PrintScreenWritesNumberedCapturesAtMostEveryFourSeconds) {
    CClientManager* m = manager.get();
    ASSERT_TRUE(m->CreateDevices());
    plat::Input& in = plat::GetInput();
    // Key down and key up together, so the next call is a new press and not a key still held.
    auto press = [&] {
        in.FeedKey(plat::dik::SysRq, true);
        in.FeedKey(plat::dik::SysRq, false);
    };
    press();
    clock.Skip(1000);
    press();  // within 4 s: ignored
    // Now 4500 ms after the first capture but only 3500 ms after the ignored press. That sc001
    // exists shows that an ignored press does not restart the four seconds.
    clock.Skip(3500);
    press();
    EXPECT_TRUE(plat::FileExists(dir + "/capture/sc000.bmp"));
    EXPECT_TRUE(plat::FileExists(dir + "/capture/sc001.bmp"));
    EXPECT_FALSE(plat::FileExists(dir + "/capture/sc002.bmp"));
}

TEST_F(RoadFixture, DrawTextDrawsOnTheRenderersFrameWithItsOutline) {
    CClientManager* m = manager.get();
    ASSERT_TRUE(m->CreateDevices());
    KRenderer* r = m->engine->GetRenderer();
    plat::Surface* s = &r->RenderTarget();
    // Counts exact colour matches in the top left 60 by 40 pixels, around the text placed at 10,
    // 10; each comparison adds 0 or 1.
    auto count = [&](u32 colour) {
        int n = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) n += s->GetPixel(x, y) == colour;
        return n;
    };
    // Grey is neither black nor one of the text colours, so the counted pixels come from DrawText.
    // The second fill wipes the first text.
    plat::Fill(*s, plat::Rect::FromSize(0, 0, 640, 480), 0x808080);
    m->DrawText(r, 10, 10, "HH", 0xFF0000, 14, 0);
    EXPECT_GT(count(0xFF0000), 0);
    EXPECT_EQ(count(0x000000), 0);
    plat::Fill(*s, plat::Rect::FromSize(0, 0, 640, 480), 0x808080);
    m->DrawText(r, 10, 10, "HH", 0xFFFFFF, 12, 1);
    EXPECT_GT(count(0xFFFFFF), 0);
    EXPECT_GT(count(0x000000), 0);  // the black outline
}

TEST_F(RoadFixture, TheLoadingPictureComesFromTheSeededGenerator) {
    CClientManager* m = manager.get();
    ASSERT_TRUE(m->CreateDevices());
    ASSERT_NE(m->loadingArchive, nullptr);
    ASSERT_EQ(m->LoadingFrameCount(), 2u);  // the generated archive's "load" animation
    // One generator step is seed * 214013 + 2531011, shifted right by 16 and masked to 15 bits,
    // then taken modulo the two frames. Seed 0 gives 38 and so picture 0; seed 1 gives 2745024 >>
    // 16 = 41 and so picture 1.
    struct Case { u32 seed, picture; } cases[] = {{0, 38 % 2}, {1, ((214013u + 2531011u) >> 16 & 0x7FFF) % 2}};
    for (auto c : cases) {
        m->raceSeed = c.seed;
        m->SetState(ClientState::Loading);
        EXPECT_EQ(m->loadingPicture, c.picture) << c.seed;
    }
    m->active = 1;
    clock.Skip(40);
    m->Tick();  // a step: draws the picture into the window and shows it
    ASSERT_NE(m->viewport, nullptr);
    m->SetState(ClientState::Game);
    m->waiting = 1;
    clock.Skip(40);
    m->Tick();  // the picture again, through the viewport, until the race clock starts
    m->ToggleScreenMode();
    EXPECT_EQ(m->settings.windowed, 0);
    m->ToggleScreenMode();
    EXPECT_EQ(m->settings.windowed, 1);
    m->SetState(ClientState::Title);
}

TEST(ProcessHelpers, FormatTempCutsAndRotates) {
    std::string big(2000, 'x');
    const char* r = FormatTemp("%s", big.c_str());
    // The result stops at 1023 characters, which with the terminating zero makes 1024 bytes.
    EXPECT_EQ(std::string(r), big.substr(0, 1023));
    const char* first = FormatTemp("%d", 1);
    for (int i = 0; i < 31; ++i) FormatTemp("%d", i + 2);
    EXPECT_STREQ(first, "1");  // still valid after 31 further calls
    // The call that gave "1" and the 31 after it fill 32 buffers. This one comes round to the
    // first again, so a result must be used or copied before the 32nd further call.
    FormatTemp("%d", 99);
    EXPECT_STREQ(first, "99");
}

TEST(ProcessHelpers, RichEditStreamsCarryBytesBothWays) {
    std::string log;
    u8 out[6] = {'a', 0, 'b', 'c', 'd', 'e'};
    long done = 0;
    // The cookie is the address of a std::string that receives the bytes. A zero byte is data like
    // the others, hence the explicit length 6 in the comparison.
    RichEditStreamOut(reinterpret_cast<std::uintptr_t>(&log), out, 6, &done);
    EXPECT_EQ(done, 6);
    EXPECT_EQ(log, std::string("a\0bcde", 6));
    u8 in[4];
    RichEditStreamIn(reinterpret_cast<std::uintptr_t>(&log), in, 4, &done);
    EXPECT_EQ(done, 4);
    // Reading takes bytes from the front and removes them: 4 of the 6, then the 2 left although 4
    // were asked for, then 0 at the end.
    EXPECT_EQ(log, "de");
    RichEditStreamIn(reinterpret_cast<std::uintptr_t>(&log), in, 4, &done);
    EXPECT_EQ(done, 2);
    RichEditStreamIn(reinterpret_cast<std::uintptr_t>(&log), in, 4, &done);
    EXPECT_EQ(done, 0);
}

}  // namespace
