// The room's popups: the invitation and its refusal, the password, the
// whisper, the invite list and request, the expulsion request and vote, the
// map list and the profile's three layouts, as exact request bytes.
#include "RoomTestEnv.h"

#include "engine/network/PacketKeyTable.h"
#include "lobbyui/CExpulsionRequestPopup.h"
#include "lobbyui/CExpulsionVotePopup.h"
#include "lobbyui/CInvitationPopup.h"
#include "lobbyui/CInviteListPopup.h"
#include "lobbyui/CInviteRequestPopup.h"
#include "lobbyui/CMapListPopup.h"
#include "lobbyui/CProfilePopup.h"
#include "lobbyui/CRoomPasswordPopup.h"
#include "lobbyui/CWhisperPopup.h"
#include "platform/Cp949.h"

using namespace lobbytest;
using plat::ui::Key;

namespace {

// Checks the room's popups by the exact request frames they put into `sent`: a test fills seats or
// room entries, shows a popup, types or sends it a command, and compares bytes. Expected payloads
// are built from strings behind a one-byte length, which must therefore stay below 256 bytes,
// joined with plain byte pieces. The popups are fetched from the frame and keep state between
// steps, so the order of the steps matters. `sent` and `events` go on growing within a test and
// are cleared where a case must start from nothing.
std::vector<u8> Str8(const std::string& s) {
    std::vector<u8> out{static_cast<u8>(s.size())};
    for (char c : s) out.push_back(static_cast<u8>(c));
    return out;
}
// Joins the pieces in order with nothing between them: channel and room {2, 7, 0} followed by {0}
// gives 2, 7, 0, 0.
std::vector<u8> Cat(std::initializer_list<std::vector<u8>> parts) {
    std::vector<u8> out;
    for (const auto& p : parts)
        for (u8 b : p) out.push_back(b);
    return out;
}

class RoomPopupsTest : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        Seat(1, "me", 1, true);
    }
    // Writes a room straight into the title's table, as if the server had listed it. The cases use
    // state 1 for a room that can be joined and 2 for one that is playing.
    RoomInfo& TableRoom(int n, u8 players, u8 maximum, int state, bool password) {
        RoomInfo& r = Title().rooms[n];
        r.number = static_cast<u16>(n);
        // Players take the low four bits and the maximum the high four, so neither may pass 15: 2
        // of 8 gives 0x82.
        r.counts = static_cast<u8>(players | maximum << 4);
        // The state starts at bit 2, next to the used and password flags; state 1 adds 4, state 2
        // adds 8.
        r.flags = static_cast<u8>(RoomInfo::kUsed | (password ? RoomInfo::kPassword : 0) | state << 2);
        return r;
    }
    // Types into an edit byte by byte, as the player does (the edit's limit holds).
    void TypeInto(plat::ui::Edit& edit, const std::string& text) {
        // Characters go to whatever has the focus, so the edit must take it before the first one.
        edit.SetFocus();
        // The cast keeps bytes above 127 from turning negative where char is signed.
        for (char ch : text) plat::ui::TheDesktop().Char(static_cast<unsigned char>(ch));
        Pump();
    }
};

TEST_F(RoomPopupsTest, AcceptingAnInvitationChecksTheRoomFirst) {
    SetInvitationPass({0x11, 0x22, 0x33, 0x44});
    struct Case {
        const char* what;
        bool used;
        u8 players, maximum;
        int state;
        bool password;
        bool boxShownBefore;
        // The text the box shows afterwards; empty means that no box may be up.
        std::string box;
        std::vector<Frame> sent;
    };
    const std::vector<u8> head{2, 7, 0};  // channel 2, room 7
    const Case cases[] = {
        {"destroyed", false, 1, 8, 1, false, false, "PANEL_ALREADY_DESTROY_ROOM", {}},
        {"playing", true, 1, 8, 2, false, false, "PANEL_ALREADY_PLAY_GAME", {}},
        {"full", true, 8, 8, 1, false, false, "PANEL_ROOM_USER_FULL", {}},
        {"destroyed, box already up", false, 1, 8, 1, false, true, "earlier", {}},
        {"open", true, 2, 8, 1, false, false, "", {{LobbyRequest::JoinRoomRequest, Cat({head, {0}})}}},
        {"locked: the invitation pass", true, 2, 8, 1, true, true, "earlier",
         {{LobbyRequest::JoinRoomRequest, Cat({head, {4, 0x11, 0x22, 0x33, 0x44}})}}},
    };
    auto& popup = PopupOf<CInvitationPopup>(Popup::Invitation);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the last case left in the entry; a destroyed room is simply one that stays
        // empty.
        Title().rooms[7].Empty();
        if (c.used) TableRoom(7, c.players, c.maximum, c.state, c.password);
        // A box that is already up keeps its text: the refusal does not replace "earlier", and the
        // locked room is joined all the same.
        if (c.boxShownBefore) frame->ShowMessageBox("earlier", MessageBoxKind::Ok);
        sent.clear();
        popup.Show(7, "friend", "come");
        EXPECT_TRUE(popup.Shown());
        // Enter reaches the invitation even with the message box up, and the request is out before
        // any pump.
        Press(Key::Return);
        // An open room gets an empty password, the single 0, even though a pass is set; only a
        // locked room gets the four pass bytes behind their length.
        EXPECT_EQ(sent, c.sent);
        EXPECT_FALSE(popup.IsWindowVisible());
        // The invitation is used up whatever the outcome, so the inviter is forgotten after a
        // refusal too.
        EXPECT_EQ(popup.Inviter(), std::string());
        EXPECT_EQ(frame->IsMessageBoxShown(), !c.box.empty());
        if (!c.box.empty()) {
            EXPECT_EQ(Box().GetText(), c.box);
        }
        // Puts away the box of this case, if any, so that the next starts without one.
        Box().SendCommand(plat::ui::IDOK);
        Pump();
    }
}

TEST_F(RoomPopupsTest, EscOnTheInvitationRefusesWithTheTypedReply) {
    auto& popup = PopupOf<CInvitationPopup>(Popup::Invitation);
    for (const std::string& reply : {std::string(), std::string("busy, sorry")}) {
        sent.clear();
        popup.Show(3, "friend", "come");
        TypeInto(popup.ReplyEdit(), reply);
        Press(Key::Escape);
        // The inviter's name comes first, then the reply. An empty reply is still sent, as a lone
        // length byte of 0.
        EXPECT_EQ(sent, (std::vector<Frame>{{LobbyRequest::RefuseInvitation, Cat({Str8("friend"), Str8(reply)})}}));
        EXPECT_FALSE(popup.IsWindowVisible());
    }
}

TEST_F(RoomPopupsTest, TypedTextsAreCutToTheirFields) {
    // The password popup sends 8 of 12 bytes typed; shown as the lobby
    // shows it (then focused), the typing goes to its edit.
    auto& password = PopupOf<CRoomPasswordPopup>(Popup::RoomPassword);
    password.SetRoom(9);
    password.ShowCentred();
    password.SetFocus();
    for (char ch : std::string("abcdefghijkl")) plat::ui::TheDesktop().Char(static_cast<unsigned char>(ch));
    Pump();
    Press(Key::Return);
    Pump();
    // Channel 2, room 9 as two bytes with the low one first, then the length 8 and the first eight
    // letters.
    EXPECT_EQ(sent, (std::vector<Frame>{{LobbyRequest::JoinRoomRequest, Cat({{2, 9, 0}, Str8("abcdefgh")})}}));
    EXPECT_FALSE(password.IsWindowVisible());

    // The whisper popup: 52 bytes typed, 50 sent; it stays open and empty;
    // an empty whisper sends nothing.
    sent.clear();
    auto& whisper = PopupOf<CWhisperPopup>(Popup::Whisper);
    whisper.SetTarget("bob");
    whisper.ShowCentred();
    TypeInto(whisper.MessageEdit(), std::string(60, 'w'));
    // Two limits apply in turn: the edit stops 60 typed bytes at 52, and the request carries 50 of
    // them.
    EXPECT_EQ(whisper.MessageEdit().GetWindowText().size(), 52u);
    Press(Key::Return);
    Pump();
    EXPECT_EQ(sent, (std::vector<Frame>{{LobbyRequest::WhisperRequest, Cat({Str8("bob"), Str8(std::string(50, 'w'))})}}));
    EXPECT_TRUE(whisper.IsWindowVisible());
    EXPECT_EQ(whisper.MessageEdit().GetWindowText(), "");
    Press(Key::Return);
    Pump();
    // The count is still that of the first whisper, so the second Enter added nothing.
    EXPECT_EQ(sent.size(), 1u);
    // Sending leaves the popup open with its target; Esc is what lets the target go.
    Press(Key::Escape);
    EXPECT_FALSE(whisper.HasTarget());

    // The expulsion request: 59 bytes of the reason; in observer mode the
    // player's number alone.
    auto& expel = PopupOf<CExpulsionRequestPopup>(Popup::ExpulsionRequest);
    for (bool observer : {false, true}) {
        SCOPED_TRACE(observer);
        session.observer = observer;
        sent.clear();
        // Both name and number are given, because which one is sent depends on the mode when the
        // request is made.
        expel.SetTarget("bob", 6);
        expel.ShowCentred();
        TypeInto(expel.ReasonEdit(), std::string(70, 'r'));
        Press(Key::Return);
        Pump();
        // The same typing leads to two requests. An observer's holds only number 6, low byte
        // first, and drops the typed reason; a player's holds the name and the cut reason.
        const Frame expected = observer ? Frame{LobbyRequest::ObserverKickRequest, {6, 0}}
                                        : Frame{LobbyRequest::KickVoteRequest, Cat({Str8("bob"), Str8(std::string(59, 'r'))})};
        EXPECT_EQ(sent, std::vector<Frame>{expected});
        EXPECT_FALSE(expel.IsWindowVisible());
    }
}

TEST_F(RoomPopupsTest, OnlyAnAssentAnswersTheVote) {
    auto& vote = PopupOf<CExpulsionVotePopup>(Popup::ExpulsionVote);
    // A reason longer than the popup keeps is cut, never written past.
    vote.Show("bob", std::string(300, 'x').c_str());
    EXPECT_EQ(std::string(vote.Reason()), std::string(127, 'x'));
    // Turning the vote down is heard but not sent, so the server gets no answer at all.
    Press(Key::Escape);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(Count("effect:lobby_cacel:lobby_cancle.wav"), 1u);
    vote.Show("bob", "afk");
    vote.SendCommand(plat::ui::IDOK);
    // The request carries just the name, with no yes or no in it: sending it is the assent.
    EXPECT_EQ(sent, (std::vector<Frame>{{LobbyRequest::KickVoteAnswer, Str8("bob")}}));
    EXPECT_FALSE(vote.Shown());
}

TEST_F(RoomPopupsTest, TheInviteListShowsTheStoredCountAndOpensOneRequestAtATime) {
    auto& list = PopupOf<CInviteListPopup>(Popup::InviteList);
    auto& request = PopupOf<CInviteRequestPopup>(Popup::InviteRequest);
    list.Reset();
    // Makes a user whose flags alone matter to the checks; the level is the same for all.
    auto user = [](const char* name, u8 flags) {
        LobbyUserInfo u;
        std::snprintf(u.name, sizeof u.name, "%s", name);
        u.flags = flags;
        u.level = 3;
        return u;
    };
    // The first argument is the place in the table. Rows follow that place and not the order of
    // the calls, so amy at 2 comes before zed at 9.
    list.SetUser(u16{9}, user("zed", 1));
    list.SetUser(u16{2}, user("amy", 3));
    list.SetUser(u16{600}, user("beyond", 1));  // past the table: not stored
    list.Show();
    ASSERT_EQ(list.List().GetItemCount(), 2);
    EXPECT_EQ(list.List().GetItemText(0, 0), "amy");
    // Bit 1 of the flags picks the sign: amy has 3, with the bit set, and zed has 1, without it.
    EXPECT_EQ(list.List().GetItemText(0, 1), plat::KR("♂"));
    EXPECT_EQ(list.List().GetItemText(1, 1), plat::KR("♀"));
    // A double click below the rows: nothing, not even a sound.
    plat::ui::NotifyInfo miss{};
    miss.id = CInviteListPopup::kList;
    miss.code = plat::ui::Notify::DblClk;
    // Row -1 stands for a click that hit no row.
    miss.item = -1;
    list.OnNotify(miss);
    EXPECT_EQ(Count("effect:lobby_ok:lobby_ok.wav"), 0u);
    EXPECT_FALSE(request.IsWindowVisible());
    // A double click on amy: the request, its text from PD_INVITE_MSG again.
    plat::ui::NotifyInfo hit = miss;
    // The same double click with only the row changed, so the row is what makes the difference.
    hit.item = 0;
    list.OnNotify(hit);
    ASSERT_TRUE(request.IsWindowVisible());
    EXPECT_EQ(request.Target(), std::string("amy"));
    EXPECT_EQ(request.MessageEdit().GetWindowText(), "PD_INVITE_MSG");
    // A second one is ignored while it is open.
    hit.item = 1;
    // Taking zed here would turn a message being written to amy into one for somebody else.
    list.OnNotify(hit);
    EXPECT_EQ(request.Target(), std::string("amy"));
    request.MessageEdit().SetWindowText(std::string(45, 'i'));
    // The second double click came through the list, so the request is given the focus before
    // Enter is pressed.
    request.SetFocus();
    Press(Key::Return);
    Pump();
    // Of the 45 bytes set in the edit, 39 are sent.
    EXPECT_EQ(sent, (std::vector<Frame>{{LobbyRequest::InviteRequest, Cat({Str8("amy"), Str8(std::string(39, 'i'))})}}));
    EXPECT_FALSE(request.IsWindowVisible());
    // The list outlives the request, so another player can be invited from it.
    EXPECT_TRUE(list.IsWindowVisible());
    // Shown again, whatever was typed before, the text starts from the table's.
    request.MessageEdit().SetWindowText("typed");
    request.ShowCentred();
    EXPECT_EQ(request.MessageEdit().GetWindowText(), "PD_INVITE_MSG");
}

TEST_F(RoomPopupsTest, TheMapListListsTheModesMapsAndAsksOncePerRow) {
    auto& maps = PopupOf<CMapListPopup>(Popup::MapList);
    struct Case {
        GameMode mode;
        int row;  // -1: none selected
        // The rows from top to bottom; the order is part of what is checked.
        std::vector<std::string> names;
        int requests;
    };
    const Case cases[] = {
        {GameMode::Soccer, 1, {"MAP_11", "MAP_11"}, 1},  // two of one name: the row's own map
        {GameMode::Race, -1, {"MAP_1", "MAP_0", "MAP_2"}, 0},
        {GameMode::Race, 1, {"MAP_1", "MAP_0", "MAP_2"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // The mode is set before the popup is shown, as the rows depend on it.
        session.Room().gameMode = c.mode;
        sent.clear();
        events.clear();
        frame->ShowPopup(PopupNumber::MapList);
        std::vector<std::string> names;
        for (int r = 0; r < maps.List().GetItemCount(); ++r) names.push_back(maps.List().GetItemText(r, 0));
        EXPECT_EQ(names, c.names);
        // A click is what selects a row; with -1 none is made, and OK then closes the popup
        // without a request.
        if (c.row >= 0) {
            plat::ui::NotifyInfo click{};
            click.id = CMapListPopup::kList;
            click.code = plat::ui::Notify::Click;
            click.item = c.row;
            maps.OnNotify(click);
        }
        maps.SendCommand(plat::ui::IDOK);
        // An assertion, not an expectation, since the first request is read below and must exist.
        ASSERT_EQ(static_cast<int>(sent.size()), c.requests);
        EXPECT_FALSE(maps.IsWindowVisible());
        EXPECT_EQ(Count("effect:lobby_ok:lobby_ok.wav"), 2u);  // shown, then confirmed
        if (!c.requests) continue;
        // Bytes 3 and 4 hold the map's id, low byte first, and the cast brings back its sign: 0xFE
        // and 0xFF make 65534, which becomes -2.
        const s16 id = static_cast<s16>(sent[0].payload[3] | sent[0].payload[4] << 8);
        // Both rows read MAP_11, so a search by name would stop at the first; 12 is the id behind
        // row 1.
        if (c.mode == GameMode::Soccer) EXPECT_EQ(id, 12);
        else EXPECT_TRUE(id == -1 || id == -2) << id;  // the random row: a race map that is not itself
    }
}

TEST_F(RoomPopupsTest, TheProfileLaysOutItsButtonsByWhoIsViewed) {
    auto& profile = PopupOf<CProfilePopup>(Popup::Profile);
    using F = CProfilePopup;
    struct Case {
        const char* what;
        bool own, canExpel;
        // Each button that must show, with the rectangle it belongs in; the same button moves
        // between layouts, as OK does from the middle to the right.
        std::vector<std::pair<int, plat::Rect>> shown;
        std::vector<int> hidden;
    };
    // The add-friend button is hidden in all three layouts, and one's own profile offers OK alone.
    const Case cases[] = {
        {"own", true, false, {{F::kOk, F::kMiddle}}, {F::kWhisper, F::kExpel, F::kReport, F::kAddFriend}},
        {"master viewing", false, true, {{F::kExpel, F::kLeft}, {F::kWhisper, F::kMiddle}, {F::kOk, F::kRight}, {F::kReport, {315, 63, 332, 83}}},
         {F::kAddFriend}},
        {"anyone else", false, false, {{F::kWhisper, F::kLeft}, {F::kOk, F::kRight}, {F::kReport, {315, 63, 332, 83}}},
         {F::kExpel, F::kAddFriend}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy of the seat's record, so changing its number leaves the title's slot at 4.
        PlayerInfo viewed = Seat(4, "bob", 1);
        viewed.number = 99;  // the answer's record: the requested number stays
        // The requested player is set before Show, which brings a record with another number; the
        // number kept is the one set here.
        profile.SetRequested(Title().roomSlots[4]);
        profile.Show(viewed, c.own, c.canExpel);
        ASSERT_TRUE(profile.IsProfileShown());
        EXPECT_EQ(profile.Player().number, 4);
        for (const auto& [id, rect] : c.shown) {
            EXPECT_TRUE(profile.Button(id).IsWindowVisible()) << id;
            // Only the left and top edges are compared, not the button's size.
            EXPECT_EQ(profile.Button(id).GetWindowRect().left, rect.left) << id;
            EXPECT_EQ(profile.Button(id).GetWindowRect().top, rect.top) << id;
        }
        for (int id : c.hidden) EXPECT_FALSE(profile.Button(id).IsWindowVisible()) << id;
        // While it is up the profile is the frame's overlay dialog; OK must give that place back,
        // or the frame would go on pointing at a hidden popup.
        EXPECT_EQ(frame->OverlayDialog(), &profile);
        profile.SendCommand(F::kOk);
        EXPECT_FALSE(profile.IsProfileShown());
        EXPECT_FALSE(profile.HoldsProfile());
        EXPECT_EQ(frame->OverlayDialog(), nullptr);
    }
}

TEST_F(RoomPopupsTest, TheProfileHandsThePlayerToTheWhisperAndTheExpulsion) {
    auto& profile = PopupOf<CProfilePopup>(Popup::Profile);
    auto& whisper = PopupOf<CWhisperPopup>(Popup::Whisper);
    auto& expel = PopupOf<CExpulsionRequestPopup>(Popup::ExpulsionRequest);
    // Seated before the room opens, and copied, so the profile is shown from the test's own
    // record.
    PlayerInfo bob = Seat(4, "bob", 1);
    // Over the room page, whose keys go to its chat input: the popup's keys stay its own.
    OpenRoom(1, 8);
    profile.SetRequested(bob);
    profile.Show(bob, false, true);
    profile.SendCommand(CProfilePopup::kWhisper);
    EXPECT_TRUE(whisper.IsWindowVisible());
    EXPECT_EQ(whisper.Target(), std::string("bob"));
    // The player types on at once.
    for (char ch : std::string("hi")) plat::ui::TheDesktop().Char(static_cast<unsigned char>(ch));
    Press(Key::Return);
    Pump();
    EXPECT_EQ(sent, (std::vector<Frame>{{LobbyRequest::WhisperRequest, Cat({Str8("bob"), Str8("hi")})}}));
    // An empty chat input proves that both letters went to the whisper and none leaked to the room
    // page below.
    EXPECT_EQ(Room().ChatEdit().GetWindowText(), "");
    // The whisper popup keeps its target while in use.
    PlayerInfo al = Seat(5, "al", 1);
    profile.SetRequested(al);
    profile.Show(al, false, true);
    // The whisper to bob was sent but its popup is still open, so asking for al does not change
    // the target.
    profile.SendCommand(CProfilePopup::kWhisper);
    EXPECT_EQ(whisper.Target(), std::string("bob"));
    profile.SetRequested(al);
    profile.Show(al, false, true);
    // The expulsion popup is not in use yet, so unlike the whisper it takes al at once, and the
    // profile makes way for it.
    profile.SendCommand(CProfilePopup::kExpel);
    EXPECT_TRUE(expel.IsWindowVisible());
    EXPECT_EQ(expel.Target(), std::string("al"));
    EXPECT_FALSE(profile.IsWindowVisible());
}

}  // namespace
