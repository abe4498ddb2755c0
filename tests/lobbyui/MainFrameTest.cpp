// The main frame: its dialogs, page switches and their hide rule, popups,
// the interface tick, the login time-out and the close.
#include "LobbyTestEnv.h"

#include "lobbyui/CLoginScreen.h"
#include "platform/Bitmap.h"
#include "platform/Env.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Paint.h"

#include <optional>


using namespace lobbytest;
using plat::Rect;

namespace {

// A stand-in for the screens and popups still to come: it records its ticks
// and entries.
const plat::ui::ControlRow kChatRow[] = {{1001, plat::ui::ControlKind::Edit, Rect::FromSize(10, 400, 300, 16), 0, true, ""}};

struct TestDialog : CBitmapDialog {
    TestDialog(const LobbyContext& context, bool page, plat::Size size)
        : CBitmapDialog(context, &tmpl, 0), tmpl{page, size, 0, {}, plat::ui::kUnitsSansSerif8, true, false} {
        if (page) tmpl.controls = kChatRow;
    }
    void DoDataExchange(plat::ui::DataExchange& dx) override {
        if (GetTemplate()->child) plat::ui::DDX_Control(dx, 1001, chat);
    }
    void OnTick() override {
        ++ticks;
        // What a page draws outside a paint, as the car previews do.
        if (tickColour) plat::ui::WindowDC(*this).FillRect(Rect::FromSize(100, 100, 50, 50), *tickColour);
    }
    void EnterPage(Page previous) override { enters.push_back(previous); }
    plat::ui::Window* ChatInput() override { return &chat; }
    void SetPopupMode(u8 m) override { mode = m; }

    plat::ui::DialogTemplate tmpl;
    plat::ui::Edit chat;
    int ticks = 0;
    std::optional<u32> tickColour;
    int mode = -1;
    std::vector<Page> enters;
};

// The real login page and message box; stand-ins for the rest, the race
// page too, so the frame's own rules for it show.
LobbyDialogFactory EveryDialog() {
    const LobbyDialogFactory real = LobbyDialogs();
    return {[real](Page page, const LobbyContext& c) -> std::unique_ptr<CFrameDialog> {
                if (page == Page::Login) return real.page(page, c);
                return std::make_unique<TestDialog>(c, true, plat::Size{640, 480});
            },
            [real](Popup popup, const LobbyContext& c) -> std::unique_ptr<CFrameDialog> {
                if (popup == Popup::MessageBox) return real.popup(popup, c);
                const auto& s = CMainFrame::SlotOf(popup);
                return std::make_unique<TestDialog>(c, false, plat::Size{s.cx, s.cy});
            }};
}

class MainFrameTest : public LobbyTest {
protected:
    TestDialog& PageOf(Page p) { return *static_cast<TestDialog*>(frame->GetPage(p)); }
    TestDialog& PopupOf(Popup p) { return *static_cast<TestDialog*>(frame->GetPopup(p)); }
};

TEST_F(MainFrameTest, CreatesTheBuiltDialogsHiddenAndShowsTheLoginPage) {
    CMainFrame& f = MakeFrame();
    EXPECT_EQ(plat::ui::TheDesktop().GetMainWindow(), &f);
    EXPECT_EQ(f.GetWindowRect(), Rect::FromSize(0, 0, 640, 480));
    EXPECT_EQ(f.GetWindowText(), "Plinkerdrome");
    // Every dialog the factory builds starts hidden, but the login page.
    for (u32 p = 1; p < CMainFrame::kPageCount; ++p) {
        const CFrameDialog* d = f.GetPage(Page(p));
        EXPECT_FALSE(d && d->IsWindowVisible()) << p;
    }
    for (int p = 0; p < CMainFrame::kPopupCount; ++p) {
        const CFrameDialog* d = f.GetPopup(Popup(p));
        EXPECT_FALSE(d && d->IsWindowVisible()) << p;
    }
    ASSERT_NE(f.GetPopup(Popup::MessageBox), nullptr);

    CFrameDialog* login = f.GetPage(Page::Login);
    EXPECT_TRUE(login->IsWindowVisible());
    EXPECT_EQ(login->m_bShown, 1);
    EXPECT_EQ(login->GetWindowRect(), Rect::FromSize(0, 0, 640, 480));
    EXPECT_EQ(static_cast<CBitmapDialog*>(login)->BackgroundPath(), std::string(manager.resources->GetTitleDir()) + "\\bg_login.bmp");
    EXPECT_TRUE(static_cast<CBitmapDialog*>(login)->HasBitmap());

    CMessageBox& box = Box();
    EXPECT_FALSE(box.IsWindowVisible());
    EXPECT_EQ(box.GetKind(), MessageBoxKind::None);
    EXPECT_EQ(box.GetWindowRect(), Rect::FromSize(140, 160, 360, 160));  // centred over the frame
    EXPECT_EQ(f.CurrentPage(), Page::Login);
}

TEST_F(MainFrameTest, APageSwitchHidesPagesAndPopupsButTheOptionsAndLastingBoxes) {
    CMainFrame& f = MakeFrame(EveryDialog());
    f.SetPage(Page::Lobby);
    EXPECT_EQ(PageOf(Page::Lobby).enters, (std::vector<Page>{Page::Login}));  // from page 0
    f.ShowPopup(PopupNumber::Options);
    PopupOf(Popup::Whisper).ShowWindow(true);

    struct Case {
        int kind;
        bool stays;
    };
    for (Case c : {Case{0, false}, Case{1, false}, Case{2, true}, Case{3, true}}) {
        Box().Reset();
        Box().ShowWindow(false);
        f.ShowMessageBox("notice", MessageBoxKind(c.kind));
        ASSERT_TRUE(f.IsMessageBoxShown());
        PopupOf(Popup::Whisper).ShowWindow(true);
        events.clear();
        f.SetPage(Page::GameRoom);
        EXPECT_EQ(f.IsMessageBoxShown(), c.stays) << c.kind;
        EXPECT_EQ(PopupOf(Popup::Whisper).m_bShown, 0);
        EXPECT_EQ(PopupOf(Popup::Options).m_bShown, 1);
        EXPECT_FALSE(PageOf(Page::Lobby).IsWindowVisible());
        EXPECT_TRUE(PageOf(Page::GameRoom).IsWindowVisible());
        EXPECT_EQ(events, (std::vector<std::string>{"effect:lobby_page:lobby_page.wav"}));
        f.SetPage(Page::Lobby);
    }
    // Each page is entered with the page shown before.
    EXPECT_EQ(PageOf(Page::GameRoom).enters.front(), Page::Lobby);
    EXPECT_EQ(PageOf(Page::Lobby).enters.back(), Page::GameRoom);

    // The race page takes the focus and plays nothing; unknown numbers only hide.
    events.clear();
    f.SetPage(Page::Race);
    EXPECT_TRUE(PageOf(Page::Race).IsWindowVisible());
    EXPECT_TRUE(plat::ui::TheDesktop().GetFocus() == &PageOf(Page::Race));
    f.SetPage(Page(12));
    for (u32 p = 0; p < CMainFrame::kPageCount; ++p) EXPECT_FALSE(f.GetPage(Page(p))->IsWindowVisible()) << p;
    EXPECT_TRUE(events.empty());
}

TEST_F(MainFrameTest, ShowPopupCentresOnceAndIgnoresTheFriendWindows) {
    CMainFrame& f = MakeFrame(EveryDialog());
    TestDialog& help = PopupOf(Popup::Help);
    f.ShowPopup(PopupNumber::Help);
    EXPECT_EQ(help.GetWindowRect(), Rect::FromSize((640 - 372) / 2, (480 - 290) / 2, 372, 290));
    EXPECT_EQ(Count("effect:lobby_ok:lobby_ok.wav"), 1u);
    help.MoveWindow(Rect::FromSize(5, 5, 372, 290));
    f.ShowPopup(PopupNumber::Help);  // already shown: not moved, no sound
    EXPECT_EQ(help.GetWindowRect().left, 5);
    EXPECT_EQ(Count("effect:lobby_ok:lobby_ok.wav"), 1u);

    f.ShowPopup(PopupNumber::MakeRoomNew);
    EXPECT_EQ(PopupOf(Popup::MakeRoom).mode, 1);
    EXPECT_TRUE(PopupOf(Popup::MakeRoom).IsWindowVisible());
    for (u32 n : {7u, 8u, 9u, 10u, 0u, 11u}) f.ShowPopup(PopupNumber(n));
    EXPECT_EQ(Count("effect:lobby_ok:lobby_ok.wav"), 2u);

    // After a change of screen mode the shown popups are centred again.
    help.MoveWindow(Rect::FromSize(5, 5, 372, 290));
    f.RecenterPopups();
    EXPECT_EQ(help.GetWindowRect().left, (640 - 372) / 2);
}

TEST_F(MainFrameTest, TheInterfaceTickStepsTheShownPageOrTheOverlay) {
    CMainFrame& f = MakeFrame(EveryDialog());
    f.SetPage(Page::ChannelList);
    ASSERT_TRUE(f.StartUITimer());
    clock.Advance(1000);
    EXPECT_EQ(PageOf(Page::ChannelList).ticks, 10);
    EXPECT_EQ(f.AnimationFrame(), 10);

    f.SetOverlayDialog(&PopupOf(Popup::Profile));
    clock.Advance(300);
    EXPECT_EQ(PopupOf(Popup::Profile).ticks, 3);
    EXPECT_EQ(PageOf(Page::ChannelList).ticks, 10);
    f.SetOverlayDialog(nullptr);

    f.SetPage(Page::Race);  // the race page has no tick
    clock.Advance(500);
    EXPECT_EQ(PageOf(Page::Race).ticks, 0);
    EXPECT_EQ(f.AnimationFrame(), 18);

    f.StopUITimer();
    clock.Advance(500);
    EXPECT_EQ(f.AnimationFrame(), 18);
}

// PDROME_SHOTS pictures a page once it has composed its first whole frame:
// a lobby page after its first tick (which draws the car previews), the
// race page from the first frame the engine shows; once each switch. A page
// left before its first tick is pictured as it was shown; switched to again
// before it, once.
TEST_F(MainFrameTest, APageIsPicturedOnceItHasDrawnItsFirstWholeFrame) {
    const std::string shots = base + "/shots";
    // The pictures go there, taken of the test's display.
    struct Shots {
        Shots(const std::string& dir, plat::Display& d) {
            setenv("PDROME_SHOTS", dir.c_str(), 1);
            plat::env::Reload();
            plat::SetDisplay(&d);
        }
        ~Shots() {
            plat::SetDisplay(nullptr);
            unsetenv("PDROME_SHOTS");
            plat::env::Reload();
        }
    } scoped(shots, *display);
    auto pictures = [&](const std::string& tag) {
        std::vector<std::string> out;
        if (std::filesystem::exists(shots))
            for (const auto& e : std::filesystem::directory_iterator(shots))
                if (e.path().filename().string().ends_with("_" + tag + ".bmp")) out.push_back(e.path().string());
        return out;
    };
    auto shown = [&](const std::string& path) {
        plat::Surface s;
        EXPECT_TRUE(plat::LoadBmpFile(path, plat::PixelFormat::Xrgb8888, s)) << path;
        return s.Valid() ? s.GetPixel(120, 120) : 0u;
    };
    CMainFrame& f = MakeFrame(EveryDialog());
    ASSERT_TRUE(f.StartUITimer());
    PageOf(Page::ChannelList).tickColour = 0xD02020;
    f.SetPage(Page::ChannelList);
    Pump();
    EXPECT_TRUE(pictures("page2").empty()) << "pictured before its first tick";
    clock.Advance(100);
    ASSERT_EQ(pictures("page2").size(), 1u);
    EXPECT_EQ(shown(pictures("page2")[0]), 0xD02020u);
    clock.Advance(300);
    EXPECT_EQ(pictures("page2").size(), 1u);

    // The race page: the lobby's frame is never its picture, the engine's is.
    f.SetPage(Page::Race);
    clock.Advance(300);
    EXPECT_TRUE(pictures("page8").empty());
    plat::Surface race(640, 480, plat::PixelFormat::Xrgb8888);
    plat::Fill(race, race.Bounds(), 0x20A040);
    ASSERT_TRUE(display->Present(race));
    f.EngineFrameShown();
    f.EngineFrameShown();
    ASSERT_EQ(pictures("page8").size(), 1u);
    EXPECT_EQ(shown(pictures("page8")[0]), 0x20A040u);

    PageOf(Page::Lobby).tickColour = 0x2020D0;
    f.SetPage(Page::Lobby);
    f.SetPage(Page::GameRoom);
    f.SetPage(Page::GameRoom);
    clock.Advance(100);
    ASSERT_EQ(pictures("page3").size(), 1u);
    EXPECT_NE(shown(pictures("page3")[0]), 0x2020D0u);  // never ticked
    EXPECT_EQ(pictures("page4").size(), 1u);
    // The race page left before the engine showed a frame has no picture.
    f.SetPage(Page::Race);
    f.SetPage(Page::GameRoom);
    clock.Advance(100);
    EXPECT_EQ(pictures("page8").size(), 1u);
    EXPECT_EQ(pictures("page4").size(), 2u);
}

TEST_F(MainFrameTest, KeysOnTheGameRoomReachItsChatOnlyInTheTitleState) {
    CMainFrame& f = MakeFrame(EveryDialog());
    f.SetPage(Page::GameRoom);
    TestDialog& room = PageOf(Page::GameRoom);
    loading = true;
    plat::ui::TheDesktop().Char('a');
    plat::ui::TheDesktop().KeyDown(plat::ui::Key::A);
    EXPECT_FALSE(room.chat.HasFocus());
    loading = false;
    plat::ui::TheDesktop().KeyDown(plat::ui::Key::A);
    EXPECT_TRUE(room.chat.HasFocus());
}

TEST_F(MainFrameTest, InTheRaceTheFramesOwnAreaTakesNoMouseAndEveryMoveIsRecorded) {
    // A frame without dialogs: the point is on its own area.
    CMainFrame& f = MakeFrame(LobbyDialogFactory{});
    ASSERT_EQ(plat::ui::TheDesktop().GetMainWindow(), &f);
    EXPECT_EQ(plat::ui::TheDesktop().HitTest({320, 240}), &f);
    inGame = true;
    EXPECT_EQ(plat::ui::TheDesktop().HitTest({320, 240}), nullptr);
    inGame = false;
    EXPECT_EQ(plat::ui::TheDesktop().HitTest({320, 240}), &f);
    // The display's window moved on the desktop, in the race too.
    inGame = true;
    plat::GetInput().FeedWindowMoved(Rect::FromSize(100, 50, 640, 480));
    EXPECT_EQ(events, std::vector<std::string>{"moved 100 50 640 480"});
}

TEST_F(MainFrameTest, LoginTimeOutClosesBothConnectionsThenShowsItsBoxThenCloses) {
    CMainFrame& f = MakeFrame();
    ASSERT_TRUE(f.StartUITimer());
    ASSERT_TRUE(f.StartLoginTimeout());
    clock.Advance(29999);
    EXPECT_TRUE(events.empty());
    clock.Advance(1);
    Pump();
    EXPECT_EQ(events, (std::vector<std::string>{"closeGame", "closeLobby", "box:login timed out", "closeGame",
                                                "closeLobby"}));
    auto boxes = plat::RecordedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Plinkerdrome");
    EXPECT_FALSE(boxes[0].owned);
    EXPECT_FALSE(MainAlive());
    EXPECT_TRUE(plat::MainLoop().QuitRequested());
    EXPECT_FALSE(f.UITimerRunning());
}

TEST_F(MainFrameTest, AnAnswerBeforeThirtySecondsStopsTheTimeOutAndARestartCountsAgain) {
    CMainFrame& f = MakeFrame();
    ASSERT_TRUE(f.StartLoginTimeout());
    clock.Advance(29000);
    f.StopLoginTimeout();  // the login result at 29 s
    clock.Advance(60000);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(MainAlive());

    // Yes to the repeated-login question starts the 30 s again.
    ASSERT_TRUE(f.StartLoginTimeout());
    clock.Advance(20000);
    ASSERT_TRUE(f.StartLoginTimeout());
    clock.Advance(29000);
    EXPECT_TRUE(events.empty());
    clock.Advance(1000);
    Pump();
    EXPECT_EQ(Count("box:login timed out"), 1u);
}

TEST_F(MainFrameTest, CloseStopsTheTimerAndClosesTheGameThenTheLobbyConnection) {
    CMainFrame& f = MakeFrame();
    ASSERT_TRUE(f.StartUITimer());
    f.Close();
    EXPECT_TRUE(MainAlive());  // after the handler that asked for it
    Pump();
    EXPECT_EQ(events, (std::vector<std::string>{"closeGame", "closeLobby"}));
    EXPECT_FALSE(MainAlive());
    EXPECT_FALSE(f.UITimerRunning());
    EXPECT_TRUE(plat::MainLoop().QuitRequested());
}

TEST_F(MainFrameTest, TheLoginPageConnectsSendsAndStartsTheTimeOut) {
    for (bool up : {true, false}) {
        SCOPED_TRACE(up);
        lobbyUp = up;
        events.clear();
        CMainFrame& f = MakeFrame();
        auto* login = static_cast<CLoginScreen*>(f.GetPage(Page::Login));
        EXPECT_TRUE(login->ConnectAndLogin());
        // The login request goes out whatever the connection did.
        EXPECT_EQ(events, (std::vector<std::string>{"connect", "login"}));
        EXPECT_TRUE(f.LoginTimeoutRunning());
        EXPECT_EQ(f.IsMessageBoxShown(), !up);
        if (!up) {
            EXPECT_EQ(Box().GetKind(), MessageBoxKind::Closes);
            EXPECT_STREQ(Box().GetText(), "no lobby server");
            EXPECT_EQ(Box().GetFormat(), 1u);
            EXPECT_TRUE(Box().OkButton().IsWindowVisible());
            EXPECT_FALSE(Box().CancelButton().IsWindowVisible());
        }
        frame.reset();
        plat::MainLoop().ResetQuit();
    }
}

}  // namespace
