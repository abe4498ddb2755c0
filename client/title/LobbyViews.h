#pragma once
// The screens and popups as the lobby messages see them: one small view
// interface per screen or popup family, holding exactly the operations the
// title manager's handlers call on it (the names are the screens' own). Every operation has a body that does nothing, so a view
// overrides only what it shows; the popups' Shown() answers true, so that a
// popup that is not there is never filled.
//
// The title manager holds one LobbyViews, a struct of view pointers. A
// screen or popup registers itself when it is created, through the title
// manager its LobbyContext gives it:
//     ctx.title.Views().lobby = this;      (and lobbyChat for its chat output)
// A pointer left null is a view that does nothing. The running client first
// fills every pointer with a stand-in that writes each call as a "screen"
// trace event (CStandInViews), so a screen that registers replaces only its
// own stand-in; tests give recording fakes.
#include "client/services/ClientIds.h"
#include "platform/Types.h"

struct ChannelInfo;
struct RoomInfo;
struct LobbyUserInfo;
struct PlayerInfo;

// CChannelScreen (page 2).
class IChannelView {
public:
    virtual ~IChannelView() = default;
    virtual void ClearChannels() {}
    virtual void AddChannel(const ChannelInfo&) {}
    virtual void RefreshCarPreview() {}
    // The find edit's text.
    virtual const char* FindText() { return ""; }
};

// CLobbyScreen (page 3).
class ILobbyView {
public:
    virtual ~ILobbyView() = default;
    virtual void ClearRooms() {}
    virtual void ClearUsers() {}
    virtual void RefreshCarPreview() {}
    virtual void AddRoomRow(const RoomInfo&) {}
    virtual void UpdateRoom(const RoomInfo&) {}
    virtual void RemoveRoomRow(u16 /*room*/) {}
    virtual void AddUser(const LobbyUserInfo&) {}
    virtual void RemoveUser(const char* /*name*/) {}
    // The join of the room with this index, as the "/go" command asks.
    virtual void JoinRoom(int /*index*/) {}
    // The make-room button's command (id 1023) posted to the lobby's window.
    virtual void PostMakeRoom() {}
    virtual const char* FindText() { return ""; }
};

// CGameRoomScreen (page 4).
class IGameRoomView {
public:
    virtual ~IGameRoomView() = default;
    virtual void RefreshCarPreview() {}
    virtual void LoadMapPreview(int /*map*/) {}
    // previousPage -1: entered by a lobby message, not by a page switch.
    virtual void Enter(bool /*reloadSlots*/, int /*previousPage*/) {}
    virtual void RefreshPlayer(int /*slot*/) {}
    virtual void SetPlayer(const PlayerInfo&, int /*redraw*/) {}
    // newMaster -1: the master stays.
    virtual void RemovePlayer(int /*slot*/, int /*newMaster*/) {}
    virtual void UpdateRoleButtons() {}
    virtual void SetSlotState(int /*slot*/, int /*state*/) {}
    virtual void ApplyPlayerLimit() {}
    virtual void RefreshSlotColours() {}
    virtual void RefreshMasterSlots(int /*oldMaster*/, int /*newMaster*/) {}
    virtual void RefreshOwnCar() {}
};

// CFirstCarScreen (page 1): the choice the first-car answer stores.
class IFirstCarView {
public:
    virtual ~IFirstCarView() = default;
    // The chosen car's id, -1 when none is chosen.
    virtual int SelectedCar() { return -1; }
    virtual int SelectedColour() { return 0; }
    // A refused choice: the screen, disabled while the choice was pending, is
    // usable again.
    virtual void Enable() {}
};

// CGarageScreen (page 5).
class IGarageView {
public:
    virtual ~IGarageView() = default;
    virtual void Enter(bool /*reset*/) {}
    virtual void FilterCarsByClass() {}
    virtual void RefreshPartsList() {}
};

// CCarShopScreen (page 7).
class ICarShopView {
public:
    virtual ~ICarShopView() = default;
    // The window again enabled after a purchase's answer.
    virtual void Enable() {}
    virtual void Enter(bool /*reset*/) {}
};

// CItemShopScreen (page 6).
class IItemShopView {
public:
    virtual ~IItemShopView() = default;
    virtual void RefreshCarPreview() {}
    // sold 1: the slot was emptied by a sale.
    virtual void RefreshMyItems(int /*slot*/, int /*sold*/) {}
};

// CEmoticonShopScreen (page 9).
class IEmoticonShopView {
public:
    virtual ~IEmoticonShopView() = default;
    virtual void Enable() {}
    virtual void Enter(bool /*reset*/, int /*panel*/) {}
};

// A chat output (CChatRichEdit) of the lobby, the game room or the item shop.
class IChatView {
public:
    virtual ~IChatView() = default;
    virtual void AddLine(const char* /*text*/, bool /*own*/) {}
    virtual void AddTeamLine(const char* /*text*/, bool /*own*/) {}
    virtual void AddWhisperLine(const char* /*ownName*/, const char* /*sender*/, const char* /*target*/,
                                const char* /*text*/) {}
    virtual void AddSystemLine(const char* /*text*/) {}
};

// The popups the lobby messages fill: each is tested for its shown flag
// first, then filled, centred on the main window and shown.
class IInvitationView {
public:
    virtual ~IInvitationView() = default;
    virtual bool Shown() { return true; }
    virtual void Show(u16 /*room*/, const char* /*inviter*/, const char* /*message*/) {}
};

class IInviteRefusedView {
public:
    virtual ~IInviteRefusedView() = default;
    virtual bool Shown() { return true; }
    virtual void Show(const char* /*name*/, const char* /*message*/) {}
};

class IKickVoteView {
public:
    virtual ~IKickVoteView() = default;
    virtual bool Shown() { return true; }
    virtual void Show(const char* /*target*/, const char* /*reason*/) {}
};

class IInviteListView {
public:
    virtual ~IInviteListView() = default;
    virtual bool Shown() { return true; }
    virtual void SetUser(u16 /*number*/, const LobbyUserInfo&) {}
    // The list filled from the users set, centred and shown.
    virtual void Show() {}
};

class IProfileView {
public:
    virtual ~IProfileView() = default;
    virtual void Show(const PlayerInfo&, bool /*own*/, bool /*canExpel*/) {}
};

class IMapListView {
public:
    virtual ~IMapListView() = default;
    virtual void Hide() {}
};

struct LobbyViews {
    IChannelView* channel = nullptr;
    ILobbyView* lobby = nullptr;
    IGameRoomView* gameRoom = nullptr;
    IFirstCarView* firstCar = nullptr;
    IGarageView* garage = nullptr;
    ICarShopView* carShop = nullptr;
    IItemShopView* itemShop = nullptr;
    IEmoticonShopView* emoticonShop = nullptr;
    IChatView* lobbyChat = nullptr;
    IChatView* gameRoomChat = nullptr;
    IChatView* itemShopChat = nullptr;
    IInvitationView* invitation = nullptr;
    IInviteRefusedView* inviteRefused = nullptr;
    IKickVoteView* kickVote = nullptr;
    IInviteListView* inviteList = nullptr;
    IProfileView* profile = nullptr;
    IMapListView* mapList = nullptr;

    // The chat output shown on a page (lobby, game room, item shop), else null.
    IChatView* Chat(Page page) const {
        switch (page) {
            case Page::Lobby: return lobbyChat;
            case Page::GameRoom: return gameRoomChat;
            case Page::ItemShop: return itemShopChat;
            default: return nullptr;
        }
    }
};

// A view, or one that does nothing when none is registered.
template <class View>
View& ViewOr(View* view) {
    static View none;
    return view ? *view : none;
}
