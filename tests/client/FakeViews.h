/*
 * Turns calls on the title screens and popups into lines of text in a log owned by the test.
 * Register fills a LobbyViews with the addresses of the nested views; the code under test then
 * calls them through their interfaces, and each writes through its reference back to the one
 * FakeViews. Questions such as FindText, Shown and SelectedCar write no line and answer from a
 * public field or a constant. All these links are borrowed: the log must outlive this object, and
 * this object must outlive every use of the table.
 */
#pragma once
// Recording fakes of every screen's and popup's view: each call goes into
// one log in the words the tests read ("lobby.addRoom 5", "system3 text"),
// so a test sees the order of what the handlers did. The few answers the
// views give (find texts, the first-car choice, the popups' shown flags) are
// fields of FakeViews.
#include "client/title/LobbyViews.h"
#include "client/title/TitleRecords.h"

#include <string>
#include <vector>

namespace titletest {

using Log = std::vector<std::string>;

// An instance must stay where it was built, because its views refer back to it and Register gives
// out the addresses of its members.
class FakeViews {
public:
    // The views receive *this while it is still under construction. That works because their
    // constructors only bind the reference and never call Add or read a field through it.
    explicit FakeViews(Log& log)
        : log_(log), channel_(*this), lobby_(*this), gameRoom_(*this), firstCar_(*this), garage_(*this),
          carShop_(*this), itemShop_(*this), emoticonShop_(*this), lobbyChat_(*this, Page::Lobby),
          gameRoomChat_(*this, Page::GameRoom), itemShopChat_(*this, Page::ItemShop), invitation_(*this),
          inviteRefused_(*this), kickVote_(*this), inviteList_(*this), profile_(*this), mapList_(*this) {}

    // The entries are matched by position, so they must follow the field order of LobbyViews. The
    // compiler catches a swap of two different view types, but not one among the three chat views,
    // which share a type and would send lines to the wrong page.
    void Register(LobbyViews& v) {
        v = LobbyViews{&channel_, &lobby_, &gameRoom_, &firstCar_, &garage_, &carShop_,
                       &itemShop_, &emoticonShop_, &lobbyChat_, &gameRoomChat_, &itemShopChat_, &invitation_,
                       &inviteRefused_, &kickVote_, &inviteList_, &profile_, &mapList_};
    }

    // FindText returns a pointer into these strings, so assigning a new text can invalidate a
    // pointer fetched earlier.
    std::string channelFind, lobbyFind;
    // Read at the moment of the call, so a test can change the choice between two messages.
    int firstCar = -1, firstColour = 0;
    // Show does not set these. A popup counts as shown only once the test says so, however many
    // Show lines the log holds.
    bool invitationShown = false, voteShown = false;

private:
    // The wide parameter makes u8, u16, int and bool all print as digits: true becomes "1", and a
    // u8 of 5 becomes "5" instead of the character with code 5.
    static std::string N(long long n) { return std::to_string(n); }
    void Add(std::string s) { log_.push_back(std::move(s)); }

    struct Channel : IChannelView {
        explicit Channel(FakeViews& f) : f(f) {}
        void ClearChannels() override { f.Add("channels.clear"); }
        // Channel 2 named "Free" gives "channels.add 2 Free".
        void AddChannel(const ChannelInfo& c) override { f.Add("channels.add " + N(c.channel) + " " + c.name); }
        void RefreshCarPreview() override { f.Add("preview.channel"); }
        const char* FindText() override { return f.channelFind.c_str(); }
        FakeViews& f;
    };
    struct Lobby : ILobbyView {
        explicit Lobby(FakeViews& f) : f(f) {}
        void ClearRooms() override { f.Add("lobby.clearRooms"); }
        void ClearUsers() override { f.Add("lobby.clearUsers"); }
        void RefreshCarPreview() override { f.Add("preview.lobby"); }
        // Only the number is logged; a test that cares about the other fields of the room cannot
        // see them here.
        void AddRoomRow(const RoomInfo& r) override { f.Add("lobby.addRoom " + N(r.number)); }
        void UpdateRoom(const RoomInfo& r) override { f.Add("lobby.updateRoom " + N(r.number)); }
        void RemoveRoomRow(u16 room) override { f.Add("lobby.removeRoom " + N(room)); }
        // The first literal is wrapped in std::string because two character pointers cannot be
        // added. The same holds wherever a name follows a literal directly.
        void AddUser(const LobbyUserInfo& u) override { f.Add(std::string("lobby.addUser ") + u.name); }
        void RemoveUser(const char* name) override { f.Add(std::string("lobby.removeUser ") + name); }
        // This is an index, unlike the room number that RemoveRoomRow logs, so the two lines can
        // show different numbers for one room.
        void JoinRoom(int index) override { f.Add("lobby.joinRoom " + N(index)); }
        void PostMakeRoom() override { f.Add("lobby.makeRoom"); }
        const char* FindText() override { return f.lobbyFind.c_str(); }
        FakeViews& f;
    };
    struct GameRoom : IGameRoomView {
        explicit GameRoom(FakeViews& f) : f(f) {}
        void RefreshCarPreview() override { f.Add("preview.gameroom"); }
        void LoadMapPreview(int map) override { f.Add("room.map " + N(map)); }
        // Flags come out as 0 or 1: Enter(true, 3) gives "room.enter 1 3".
        void Enter(bool reload, int previous) override { f.Add("room.enter " + N(reload) + " " + N(previous)); }
        void RefreshPlayer(int slot) override { f.Add("room.refresh " + N(slot)); }
        // Number, nickname and redraw value, in that order; slot 1 with "Me" and redraw 0 gives
        // "room.setPlayer 1 Me 0".
        void SetPlayer(const PlayerInfo& p, int redraw) override {
            f.Add("room.setPlayer " + N(p.number) + " " + p.nickname + " " + N(redraw));
        }
        void RemovePlayer(int slot, int master) override { f.Add("room.remove " + N(slot) + " " + N(master)); }
        void UpdateRoleButtons() override { f.Add("room.roles"); }
        void SetSlotState(int slot, int state) override { f.Add("room.slotState " + N(slot) + " " + N(state)); }
        void ApplyPlayerLimit() override { f.Add("room.limit"); }
        void RefreshSlotColours() override { f.Add("room.colours"); }
        void RefreshMasterSlots(int a, int b) override { f.Add("room.masters " + N(a) + " " + N(b)); }
        void RefreshOwnCar() override { f.Add("room.ownCar"); }
        FakeViews& f;
    };
    // Leaves no trace in the log, since both methods are questions.
    struct FirstCar : IFirstCarView {
        explicit FirstCar(FakeViews& f) : f(f) {}
        int SelectedCar() override { return f.firstCar; }
        int SelectedColour() override { return f.firstColour; }
        FakeViews& f;
    };
    struct Garage : IGarageView {
        explicit Garage(FakeViews& f) : f(f) {}
        void Enter(bool reset) override { f.Add("garage.enter " + N(reset)); }
        void FilterCarsByClass() override { f.Add("garage.filter"); }
        void RefreshPartsList() override { f.Add("garage.parts"); }
        FakeViews& f;
    };
    struct CarShop : ICarShopView {
        explicit CarShop(FakeViews& f) : f(f) {}
        void Enable() override { f.Add("carshop.enable"); }
        void Enter(bool reset) override { f.Add("carshop.enter " + N(reset)); }
        FakeViews& f;
    };
    struct ItemShop : IItemShopView {
        explicit ItemShop(FakeViews& f) : f(f) {}
        void RefreshCarPreview() override { f.Add("preview.itemshop"); }
        void RefreshMyItems(int slot, int sold) override { f.Add("itemshop.items " + N(slot) + " " + N(sold)); }
        FakeViews& f;
    };
    struct EmoticonShop : IEmoticonShopView {
        explicit EmoticonShop(FakeViews& f) : f(f) {}
        void Enable() override { f.Add("emoticonshop.enable"); }
        void Enter(bool reset, int panel) override { f.Add("emoticonshop.enter " + N(reset) + " " + N(panel)); }
        FakeViews& f;
    };
    // The chat output of a page, named by its number ("chat3", "system4").
    struct Chat : IChatView {
        // The page number is turned into text once and becomes part of the first word of each
        // line, so the same message on two pages gives different lines.
        Chat(FakeViews& f, Page page) : f(f), page(N(ToInt(page))) {}
        // On page 3 the text "hi" gives "chat3 own hi" when own is true and "chat3 hi" otherwise.
        // The parentheses are needed because + binds tighter than the conditional.
        void AddLine(const char* text, bool own) override { f.Add("chat" + page + (own ? " own " : " ") + text); }
        // The flag is dropped here, so a team line reads the same whether or not it is the
        // player's own.
        void AddTeamLine(const char* text, bool) override { f.Add("team" + page + " " + text); }
        // Own name, sender and target stay separate words, so a test can tell a whisper sent from
        // one received.
        void AddWhisperLine(const char* ownName, const char* sender, const char* target, const char* text) override {
            f.Add("whisper" + page + " " + ownName + " " + sender + " " + target + " " + text);
        }
        void AddSystemLine(const char* text) override { f.Add("system" + page + " " + text); }
        FakeViews& f;
        std::string page;
    };
    struct Invitation : IInvitationView {
        explicit Invitation(FakeViews& f) : f(f) {}
        bool Shown() override { return f.invitationShown; }
        void Show(u16 room, const char* inviter, const char* message) override {
            f.Add("invitation " + N(room) + " " + inviter + " " + message);
        }
        FakeViews& f;
    };
    struct InviteRefused : IInviteRefusedView {
        explicit InviteRefused(FakeViews& f) : f(f) {}
        // Always answers no, so a handler that asks first never finds this popup open.
        bool Shown() override { return false; }
        void Show(const char* name, const char* message) override {
            f.Add(std::string("inviteRefused ") + name + " " + message);
        }
        FakeViews& f;
    };
    struct KickVote : IKickVoteView {
        explicit KickVote(FakeViews& f) : f(f) {}
        bool Shown() override { return f.voteShown; }
        void Show(const char* target, const char* reason) override {
            f.Add(std::string("vote ") + target + " " + reason);
        }
        FakeViews& f;
    };
    struct InviteList : IInviteListView {
        explicit InviteList(FakeViews& f) : f(f) {}
        bool Shown() override { return false; }
        // The entry's number comes before the name, so the log shows both the order of filling and
        // the place each user got.
        void SetUser(u16 number, const LobbyUserInfo& u) override { f.Add("inviteList.set " + N(number) + " " + u.name); }
        void Show() override { f.Add("inviteList.show"); }
        FakeViews& f;
    };
    struct Profile : IProfileView {
        explicit Profile(FakeViews& f) : f(f) {}
        // The two flags follow the nickname: own first, then canExpel.
        void Show(const PlayerInfo& p, bool own, bool canExpel) override {
            f.Add(std::string("profile ") + p.nickname + " " + N(own) + " " + N(canExpel));
        }
        FakeViews& f;
    };
    struct MapList : IMapListView {
        explicit MapList(FakeViews& f) : f(f) {}
        void Hide() override { f.Add("maplist.hide"); }
        FakeViews& f;
    };

    // Declared ahead of the views, so it is bound before any of them is constructed.
    Log& log_;
    Channel channel_;
    Lobby lobby_;
    GameRoom gameRoom_;
    FirstCar firstCar_;
    Garage garage_;
    CarShop carShop_;
    ItemShop itemShop_;
    EmoticonShop emoticonShop_;
    // Three objects of one type, told apart only by the page given in the constructor.
    Chat lobbyChat_, gameRoomChat_, itemShopChat_;
    Invitation invitation_;
    InviteRefused inviteRefused_;
    KickVote kickVote_;
    InviteList inviteList_;
    Profile profile_;
    MapList mapList_;
};

}  // namespace titletest
