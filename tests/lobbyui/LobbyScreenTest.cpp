// The lobby screen as a player uses it: the room list with its kinds, images
// and the waiting-rooms filter, joining a room (expelled, locked, open), the
// user list, the chat input, the own panel's experience bar.
#include "ScreenTestEnv.h"

#include "lobbyui/CLobbyScreen.h"
#include "lobbyui/COwnInfoPanel.h"
#include "lobbyui/LobbyPopupViews.h"

using namespace lobbytest;
using plat::ui::Key;

namespace {

// A room-password popup that records the room it was given.
struct PasswordPopup : CBitmapDialog, IRoomPasswordPopup {
    explicit PasswordPopup(const LobbyContext& c) : CBitmapDialog(c, &tmpl, 174) {}
    void OnTick() override {}
    void SetRoom(int room) override { rooms.push_back(room); }
    plat::ui::DialogTemplate tmpl{false, {282, 150}, 0, {}, plat::ui::kUnitsSansSerif8, true, false};
    std::vector<int> rooms;
};

class LobbyScreenTest : public ScreenTest {
protected:
    CLobbyScreen& Screen() {
        if (!frame) {
            LobbyDialogFactory dialogs = LobbyDialogs();
            dialogs.popup = [](Popup p, const LobbyContext& c) -> std::unique_ptr<CFrameDialog> {
                if (p == Popup::RoomPassword) return std::make_unique<PasswordPopup>(c);
                return LobbyDialogs().popup(p, c);
            };
            MakeFrame(dialogs);
            TitleServices s = Title().Services();
            s.roomRequests = &lobbyRequests;
            s.isExpelled = [](u8 c, u16 r, u32 serial) { return c == 1 && r == 4 && serial == 99; };
            Title().SetServices(s);
            frame->SetPage(Page::Lobby);
        }
        return PageAs<CLobbyScreen>(Page::Lobby);
    }
    // A room of the table: players / maximum, state (1 waiting, 2 playing).
    RoomInfo& Room(int number, int players, int maximum, int state, bool password = false) {
        RoomInfo r;
        r.number = static_cast<u16>(number);
        std::snprintf(r.name, sizeof r.name, "room %d", number);
        r.counts = static_cast<u8>(players | maximum << 4);
        r.flags = static_cast<u8>(RoomInfo::kUsed | (password ? RoomInfo::kPassword : 0) | state << 2);
        Title().SetRoom(number, &r);
        return Title().rooms[number];
    }
    std::vector<int> RoomRows() {
        std::vector<int> rooms;
        for (int row = 0; row < Screen().RoomList().GetItemCount(); ++row) rooms.push_back(Screen().RoomOfRow(row));
        return rooms;
    }
};

TEST_F(LobbyScreenTest, TheRoomKindNamesTheModeAndTheItemSet) {
    CLobbyScreen& s = Screen();
    struct Case {
        u8 mode;   // low nibble game mode, high nibble team mode
        u8 noItem;
        std::vector<std::pair<u8, u8>> pairs;  // (enabled, item)
        std::string kind;
    };
    const std::vector<Case> cases = {
        {0x10, 0, {{1, 1}, {1, 128}, {0, 2}, {0, 5}, {0, 131}, {0, 132}, {1, 4}}, "[Team][Dung]"},
        {0x00, 0, {{0, 1}, {1, 2}, {0, 5}, {0, 128}, {0, 131}, {0, 132}, {1, 4}}, "[Single][Missiles]"},
        {0x00, 0, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}, "[Single][Dung]"},
        {0x00, 0, {{1, 1}, {1, 2}, {1, 5}, {1, 128}, {1, 131}, {1, 132}, {1, 4}}, "[Single][Items]"},
        {0x00, 0, {{1, 1}, {1, 128}, {1, 200}, {0, 2}}, "[Single][Dung]"},  // item 200 is not looked at
        {0x10, 1, {{1, 1}}, "[Team][No items]"},
        {0x11, 0, {}, "[Soccer]"},
        {0x02, 0, {}, "[Battle]"},
        {0x03, 0, {}, ""},
    };
    for (const Case& c : cases) {
        RoomInfo r;
        r.mode = c.mode;
        r.flags = static_cast<u8>(RoomInfo::kUsed | c.noItem << 4);
        std::memset(r.itemSet, 0, sizeof r.itemSet);
        for (std::size_t i = 0; i < c.pairs.size(); ++i) r.itemSet[i][0] = c.pairs[i].first, r.itemSet[i][1] = c.pairs[i].second;
        EXPECT_EQ(s.RoomKindText(r), c.kind);
    }
}

TEST_F(LobbyScreenTest, TheFilterHidesFullAndPlayingRooms) {
    CLobbyScreen& s = Screen();
    Room(0, 2, 8, 1);
    Room(1, 8, 8, 1, true);  // full
    Room(2, 3, 8, 2);        // playing
    Room(3, 1, 4, 1, true);
    // Filter off (show all): every used room, the highest number on top,
    // image 0 not waiting, 1 full, 2 open, plus 3 with a password.
    s.SendCommand(CLobbyScreen::kShowAll);
    EXPECT_EQ(RoomRows(), (std::vector<int>{3, 2, 1, 0}));
    std::vector<int> images;
    for (int row = 0; row < 4; ++row) images.push_back(s.RoomList().GetItemImage(row));
    EXPECT_EQ(images, (std::vector<int>{5, 0, 4, 2}));
    EXPECT_EQ(s.RoomList().GetItemText(0, 0), " 4");
    EXPECT_EQ(s.RoomList().GetItemText(0, 3), "1/4");
    EXPECT_EQ(s.RoomList().GetItemText(0, 4), "Locked");
    EXPECT_EQ(s.RoomList().GetItemText(3, 4), "Open");
    EXPECT_FALSE(s.GetDlgItem(CLobbyScreen::kShowAll)->IsShownFlag());
    EXPECT_TRUE(s.GetDlgItem(CLobbyScreen::kShowWaiting)->IsShownFlag());

    // Filter on: only waiting rooms that are not full, in ascending order.
    Click(*s.GetDlgItem(CLobbyScreen::kShowWaiting));
    EXPECT_TRUE(s.WaitingFilter());
    EXPECT_EQ(RoomRows(), (std::vector<int>{0, 3}));
    // A room that fills up leaves; one that empties again comes back.
    Title().rooms[0].counts = 0x88;
    s.UpdateRoom(Title().rooms[0]);
    EXPECT_EQ(RoomRows(), (std::vector<int>{3}));
    Title().rooms[1].counts = 0x87;
    s.UpdateRoom(Title().rooms[1]);
    EXPECT_EQ(RoomRows(), (std::vector<int>{3, 1}));
    s.AddRoomRow(Title().rooms[2]);  // playing: no row
    EXPECT_EQ(RoomRows(), (std::vector<int>{3, 1}));
    s.RemoveRoomRow(3);
    EXPECT_EQ(RoomRows(), (std::vector<int>{1}));
}

TEST_F(LobbyScreenTest, JoinRoomRefusesExpelledRoomsAndAsksForPasswords) {
    CLobbyScreen& s = Screen();
    Room(2, 1, 8, 1);
    Room(3, 1, 8, 1, true);
    Room(4, 1, 8, 1).serial = 99;  // the player was expelled from it
    s.SendCommand(CLobbyScreen::kShowAll);

    // A double click on an open room's row joins it: own channel, room, no password.
    DoubleClick(s.RoomList(), RowPoint(s.RoomList(), 2));
    ASSERT_EQ(RoomRows()[2], 2);
    EXPECT_EQ(Sent(), (std::vector<std::pair<u8, std::vector<u8>>>{{6, {1, 2, 0, 0}}}));
    EXPECT_EQ(s.SelectedRoom(), -1);

    // An expelled room: the notice shows even over another one, with the
    // sound of the join; only a box that closes the client stays.
    network->sent.clear();
    frame->ShowMessageBox("an earlier notice", MessageBoxKind::Ok);
    events.clear();
    s.JoinRoom(4);
    EXPECT_TRUE(network->sent.empty());
    EXPECT_TRUE(frame->IsMessageBoxShown());
    EXPECT_EQ(Box().GetKind(), MessageBoxKind::Notice);
    EXPECT_STREQ(Box().GetText(), "expelled");
    EXPECT_EQ(events, std::vector<std::string>{"effect:lobby_ok:lobby_ok.wav"});
    frame->ShowMessageBox("the lobby is lost", MessageBoxKind::Closes);
    s.JoinRoom(4);
    EXPECT_EQ(Box().GetKind(), MessageBoxKind::Closes);
    EXPECT_STREQ(Box().GetText(), "the lobby is lost");
    EXPECT_TRUE(network->sent.empty());
    Box().SendCommand(plat::ui::IDCANCEL);

    // A locked room: the password popup gets the room, once while it is shown.
    auto& password = PopupAs<PasswordPopup>(Popup::RoomPassword);
    s.JoinRoom(3);
    s.JoinRoom(3);
    EXPECT_EQ(password.rooms, std::vector<int>{3});
    EXPECT_TRUE(password.IsWindowVisible());
    EXPECT_TRUE(network->sent.empty());

    // Numbers outside the table do nothing, not even a sound.
    events.clear();
    s.JoinRoom(-1);
    s.JoinRoom(200);
    EXPECT_TRUE(events.empty());
    // The join button without a chosen room sends nothing.
    Click(*s.GetDlgItem(CLobbyScreen::kJoin));
    EXPECT_TRUE(network->sent.empty());
}

TEST_F(LobbyScreenTest, UsersAreRemovedByNameWhateverTheCase) {
    CLobbyScreen& s = Screen();
    for (const char* name : {"Alice", "bob", "carol"}) {
        LobbyUserInfo u;
        std::strcpy(u.name, name);
        u.level = 3;
        u.flags = std::strcmp(name, "bob") == 0 ? LobbyUserInfo::kMale : 0;
        s.AddUser(u);
    }
    EXPECT_EQ(s.UserList().GetItemImage(0), 3);
    EXPECT_EQ(s.UserList().GetItemText(1, 1), plat::KR("♂"));
    EXPECT_EQ(s.UserList().GetItemText(0, 1), plat::KR("♀"));
    s.RemoveUser("ALICE");
    s.RemoveUser("Bob");
    ASSERT_EQ(s.UserList().GetItemCount(), 1);
    EXPECT_EQ(s.UserList().GetItemText(0, 0), "carol");
}

TEST_F(LobbyScreenTest, TheChatInputSendsThroughTheChatRules) {
    CLobbyScreen& s = Screen();
    Type("hello all");
    EXPECT_EQ(s.ChatEdit().GetWindowText(), "hello all");  // keys on the page go to the chat input
    Press(Key::Return);
    EXPECT_EQ(s.ChatEdit().GetWindowText(), "");
    ASSERT_EQ(network->Count(27), 1);  // ChatRequest
    // An empty line sends nothing.
    Press(Key::Return);
    EXPECT_EQ(network->Count(27), 1);
    // Keys typed in the find edit stay there; Enter there searches.
    Click(s.FindEdit());
    Type("bob");
    EXPECT_EQ(s.FindEdit().GetWindowText(), "bob");
    Press(Key::Return);
    EXPECT_EQ(Sent().back(), (std::pair<u8, std::vector<u8>>{14, Str8("bob")}));
    // Lines of the title manager reach the pane.
    s.ChatOutput().SetWindowText("");
    Title().Views().lobbyChat->AddSystemLine("a notice");
    EXPECT_EQ(s.ChatOutput().GetWindowText(), "a notice");
}

TEST_F(LobbyScreenTest, TheExperienceBarFillsTheLevelsSpan) {
    CLobbyScreen& s = Screen();
    // Level 1 spans 50 to 104: 77 fills (437, 434)-(493, 436).
    EXPECT_EQ(COwnInfoPanel::ExperienceBarRight(Title(), 1, 77), 493);
    struct Case {
        int level;
        u32 experience;
        int right;
    };
    for (Case c : {Case{0, 0, 437}, Case{0, 49, 549}, Case{1, 20, 437}, Case{1, 5000, 549}, Case{20, 169245, 437},
                   Case{21, 300000, 437}})
        EXPECT_EQ(COwnInfoPanel::ExperienceBarRight(Title(), c.level, c.experience), c.right) << c.level;
    s.Invalidate(true);
    EXPECT_EQ(Pixel(492, 435), 0xFFFF00u);
    EXPECT_NE(Pixel(493, 435), 0xFFFF00u);
}

}  // namespace
