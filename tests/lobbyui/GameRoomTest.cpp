// The game room: the player limit, the start button's checks in their order,
// ready and cancel, the chat target's lines, the departed names, the map
// arrows and an unknown map, as exact request bytes and the boxes and lines
// the player sees.
#include "RoomTestEnv.h"

#include "platform/Cp949.h"

using namespace lobbytest;
using plat::ui::Key;

namespace {

class GameRoomTest : public RoomTest {
protected:
    bool Visible(int slot) { return Room().Slot(slot).IsWindowVisible(); }
    void ClickStart() {
        const plat::Rect r = Room().Button(CGameRoomScreen::kStart).WindowRectOnScreen();
        plat::ui::TheDesktop().Click({r.left + 5, r.top + 5});
        Pump();
    }
    void Type(const std::string& text) {
        Room().ChatEdit().SetFocus();
        Room().ChatEdit().SetWindowText(text);
        Press(Key::Return);
    }
    std::string ChatText() { return Room().ChatOutput().GetWindowText(); }
};

TEST_F(GameRoomTest, AMaximumOfFourWithPlayersInSlotsZeroAndSixClosesThreeFourFiveAndSeven) {
    Seat(0, "host", 1, true);
    Seat(6, "guest", 1);
    OpenRoom(0, 4);
    for (int slot = 0; slot < 8; ++slot) {
        const bool shown = slot <= 2 || slot == 6;
        EXPECT_EQ(Visible(slot), shown) << slot;
        EXPECT_EQ(Room().Slot(slot).m_nSlotState, shown ? (slot % 6 == 0 ? 2 : 0) : 1) << slot;
    }
    // A maximum of 8 opens them again.
    Title().currentRoom.maximum = 8;
    Room().ApplyPlayerLimit();
    for (int slot = 0; slot < 8; ++slot) EXPECT_TRUE(Visible(slot)) << slot;
}

TEST_F(GameRoomTest, TheStartButtonChecksInTheirOrder) {
    const std::string koreanOnly = plat::KR("오리지널 모드만 시작 가능합니다.");
    struct Case {
        const char* what;
        int guestState;  // -1 no guest
        bool masterSeated;
        u32 changedMsAgo;  // 0: never changed
        bool observer;
        GameMode mode;
        u32 teamMode;
        bool starts;
        std::string box;  // "" none
        MessageBoxKind kind;
        bool limitLine;
    };
    const Case cases[] = {
        {"master alone", -1, true, 0, false, GameMode::Race, 0, true, "", MessageBoxKind::Ok, false},
        {"guest ready", 3, true, 0, false, GameMode::Race, 0, true, "", MessageBoxKind::Ok, false},
        {"guest waiting", 1, true, 0, false, GameMode::Race, 0, false, "PANEL_NOT_YET_USER_READY",
         MessageBoxKind::Ok, false},
        {"guest in the shop", 2, true, 0, false, GameMode::Race, 0, false, "PANEL_NOT_YET_USER_READY",
         MessageBoxKind::Ok, false},
        {"a lone waiting guest", 1, false, 0, false, GameMode::Race, 0, false, "PANEL_WRONG_USER_COUNT",
         MessageBoxKind::Ok, false},
        {"a lone waiting guest, teams", 1, false, 0, false, GameMode::Race, 1, false, "PANEL_WRONG_TEAM",
         MessageBoxKind::Ok, false},
        {"items changed 5.0 s ago", 3, true, 5000, false, GameMode::Race, 0, false, "", MessageBoxKind::Ok, true},
        {"items changed 5.001 s ago", 3, true, 5001, false, GameMode::Race, 0, true, "", MessageBoxKind::Ok, false},
        {"observer, race, guest waiting", 1, true, 0, true, GameMode::Race, 0, true, "", MessageBoxKind::Ok, false},
        {"observer, soccer", 3, true, 0, true, GameMode::Soccer, 0, false, koreanOnly, MessageBoxKind::Notice, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (PlayerInfo& p : Title().roomSlots) p.Zero();
        Seat(3, "host", 1, true);
        if (!c.masterSeated) Title().roomSlots[3].occupied = 0;
        if (c.guestState >= 0) Seat(1, "guest", static_cast<u8>(c.guestState));
        session.observer = c.observer;
        OpenRoom(3, 8, c.mode, c.teamMode);
        Room().ChatOutput().SetWindowText("");
        session.Room().itemSetChangeTime = c.changedMsAgo ? plat::NowMs() - c.changedMsAgo : 0;
        ClickStart();
        const std::vector<Frame> start{{LobbyRequest::StartGameRequest, {}}};
        EXPECT_EQ(sent, c.starts ? start : std::vector<Frame>());
        EXPECT_EQ(Count("effect:lobby_ok:lobby_ok.wav"), c.starts ? 1u : 0u);
        EXPECT_EQ(frame->IsMessageBoxShown(), !c.box.empty());
        if (!c.box.empty()) {
            EXPECT_EQ(Box().GetText(), c.box);
            EXPECT_EQ(Box().GetKind(), c.kind);
            Box().SendCommand(plat::ui::IDOK);
            Pump();
        }
        EXPECT_EQ(ChatText(), c.limitLine ? "PANEL_CANNOT_GO_BY_LIMITTIME" : "");
    }
}

TEST_F(GameRoomTest, ReadyTogglesByTheOwnStateAndOthersGetNoStartButton) {
    struct Case {
        u8 state;
        std::vector<Frame> sent;
        const char* effect;
    };
    const Case cases[] = {
        {1, {{LobbyRequest::PlayerStateRequest, {3}}}, "effect:lobby_ready:lobby_ready.wav"},
        {3, {{LobbyRequest::PlayerStateRequest, {1}}}, "effect:lobby_cancle:lobby_cancle.wav"},
        {2, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        Seat(0, "host", 1);
        Seat(1, "me", c.state, true);
        OpenRoom(0, 8);
        EXPECT_FALSE(Room().Button(CGameRoomScreen::kStart).IsWindowVisible());
        EXPECT_TRUE(Room().Button(CGameRoomScreen::kReady).IsWindowVisible());
        // A ready player cannot leave, shop or change the car.
        if (c.state != 2) {
            EXPECT_EQ(Room().Button(CGameRoomScreen::kExit).IsWindowVisible(), c.state == 1);
        }
        const plat::Rect r = Room().Button(CGameRoomScreen::kReady).WindowRectOnScreen();
        plat::ui::TheDesktop().Click({r.left + 5, r.top + 5});
        Pump();
        EXPECT_EQ(sent, c.sent);
        if (c.effect) {
            EXPECT_EQ(Count(c.effect), 1u);
        }
        // Only the master starts.
        Room().SendCommand(CGameRoomScreen::kStart);
        EXPECT_EQ(sent.size(), c.sent.size());
    }
}

TEST_F(GameRoomTest, TheChatTargetMakesTheLine) {
    struct Case {
        int target;
        u32 teamMode;
        const char* typed;
        std::vector<std::string> requests;
        const char* line;  // a system line shown, or ""
        int targetAfter;
    };
    const Case cases[] = {
        {0, 0, "hello", {"chat 0 hello"}, "", 0},
        {1, 1, "go team", {"chat 1 go team"}, "", 1},
        // A single-mode room: "/t team" still goes to the chat input, which
        // refuses it, and the target returns to everyone.
        {1, 0, "go team", {}, "SYSTEM_GAMEROOM_TEAMCHAT_WRONG", 0},
        {2, 0, "psst", {"whisper bob psst"}, "", 2},
        {2, 0, "", {}, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Seat(0, "me", 1, true);
        Seat(4, "bob", 1);
        OpenRoom(0, 8, GameMode::Race, c.teamMode);
        Room().ChatOutput().SetWindowText("");
        titleRequests.clear();
        ASSERT_EQ(Room().ChatTarget().GetCount(), 3);
        EXPECT_EQ(Room().ChatTarget().GetLBText(2), "bob");
        Room().ChatTarget().SetCurSel(c.target);
        Type(c.typed);
        EXPECT_EQ(titleRequests, c.requests);
        EXPECT_EQ(ChatText(), c.line);
        EXPECT_EQ(Room().ChatTarget().GetCurSel(), c.targetAfter);
        EXPECT_EQ(Room().ChatEdit().GetWindowText(), "");
    }
}

TEST_F(GameRoomTest, ADepartedNameStaysUntilTheListOpensAndAComingBackKeepsOneEntry) {
    Seat(0, "me", 1, true);
    Seat(2, "al", 1);
    Seat(5, "bob", 1);
    OpenRoom(0, 8);
    plat::ui::ComboBox& list = Room().ChatTarget();
    ASSERT_EQ(list.GetCount(), 4);
    // "al" leaves; the list keeps the name until it is next opened.
    Title().roomSlots[2].occupied = 0;
    Room().RemovePlayer(2, -1);
    EXPECT_EQ(Room().DepartedNames(), std::vector<std::string>{"al"});
    EXPECT_EQ(list.GetCount(), 4);
    // "bob" leaves and comes back before the list opens: one entry, no longer departed.
    Title().roomSlots[5].occupied = 0;
    Room().RemovePlayer(5, -1);
    Seat(5, "BOB", 1);
    Room().SetPlayer(Title().roomSlots[5], 0);
    EXPECT_EQ(Room().DepartedNames(), std::vector<std::string>{"al"});
    EXPECT_EQ(list.GetCount(), 4);
    // Opening the list drops "al" only: "All" does not begin a departed name's entry.
    Room().SendCommand(CGameRoomScreen::kChatTarget, plat::ui::Cmd::DropDown);
    EXPECT_TRUE(Room().DepartedNames().empty());
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetLBText(0), "All");
    EXPECT_EQ(list.GetLBText(2), "bob");
    // During a race nobody's slot is emptied.
    loading = true;
    Title().roomSlots[5].occupied = 0;
    Room().RemovePlayer(5, -1);
    EXPECT_EQ(Room().Slot(5).m_nSlotState, CPlayerSlot::kOccupied);
}

TEST_F(GameRoomTest, TheMapArrowsStepWithinTheModeAndTheRandomEntryAsksForARaceMap) {
    Seat(0, "me", 1, true);
    OpenRoom(0, 8);
    auto map = [](u16 id) { return std::vector<u8>{2, 5, 0, static_cast<u8>(id), static_cast<u8>(id >> 8)}; };
    struct Step {
        int index;  // the selected map's index in the table
        int arrow;
        std::vector<u8> payload;  // empty: nothing sent
    };
    const Step steps[] = {
        {0, CGameRoomScreen::kPrevMap, {}},      // the first map: nothing before it
        {0, CGameRoomScreen::kNextMap, map(0)},  // onto the random entry: its id itself
        {1, CGameRoomScreen::kNextMap, map(2)},
        {2, CGameRoomScreen::kNextMap, {}},      // the next one is a soccer map
        {4, CGameRoomScreen::kPrevMap, {}},      // not this room's mode
        {-1, CGameRoomScreen::kNextMap, map(0)}, // a random map chosen: the table's second
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.index);
        Title().selectedMapIndex = s.index;
        sent.clear();
        Room().SendCommand(s.arrow);
        if (s.payload.empty()) EXPECT_TRUE(sent.empty());
        else EXPECT_EQ(sent, (std::vector<Frame>{{LobbyRequest::SelectMapRequest, s.payload}}));
    }
    // Landing on the random entry from the map after it draws a race map: -1 or -2.
    Title().selectedMapIndex = 2;
    sent.clear();
    events.clear();
    Room().SendCommand(CGameRoomScreen::kPrevMap);
    ASSERT_EQ(sent.size(), 1u);
    const s16 id = static_cast<s16>(sent[0].payload[3] | sent[0].payload[4] << 8);
    EXPECT_TRUE(id == -1 || id == -2) << id;
    EXPECT_EQ(Count("effect:lobby_cursor:lobby_cursor.wav"), 1u);
}

TEST_F(GameRoomTest, TheNextArrowWithNowhereToGoFromARandomMapSendsNothing) {
    Seat(0, "me", 1, true);
    // The random entry first, then a soccer map: from a drawn race map the
    // next arrow has no race map to step to.
    Title().ParseMapList(Bytes(fixtures::MapListText({{0, "random", "MAP_0", "EASY", 0, "N"},
                                                       {11, "soccer01", "MAP_11", "EASY", 1, "N"},
                                                       {1, "track01", "MAP_1", "EASY", 0, "N"}})));
    OpenRoom(0, 8);
    Room().LoadMapPreview(-2);
    ASSERT_EQ(Title().selectedMapIndex, -2);
    events.clear();
    Room().SendCommand(CGameRoomScreen::kNextMap);
    // The drawn track stays: map 0's id (the random entry, undrawn) is not sent.
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(events.empty());
}

TEST_F(GameRoomTest, AMapTheListDoesNotHoldSelectsNothingAndKnownOnesLoadTheirPicture) {
    Seat(0, "me", 1, true);
    OpenRoom(0, 8);
    Room().LoadMapPreview(99);
    EXPECT_EQ(Title().selectedMapIndex, Title().mapCount);
    EXPECT_EQ(Room().MapPicture(), nullptr);
    Room().UpdateWindow();  // paints without the name of a map past the table
    // The previous arrow from there would reach the last map, a soccer one: nothing.
    Room().SendCommand(CGameRoomScreen::kPrevMap);
    EXPECT_TRUE(sent.empty());
    Room().LoadMapPreview(-2);
    EXPECT_EQ(Title().selectedMapIndex, -2);
}

}  // namespace
