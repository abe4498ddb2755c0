// The start-up road in process: the generated data tree, the devices in their
// order, the login request on a loopback lobby, the 30-second time-out on the
// virtual clock, the screenshot key.
#include "client/app/CClientApp.h"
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
#include "tests/client/CStartupFrame.h"
#include "tests/fixtures/DataTree.h"
#include "tests/fixtures/LobbyMessages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct RoadFixture : ::testing::Test {
    std::string dir, oldDir;
    plat::VirtualClock clock{5000};
    plat::ScopedClock scoped{clock};
    std::unique_ptr<CClientManager> manager;
    std::unique_ptr<CStartupFrame> frame;

    void SetUp() override {
        char tmpl[] = "/tmp/pdroad.XXXXXX";
        dir = mkdtemp(tmpl);
        oldDir = plat::GameDirectory();
        ASSERT_TRUE(fixtures::WriteDataTree(dir));
        plat::SetGameDirectory(dir);
        std::string error;
        ASSERT_TRUE(LoadWireSettings(error, PD_SOURCE_DIR "/config")) << error;
        plat::MainLoop().BindToCurrentThread();
        NewClient();
    }
    // A client of its own on the tree, as a new start of the program.
    void NewClient() {
        manager.reset();
        frame.reset();
        plat::MainLoop().Reset();
        plat::MainLoop().ResetQuit();
        plat::ClearRecordedBoxes();
        manager = std::make_unique<CClientManager>();
        frame = std::make_unique<CStartupFrame>(*manager);
        manager->AttachFrame(frame.get(), frame.get());
        manager->InitSettings();
    }
    void TearDown() override {
        manager.reset();
        frame.reset();
        plat::MainLoop().Reset();
        plat::MainLoop().ResetQuit();
        plat::SetGameDirectory(oldDir);
        std::string cmd = "rm -rf '" + dir + "'";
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
    ASSERT_TRUE(m->CreateDevices()) << (BoxTexts().empty() ? "" : BoxTexts().back());
    EXPECT_EQ(m->state, ClientState::Title);
    EXPECT_TRUE(frame->UITimerRunning());
    ASSERT_NE(m->network, nullptr);
    ASSERT_NE(m->history, nullptr);
    ASSERT_NE(m->expelled, nullptr);
    EXPECT_EQ(m->engine->GetLobbyConnection()->Listener(), m->title.get());

    plat::net::TcpListener lobby;
    ASSERT_TRUE(lobby.Listen());
    m->title->SetLaunchValues("127.0.0.1", lobby.Port(), "TICKET-1");
    m->SetActive(1);
    EXPECT_TRUE(m->title->ConnectAndLogin());
    EXPECT_TRUE(frame->LoginTimeoutRunning());
    plat::net::TcpSocket peer = lobby.Accept();
    ASSERT_TRUE(peer.IsOpen());
    std::vector<u8> bytes(2057);
    std::size_t got = 0;
    while (got < bytes.size() && peer.WaitReadable(2000)) {
        long n = peer.Recv(bytes.data() + got, bytes.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    EXPECT_EQ(got, 2057u);
    EXPECT_TRUE(BoxTexts().empty());

    // No answer in 30 s: the connections close, the box shows, the window closes.
    clock.Advance(29999);
    EXPECT_FALSE(plat::MainLoop().QuitRequested());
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

// The lobby's end of the login road: it reads the client's requests and
// writes frames as a lobby server does (key index 1).
struct LobbyPeer {
    plat::net::TcpSocket s;
    bool Read(u8* to, std::size_t n) {
        std::size_t got = 0;
        while (got < n && s.WaitReadable(2000)) {
            const long k = s.Recv(to + got, n - got);
            if (k <= 0) return false;
            got += static_cast<std::size_t>(k);
        }
        return got == n;
    }
    // The next request's type, -1 when none came.
    int NextType() {
        u8 head[4];
        if (!Read(head, 4)) return -1;
        std::vector<u8> rest((head[0] | (head[1] << 8)) - 4u);
        if (!Read(rest.data(), rest.size())) return -1;
        return head[3] ^ PacketKeyTable::Key(head[2]);
    }
    void Send(u8 type, const std::string& payload) {
        std::string f(4, '\0');
        const std::size_t n = payload.size() + 4;
        f[0] = static_cast<char>(n & 0xFF);
        f[1] = static_cast<char>(n >> 8);
        f[2] = 1;
        f[3] = static_cast<char>(type ^ PacketKeyTable::Key(1));
        for (char c : payload) f += static_cast<char>(c ^ PacketKeyTable::Key(1));
        ASSERT_TRUE(s.SendAll(f.data(), f.size()));
    }
};

// The login road cut at each of its answers: the lobby closes the connection,
// breaks its frames, falls silent or sends the answer short (dropped). Each
// ends with a box and the client's end within the 30-second time-out, never
// with a client left on the login page; the whole road stops the time-out.
TEST_F(RoadFixture, TheLoginRoadCutAtAnyAnswerEndsWithABox) {
    struct Answer {
        u8 type;
        std::string payload;
        int next;  // the request it brings, -1 for the last
    };
    const Answer road[] = {
        {2, fixtures::LoginOk("id", "nick", 0, 5000, 1), 52},
        {52, fixtures::CarList({{1, 0}}), 53},
        {53, fixtures::PartsList({}), 65},
        {65, fixtures::EmoticonList({{1, 255}}), 21},
        {21, std::string(1, '\1'), 10},
        {10, fixtures::ChannelList({{0, "first", 10, 100, 0, 99}}), -1},
    };
    enum class Cut { Closed, BrokenFrame, Silent, Short, None };
    struct Case {
        int at;  // the answer that does not come as it should
        Cut cut;
    };
    std::vector<Case> cases;
    for (int at = 0; at < 6; ++at)
        for (Cut cut : {Cut::Closed, Cut::BrokenFrame, Cut::Silent, Cut::Short}) cases.push_back({at, cut});
    cases.push_back({6, Cut::None});

    for (const Case& c : cases) {
        SCOPED_TRACE("cut at answer " + std::to_string(c.at) + " kind " + std::to_string(static_cast<int>(c.cut)));
        NewClient();
        CClientManager* m = manager.get();
        ASSERT_TRUE(m->CreateDevices());
        plat::net::TcpListener lobby;
        ASSERT_TRUE(lobby.Listen());
        m->title->SetLaunchValues("127.0.0.1", lobby.Port(), "TK");
        ASSERT_TRUE(m->title->ConnectAndLogin());
        LobbyPeer peer{lobby.Accept()};
        ASSERT_EQ(peer.NextType(), 2);
        // One step of the client: its poll takes what the lobby sent.
        auto step = [&] {
            clock.Advance(40);
            m->Tick();
            plat::MainLoop().DispatchPending();
        };
        for (int i = 0; i < c.at; ++i) {
            peer.Send(road[i].type, road[i].payload);
            if (road[i].next < 0) continue;
            // The request the answer brings: the client's steps until it comes.
            int steps = 0;
            while (!peer.s.WaitReadable(5) && steps++ < 25) step();
            ASSERT_EQ(peer.NextType(), road[i].next) << "after answer " << i;
        }
        switch (c.cut) {
        case Cut::Closed: peer.s.Close(); break;
        case Cut::BrokenFrame: ASSERT_TRUE(peer.s.SendAll("\x03\x00\x01\x02", 4)); break;  // shorter than its header
        case Cut::Short: {
            const std::string& p = road[c.at].payload;
            peer.Send(road[c.at].type, p.substr(0, p.size() - 1));
            break;
        }
        case Cut::Silent:
        case Cut::None: break;
        }
        const std::string lost = m->strings->GetString("PANEL_DISCONNECT_LOBBY_SERVER");
        const std::string late = m->strings->GetString("PANEL_LOGIN_TIMEOUT_LOBBY_SERVER");
        if (c.cut == Cut::None) {
            for (int i = 0; i < 25 && frame->CurrentPage() == Page::Login; ++i) step();
            EXPECT_EQ(frame->CurrentPage(), Page::ChannelList);
            EXPECT_FALSE(frame->LoginTimeoutRunning());
            for (int i = 0; i < 800; ++i) step();  // past 30 s: nothing
            EXPECT_FALSE(plat::MainLoop().QuitRequested());
            EXPECT_TRUE(BoxTexts().empty());
            EXPECT_TRUE(frame->ShownBoxes().empty());
            continue;
        }
        const bool broken = c.cut == Cut::Closed || c.cut == Cut::BrokenFrame;
        // A lost connection: its box at once. A silent lobby: the time-out's
        // box, 30 s after the last answer (the login's own 30 s before it).
        const int before = broken ? 2 : 29000 / 40;
        for (int i = 0; i < before && !plat::MainLoop().QuitRequested(); ++i) step();
        EXPECT_EQ(plat::MainLoop().QuitRequested(), broken);
        for (int i = 0; i < 1100 / 40 && !plat::MainLoop().QuitRequested(); ++i) step();
        EXPECT_TRUE(plat::MainLoop().QuitRequested());
        EXPECT_EQ(frame->CurrentPage(), Page::Login);
        // The lost connection's box is the frame's; the time-out's a plain one.
        EXPECT_EQ(frame->ShownBoxes(), broken ? std::vector<std::string>{lost} : std::vector<std::string>{});
        EXPECT_EQ(BoxTexts(), broken ? std::vector<std::string>{} : std::vector<std::string>{late});
        EXPECT_FALSE(m->engine->GetLobbyConnection()->IsOpen());
    }
}

TEST_F(RoadFixture, PrintScreenWritesNumberedCapturesAtMostEveryFourSeconds) {
    CClientManager* m = manager.get();
    ASSERT_TRUE(m->CreateDevices());
    plat::Input& in = plat::GetInput();
    auto press = [&] {
        in.FeedKey(plat::dik::SysRq, true);
        in.FeedKey(plat::dik::SysRq, false);
    };
    press();
    clock.Skip(1000);
    press();  // within 4 s: ignored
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
    auto count = [&](u32 colour) {
        int n = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) n += s->GetPixel(x, y) == colour;
        return n;
    };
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
    EXPECT_EQ(std::string(r), big.substr(0, 1023));
    const char* first = FormatTemp("%d", 1);
    for (int i = 0; i < 31; ++i) FormatTemp("%d", i + 2);
    EXPECT_STREQ(first, "1");  // still valid after 31 further calls
    FormatTemp("%d", 99);
    EXPECT_STREQ(first, "99");
}

TEST(ProcessHelpers, RichEditStreamsCarryBytesBothWays) {
    std::string log;
    u8 out[6] = {'a', 0, 'b', 'c', 'd', 'e'};
    long done = 0;
    RichEditStreamOut(reinterpret_cast<std::uintptr_t>(&log), out, 6, &done);
    EXPECT_EQ(done, 6);
    EXPECT_EQ(log, std::string("a\0bcde", 6));
    u8 in[4];
    RichEditStreamIn(reinterpret_cast<std::uintptr_t>(&log), in, 4, &done);
    EXPECT_EQ(done, 4);
    EXPECT_EQ(log, "de");
    RichEditStreamIn(reinterpret_cast<std::uintptr_t>(&log), in, 4, &done);
    EXPECT_EQ(done, 2);
    RichEditStreamIn(reinterpret_cast<std::uintptr_t>(&log), in, 4, &done);
    EXPECT_EQ(done, 0);
}

}  // namespace
