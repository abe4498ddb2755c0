// The race page: the pointer hidden while it shows, the keys it keeps from
// itself, the chat input's guard, and Alt+F4 refused with its line.
#include "LobbyTestEnv.h"

#include "client/services/RaceServices.h"
#include "engine/graphics/KRenderer.h"
#include "lobbyui/CRaceRoomLink.h"
#include "lobbyui/CRaceScreen.h"
#include "platform/Cp949.h"

using namespace lobbytest;
using plat::ui::Key;

namespace {

// The race's scene as the page sees it: a display that keeps its lines.
struct RecordingScene final : IGameScene {
    KPacketListener* Listener() override { return nullptr; }
    void Update(float) override {}
    void Render(KViewport*) override {}
    void Reset() override {}
    void ComputeRanks() override {}
    void OnPlayerLeft(u8, const char*) override {}
    bool HasDisplay() const override { return display; }
    int DisplayLineCount() const override { return static_cast<int>(lines.size()) + 2; }
    void AddChatLine(const ChatLine& line) override { lines.push_back(line); }
    bool display = true;
    std::vector<ChatLine> lines;
};

class RaceScreenTest : public LobbyTest {
protected:
    void SetUp() override {
        LobbyTest::SetUp();
        strings["SYSTEM_CANNOT_GAME_EXIT"] = "You cannot leave during a race.";
        session.scene = &raceScene;
        LoadTexts();
        MakeFrame();
        frame->SetPage(Page::Race);
    }
    CRaceScreen& Race() { return *static_cast<CRaceScreen*>(frame->GetPage(Page::Race)); }
    // The chat opened as the race opens it: shown, focused, flag set.
    CChatEdit& OpenChat() {
        session.raceChatOpen = true;
        Race().ChatEdit().ShowWindow(true);
        Race().ChatEdit().SetFocus();
        return Race().ChatEdit();
    }
    void Type(std::string_view text) {
        plat::ui::TheDesktop().TextInput(text);
        Pump();
    }
    RecordingScene raceScene;
};

TEST_F(RaceScreenTest, ThePointerIsHiddenExactlyWhileThePageShows) {
    plat::ui::Desktop& d = plat::ui::TheDesktop();
    EXPECT_FALSE(d.CursorVisible());
    EXPECT_TRUE(Race().HasFocus());
    CChatEdit& chat = OpenChat();
    Type("gg");
    frame->SetPage(Page::Race);  // shown again: hidden once, not twice
    frame->SetPage(Page::GameRoom);
    EXPECT_TRUE(d.CursorVisible());
    EXPECT_EQ(chat.GetWindowText(), "");
    EXPECT_FALSE(chat.IsWindowEnabled());
    frame->SetPage(Page::Race);
    EXPECT_FALSE(d.CursorVisible());
    EXPECT_TRUE(chat.IsWindowEnabled());
}

TEST_F(RaceScreenTest, WithTheChatClosedKeysNeverReachTheChatInput) {
    CChatEdit& chat = Race().ChatEdit();
    EXPECT_FALSE(chat.IsShownFlag());
    EXPECT_EQ(chat.GetLimitText(), CRaceScreen::kChatLimit);
    // Even with the focus in it, as the race gives it before opening.
    chat.SetFocus();
    plat::ui::TheDesktop().KeyDown(Key::A);
    Type("a");
    Type(plat::KR("한"));
    plat::ui::TheDesktop().Composition(plat::KR("ㅎ"));
    EXPECT_EQ(chat.DisplayText(), "");
    // Print Screen still captures in the race; F11 does nothing there.
    inGame = true;
    clock.Advance(5000);
    Press(Key::Snapshot);
    Press(Key::F11);
    EXPECT_EQ(events, std::vector<std::string>{"screenshot"});
}

TEST_F(RaceScreenTest, WithTheChatOpenTheFortySixthCharacterIsRefusedButErasingStillWorks) {
    CChatEdit& chat = OpenChat();
    Type(std::string(45, 'x'));
    EXPECT_EQ(chat.GetTextLength(), 45);
    Type("y");
    Type(plat::KR("한"));
    EXPECT_EQ(chat.GetTextLength(), 45);
    Press(Key::Back);  // Backspace passes the guard
    EXPECT_EQ(chat.GetTextLength(), 44);
    Type(plat::KR("한"));  // 44 bytes: one more character still goes in
    EXPECT_EQ(chat.GetWindowText(), std::string(44, 'x') + plat::KR("한"));

    // The race reads at most 51 bytes, cut at a character boundary.
    chat.SetWindowText(std::string(50, 'x') + plat::KR("한"));
    EXPECT_EQ(std::string(Race().GetChatText()), std::string(50, 'x'));
}

// The race display draws the typed line and its composition in the
// renderer's 14-pixel face from the edit's left; the caret the input method
// is told (where its candidates open) stands where that line ends, a full
// line too.
TEST_F(RaceScreenTest, TheChatCaretIsWhereTheRaceDisplayDrawsTheLinesEnd) {
    KRenderer renderer;
    ASSERT_TRUE(renderer.Init(nullptr, 1, 640, 480, ""));
    manager.resources->Init(nullptr, &renderer);
    frame->SetPage(Page::GameRoom);
    frame->SetPage(Page::Race);
    CChatEdit& chat = OpenChat();
    const plat::FontPtr& face = renderer.Font(KRenderer::kFont14);
    std::string typed;
    for (const std::string& more : {std::string("gg"), plat::KR("한글"), plat::KR("한글한글한글한글한글한글한글한글한글한")}) {
        Type(more);
        typed += more;
        plat::ui::TheDesktop().Composition(plat::KR("ㅎ"));
        const int line = face->Extent(typed + plat::KR("ㅎ")).cx;
        ASSERT_GT(line, 0);
        EXPECT_EQ(chat.CaretRect().left, 1 + line) << chat.GetTextLength() << " bytes";
        plat::ui::TheDesktop().Composition("");
    }
    EXPECT_EQ(chat.GetTextLength(), static_cast<int>(CRaceScreen::kChatGuard));
    EXPECT_GT(face->Extent(typed + plat::KR("ㅎ")).cx, 300) << "a line longer than the edit's rectangle";
    frame->SetPage(Page::GameRoom);
    manager.resources->Init(nullptr, nullptr);
}

TEST_F(RaceScreenTest, AltF4AndTheWindowSystemsCloseAreRefusedWithTheirLine) {
    struct Case {
        const char* what;
        bool inGame, display, chatOpen, viaWindowSystem;
        std::size_t lines;
    };
    const Case cases[] = {
        {"Alt+F4 in the race", true, true, false, false, 1},
        {"Alt+F4 typing in the chat", true, true, true, false, 1},
        {"the window system's close in the race", true, true, false, true, 1},
        {"Alt+F4 while the race loads", false, false, false, false, 0},
        {"the close while the race loads", false, false, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        raceScene.lines.clear();
        raceScene.display = c.display;
        inGame = c.inGame;
        loading = !c.inGame;
        if (c.chatOpen) OpenChat();
        if (c.viaWindowSystem) plat::ui::TheDesktop().CloseRequested();
        else plat::ui::TheDesktop().PressKey(Key::F4, plat::ui::ModAlt);
        Pump();
        EXPECT_TRUE(MainAlive());
        ASSERT_EQ(raceScene.lines.size(), c.lines);
        if (!c.lines) continue;
        const ChatLine& l = raceScene.lines[0];
        EXPECT_EQ(l.used, 1);
        EXPECT_EQ(l.index, 2);  // the display's line count
        EXPECT_EQ(l.secondsToLive, 5);
        EXPECT_EQ(l.colourKind, 2);
        EXPECT_STREQ(l.text, "You cannot leave during a race.");
    }
    EXPECT_EQ(Count("closeLobby"), 0u);

    // Elsewhere the close is the normal one.
    inGame = loading = false;
    frame->SetPage(Page::Login);
    plat::ui::TheDesktop().PressKey(Key::F4, plat::ui::ModAlt);
    Pump();
    EXPECT_FALSE(MainAlive());
    EXPECT_EQ(events, (std::vector<std::string>{"closeGame", "closeLobby"}));
}

TEST_F(RaceScreenTest, TheRaceReadsFocusesAndEmptiesTheChatEditThroughTheRoomLink) {
    CRaceRoomLink link(frame.get(), manager.title.get());
    CChatEdit& chat = Race().ChatEdit();
    link.FocusChat();
    EXPECT_TRUE(chat.HasFocus());
    session.raceChatOpen = true;
    Type("hello");
    EXPECT_STREQ(link.ChatText(), "hello");
    link.ClearChat();
    EXPECT_STREQ(link.ChatText(), "");
    // The line closed: no edit has the keyboard, so no text is wanted.
    link.ReleaseChat();
    EXPECT_FALSE(chat.HasFocus());
    EXPECT_TRUE(Race().HasFocus());
    // Without a game room page: the title manager's slots, and no car picture.
    EXPECT_EQ(link.SlotRecord(3), &manager.title->roomSlots[3]);
    EXPECT_EQ(link.SlotRecord(8), nullptr);
    EXPECT_EQ(link.SlotCarSprite(3), nullptr);
}

}  // namespace
