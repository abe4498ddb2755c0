// The options, make-room and help popups as a player uses them.
#include "ScreenTestEnv.h"

#include "client/services/ClientSession.h"
#include "lobbyui/CHelpPopup.h"
#include "lobbyui/CLobbyScreen.h"
#include "lobbyui/CMakeRoomPopup.h"
#include "lobbyui/COptionPopup.h"

using namespace lobbytest;
using plat::ui::Key;

namespace {

using Frame = std::pair<u8, std::vector<u8>>;

// Each test drives the popups through clicks and keys, then reads the outcome from the stored
// settings, the title's room data, the recorded events and the frames in network->sent. The
// helpers that open a popup go through the frame, so every call is a new showing that fills the
// controls again. State a popup fills from must therefore be set before its helper is called.
class LobbyPopupsTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        MakeScreens();
        frame->SetPage(Page::Lobby);
    }
    COptionPopup& Options() {
        frame->ShowPopup(PopupNumber::Options);
        return PopupAs<COptionPopup>(Popup::Options);
    }
    // Both modes return the same popup object, so a reference taken earlier stays usable after a
    // second showing; several tests call this again and go on with the old one.
    CMakeRoomPopup& MakeRoom(PopupNumber mode = PopupNumber::MakeRoomNew) {
        frame->ShowPopup(mode);
        return PopupAs<CMakeRoomPopup>(Popup::MakeRoom);
    }
    // The track list: map id, game mode.
    void SetMaps(std::initializer_list<std::pair<u32, s32>> maps) {
        // The title's table is replaced, not extended, and must come from new[] because the next
        // call releases it with delete[]. The empty parentheses zero the fields that the loop
        // leaves alone.
        delete[] Title().mapTable;
        Title().mapCount = static_cast<s32>(maps.size());
        Title().mapTable = new MapInfo[maps.size()]();
        int i = 0;
        // The comma makes this one loop body: the id is written at i first, then the mode at the
        // same i, which only then moves on.
        for (auto [id, mode] : maps) Title().mapTable[i].id = id, Title().mapTable[i++].gameMode = mode;
    }
    // The CreateRoomRequest's fields after the channel: name, password, the
    // rest (maximum, the three settings bytes, 14 item bytes, track, 3 zeros).
    struct Created {
        std::string name, password;
        std::vector<u8> rest;
    };
    // Later matches overwrite earlier ones, so the newest create request wins; with none sent, all
    // fields stay empty. Name and password each follow a length byte. For "a&&b" without a
    // password, payload[1] is 4, the text fills 2 to 5, payload[6] is 0 and the rest starts at 7.
    Created LastCreate() {
        Created c;
        for (const SentFrame& f : network->sent) {
            if (f.type != 13) continue;
            std::size_t i = 1;
            c.name.assign(f.payload.begin() + i + 1, f.payload.begin() + i + 1 + f.payload[i]);
            i += 1 + f.payload[i];
            c.password.assign(f.payload.begin() + i + 1, f.payload.begin() + i + 1 + f.payload[i]);
            i += 1 + f.payload[i];
            c.rest.assign(f.payload.begin() + i, f.payload.end());
        }
        return c;
    }
};

TEST_F(LobbyPopupsTest, OptionsOkAppliesAndSendsBothRefusalsCancelChangesNothing) {
    manager.settings = ClientSettings{};
    COptionPopup& o = Options();
    // WHISPER OFF and BGM OFF chosen, then Cancel: nothing changes, and the
    // next showing starts from the stored values.
    Click(o.Radio(1025));
    Click(o.Radio(1019));
    // A clicked radio changes only the popup's pending value; the stored setting waits for OK.
    EXPECT_EQ(o.Pending(COptionPopup::kWhisper), 1);
    Click(*o.GetDlgItem(plat::ui::IDCANCEL));
    EXPECT_FALSE(o.IsWindowVisible());
    EXPECT_EQ(manager.settings.whisperRefusal, 0u);
    EXPECT_EQ(manager.settings.musicOn, 1);
    EXPECT_EQ(Count("effect:lobby_cancel:lobby_cancle.wav"), 1u);
    Options();
    EXPECT_EQ(o.Radio(1024).GetCheck(), 1);
    EXPECT_EQ(o.Radio(1025).GetCheck(), 0);

    // WHISPER OFF and OK: refusal 1, the lobby's box checked, 36 then 35 sent.
    Click(o.Radio(1025));
    Click(*o.GetDlgItem(plat::ui::IDOK));
    EXPECT_FALSE(o.IsWindowVisible());
    EXPECT_EQ(manager.settings.whisperRefusal, 1u);
    EXPECT_EQ(manager.settings.inviteRefusal, 0u);
    EXPECT_EQ(PageAs<CLobbyScreen>(Page::Lobby).WhisperRefusalBox().GetCheck(), 1);
    // Comparing the whole list fixes the order as well as the contents: the invite refusal, still
    // 0, goes before the whisper refusal.
    EXPECT_EQ(Sent(), (std::vector<Frame>{{36, {0}}, {35, {1}}}));
    EXPECT_EQ(Count("toggle"), 0u);  // the display pair unchanged

    // OK without a change sends both again; the display pair switches the mode.
    network->sent.clear();
    Options();
    Click(o.Radio(1029));
    Click(*o.GetDlgItem(plat::ui::IDOK));
    EXPECT_EQ(Sent(), (std::vector<Frame>{{36, {0}}, {35, {1}}}));
    // The events were not cleared since the first OK, so the single toggle belongs to this one.
    EXPECT_EQ(Count("toggle"), 1u);
}

TEST_F(LobbyPopupsTest, NamesDoubleTheirAmpersands) {
    struct Case {
        const char* typed;
        const char* sent;
    };
    // A run of ampersands gives one pair whatever its length, so three become two in "a&&&b". One
    // that ends the name after other text is dropped, as in "&a&".
    for (Case c : {Case{"a&b", "a&&b"}, Case{"&a&", "&&a"}, Case{"a&&&b", "a&&b"}, Case{"&&&", "&&"},
                   Case{"plain", "plain"}, Case{"&x&y&", "&&x&&y"}})
        EXPECT_EQ(CMakeRoomPopup::DoubleAmpersands(c.typed), c.sent) << c.typed;
    // Cut to 39 bytes after the doubling.
    EXPECT_EQ(CMakeRoomPopup::DoubleAmpersands(std::string(38, 'a') + "&b").size(), 39u);
}

TEST_F(LobbyPopupsTest, PlayerCountsStepByTwoAndTeamsStartAtFour) {
    CMakeRoomPopup& m = MakeRoom();
    // A new room opens at 8 players, so the first step down gives 6; the fourth click finds the
    // lower limit of 2 and changes nothing.
    std::vector<int> counts;
    for (int i = 0; i < 4; ++i) {
        Click(*m.GetDlgItem(CMakeRoomPopup::kFewer));
        counts.push_back(m.MaxPlayers());
    }
    EXPECT_EQ(counts, (std::vector<int>{6, 4, 2, 2}));
    // Team play raises 2 to 4, and goes no lower.
    Click(m.Radio(CMakeRoomPopup::kTeam));
    EXPECT_EQ(m.MaxPlayers(), 4);
    Click(*m.GetDlgItem(CMakeRoomPopup::kMore));
    Click(*m.GetDlgItem(CMakeRoomPopup::kMore));
    // From 4 the first two clicks reach 8; this third one shows that the upper limit holds.
    Click(*m.GetDlgItem(CMakeRoomPopup::kMore));
    EXPECT_EQ(m.MaxPlayers(), 8);
    counts.clear();
    for (int i = 0; i < 3; ++i) {
        Click(*m.GetDlgItem(CMakeRoomPopup::kFewer));
        counts.push_back(m.MaxPlayers());
    }
    EXPECT_EQ(counts, (std::vector<int>{6, 4, 4}));
}

TEST_F(LobbyPopupsTest, SoccerHidesTheRaceChoicesAndDropsItemFour) {
    CMakeRoomPopup& m = MakeRoom();
    Click(m.Radio(CMakeRoomPopup::kSoccerMode));
    EXPECT_EQ(m.GameModeValue(), 1);
    EXPECT_EQ(m.TeamMode(), 1);
    for (int id : {CMakeRoomPopup::kSolo, CMakeRoomPopup::kTeam, CMakeRoomPopup::kItemRace,
                   CMakeRoomPopup::kNoItemRace, CMakeRoomPopup::kBombBattle, CMakeRoomPopup::kMissileBattle})
        EXPECT_FALSE(m.Radio(id).IsShownFlag()) << id;
    // Each row of the item set is an on flag followed by an item id. Soccer clears the flag but
    // keeps the id in place, so going back to race can switch the item on again.
    EXPECT_EQ(m.ItemSet()[6][1], 4);
    EXPECT_EQ(m.ItemSet()[6][0], 0);
    EXPECT_EQ(m.ItemSet()[0][0], 1);
    Click(m.Radio(CMakeRoomPopup::kRaceMode));
    EXPECT_TRUE(m.Radio(CMakeRoomPopup::kTeam).IsShownFlag());
    EXPECT_EQ(m.ItemSet()[6][0], 1);
}

TEST_F(LobbyPopupsTest, CreateSendsTheRoomWithARandomRaceTrack) {
    // Id 0 never qualifies, id 2 has the other game mode, and id 9 is not below the count of 5.
    SetMaps({{0, 0}, {1, 0}, {2, 1}, {3, 0}, {9, 0}});  // race maps 1 and 3 qualify (ids below the count)
    CMakeRoomPopup& m = MakeRoom();
    m.NameEdit().SetWindowText("a&b");
    Click(m.Radio(CMakeRoomPopup::kPrivate));  // private, but no password typed
    Click(m.Radio(CMakeRoomPopup::kBombBattle));
    Click(*m.GetDlgItem(CMakeRoomPopup::kOk));
    EXPECT_FALSE(m.IsWindowVisible());
    const Created c = LastCreate();
    EXPECT_EQ(c.name, "a&&b");
    EXPECT_EQ(c.password, "");  // a public room
    ASSERT_EQ(c.rest.size(), 1u + 3 + 14 + 2 + 3);
    // These 18 bytes are the maximum, three settings bytes and seven pairs of flag and item id.
    // Bomb battle switches on only items 1 and 128.
    EXPECT_EQ(std::vector<u8>(c.rest.begin(), c.rest.begin() + 18),
              (std::vector<u8>{8, 0, 0, 0, 1, 1, 0, 2, 0, 5, 1, 128, 0, 131, 0, 132, 0, 4}));
    // The track is sent low byte first. A random pick travels as the negated map id in 16 bits, so
    // map 3 arrives as 65533.
    const u16 track = static_cast<u16>(c.rest[18] | c.rest[19] << 8);
    EXPECT_TRUE(track == static_cast<u16>(-1) || track == static_cast<u16>(-3)) << track;
    // The client records the room at once.
    EXPECT_EQ(Title().currentRoom.players, 1);
    EXPECT_EQ(Title().currentRoom.maximum, 8);
    EXPECT_STREQ(Title().currentRoom.name, "a&&b");
    // Negating the 16-bit value gives the map id back: 65533 becomes 3, and the client stores -3.
    EXPECT_EQ(Title().selectedMapIndex, -static_cast<s32>(static_cast<u16>(-track)));
    EXPECT_EQ(Count("effect:lobby_ok:lobby_ok.wav"), 2u);  // the showing and OK

    // Without a qualifying race map nothing is sent and the popup stays, but
    // OK is heard and the frame's box says why.
    SetMaps({{0, 0}, {1, 1}});
    network->sent.clear();
    MakeRoom();
    // Cleared after the showing, whose own OK sound would otherwise be counted with the click's.
    events.clear();
    Click(*m.GetDlgItem(CMakeRoomPopup::kOk));
    EXPECT_TRUE(network->sent.empty());
    EXPECT_TRUE(m.IsWindowVisible());
    EXPECT_EQ(Count("effect:lobby_ok:lobby_ok.wav"), 1u);
    ASSERT_TRUE(frame->IsMessageBoxShown());
    EXPECT_EQ(Box().GetKind(), MessageBoxKind::Ok);
    EXPECT_STREQ(Box().GetText(), "no tracks");
    Press(Key::Return);  // the box has the keys
    EXPECT_FALSE(frame->IsMessageBoxShown());
    EXPECT_TRUE(m.IsWindowVisible());
    // Soccer takes the mode's first map.
    Click(m.Radio(CMakeRoomPopup::kSoccerMode));
    // With the message box gone, the same key now reaches the popup and confirms it.
    Press(Key::Return);
    // A map that was not drawn at random is sent as its plain id, here 1.
    EXPECT_EQ(LastCreate().rest[18], 1);
}

TEST_F(LobbyPopupsTest, BlankNamesBecomeADefaultNameAndPasswordsKeepEightCharacters) {
    SetMaps({{0, 1}, {5, 1}});
    for (const char* typed : {"", "   "}) {
        CMakeRoomPopup& m = MakeRoom();
        // Both maps in the table are soccer maps, so a race room could not be created here.
        Click(m.Radio(CMakeRoomPopup::kSoccerMode));
        m.NameEdit().SetWindowText(typed);
        Click(m.Radio(CMakeRoomPopup::kPrivate));
        // No click on the password field is needed: choosing private has already given it the
        // keys.
        Type("abcdefghijk");
        Click(*m.GetDlgItem(CMakeRoomPopup::kOk));
        // Only the start of the default name is checked. The password keeps the first eight of the
        // eleven typed letters.
        const Created c = LastCreate();
        EXPECT_EQ(c.name.rfind("room ", 0), 0u) << c.name;
        EXPECT_EQ(c.password, "abcdefgh");
    }
}

TEST_F(LobbyPopupsTest, ChangeModeFillsFromTheRoomAndKeepsTheItemTimeUnlessItemsChange) {
    SetMaps({{0, 0}, {1, 0}, {2, 0}});
    std::strcpy(Title().currentRoom.name, "our room");
    std::strcpy(Title().currentRoom.password, "pw");
    Title().currentRoom.maximum = 6;
    Title().selectedMapIndex = 2;  // the game room's table position
    RoomSettings& room = session.Room();
    room.itemSetChangeTime = 5;
    // The same flags that bomb battle sends on creation; the popup has to recognise the set to
    // check the matching radio button.
    const u8 bomb[7][2] = {{1, 1}, {0, 2}, {0, 5}, {1, 128}, {0, 131}, {0, 132}, {0, 4}};
    std::memcpy(room.itemSet, bomb, sizeof bomb);
    CMakeRoomPopup& m = MakeRoom(PopupNumber::MakeRoomChange);
    EXPECT_EQ(m.NameEdit().GetWindowText(), "our room");
    EXPECT_EQ(m.PasswordEdit().GetWindowText(), "pw");
    EXPECT_EQ(m.MaxPlayers(), 6);
    EXPECT_EQ(m.Radio(CMakeRoomPopup::kBombBattle).GetCheck(), 1);
    // A password that is not empty is what makes the room show as private.
    EXPECT_EQ(m.Radio(CMakeRoomPopup::kPrivate).GetCheck(), 1);
    Click(*m.GetDlgItem(CMakeRoomPopup::kOk));
    EXPECT_EQ(room.itemSetChangeTime, 5u);
    ASSERT_EQ(network->Count(15), 1);  // ChangeRoomRequest
    const std::vector<u8>& p = network->sent.back().payload;
    // Counted from the end, because the name and password before it vary in length.
    EXPECT_EQ(p[p.size() - 2], 2);  // the id of the map at table position 2

    // Changing the items stamps the time.
    clock.Advance(1000);
    MakeRoom(PopupNumber::MakeRoomChange);
    Click(m.Radio(CMakeRoomPopup::kItemRace));
    Click(*m.GetDlgItem(CMakeRoomPopup::kOk));
    // The time is read again after the click, so this holds only while the test clock stands still
    // between the two.
    EXPECT_EQ(room.itemSetChangeTime, plat::NowMs());
}

TEST_F(LobbyPopupsTest, KeysTypedInAPopupOverTheLobbyStayInIt) {
    CMakeRoomPopup& m = MakeRoom();
    // The field is emptied first so that a name filled in by the showing cannot mix with the typed
    // letters.
    m.NameEdit().SetWindowText("");
    Click(m.NameEdit());
    plat::ui::Desktop& d = plat::ui::TheDesktop();
    for (char c : std::string("ab")) {
        // A key as the keyboard gives it: the key-down, then its character.
        d.KeyDown(plat::ui::KeyFromChar(static_cast<char>(c - 'a' + 'A')));
        d.Char(static_cast<unsigned char>(c));
        d.KeyUp(plat::ui::KeyFromChar(static_cast<char>(c - 'a' + 'A')));
    }
    Pump();
    EXPECT_EQ(m.NameEdit().GetWindowText(), "ab");
    EXPECT_EQ(PageAs<CLobbyScreen>(Page::Lobby).ChatEdit().GetWindowText(), "");
}

TEST_F(LobbyPopupsTest, HelpIsDraggedByItsPictureAndClosedByEnter) {
    frame->ShowPopup(PopupNumber::Help);
    CHelpPopup& h = PopupAs<CHelpPopup>(Popup::Help);
    // A copy taken before the drag, since the window's own rectangle moves with it.
    const plat::Rect before = h.GetWindowRect();
    plat::ui::Desktop& d = plat::ui::TheDesktop();
    const plat::Point at{before.left + 30, before.top + 30};
    d.MouseButton(true, true, at);
    d.MouseMove({at.x + 40, at.y + 25});
    // Released where the move ended, so the whole offset of (40, 25) comes from the one move.
    d.MouseButton(true, false, {at.x + 40, at.y + 25});
    Pump();
    EXPECT_EQ(h.GetWindowRect(), before.Offset(40, 25));
    events.clear();
    Press(Key::Return);
    EXPECT_FALSE(h.IsWindowVisible());
    // Compared as a whole list, so closing must cause this one sound and no other event.
    EXPECT_EQ(events, std::vector<std::string>{"effect:lobby_ok:lobby_ok.wav"});
}

}  // namespace
