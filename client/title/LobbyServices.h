#pragma once
// What the lobby messages (channels, rooms, users, chat, invitations, the
// room and race messages, the shops, votes and notices) call outside the
// title manager, beside the login road's services of TitleServices.h:
//   IRoomScreens   the screens' and popups' operations and the chat outputs;
//                  the lobby screens implement it, the tests record it
//   IRoomRequests  the lobby requests these handlers send
//   ILobbyClient   the client manager's and the frame's operations: the game
//                  connection, the client state, the chat block, modal boxes,
//                  sound effects, the emoticon cache and the expelled rooms
// A service left null is skipped, as in TitleServices.
#include "platform/Types.h"

struct RoomInfo;
struct LobbyUserInfo;
struct PlayerInfo;

class IRoomScreens {
public:
    virtual ~IRoomScreens() = default;
    // Chat outputs, named by the page that shows them: 3 the lobby, 4 the
    // game room, 6 the item shop.
    virtual void ChatAddLine(u32 page, const char* text, bool own) = 0;
    virtual void ChatAddTeamLine(u32 page, const char* text, bool own) = 0;
    virtual void ChatAddWhisperLine(u32 page, const char* ownName, const char* sender, const char* target,
                                    const char* text) = 0;
    virtual void ChatAddSystemLine(u32 page, const char* text) = 0;

    // CLobbyScreen
    virtual void LobbyAddRoomRow(const RoomInfo& room) = 0;
    virtual void LobbyUpdateRoom(const RoomInfo& room) = 0;
    virtual void LobbyRemoveRoomRow(u16 room) = 0;
    virtual void LobbyAddUser(const LobbyUserInfo& user) = 0;
    virtual void LobbyRemoveUser(const char* name) = 0;
    virtual void LobbyJoinRoom(int index) = 0;
    // The make-room button's command (id 1023) posted to the lobby's window.
    virtual void LobbyPostMakeRoom() = 0;
    // The find edits of the channel and lobby screens.
    virtual const char* ChannelFindText() = 0;
    virtual const char* LobbyFindText() = 0;

    // CGameRoomScreen
    virtual void RoomLoadMapPreview(int map) = 0;
    virtual void RoomEnter(int reload, int slot) = 0;
    virtual void RoomRefreshPlayer(int slot) = 0;
    virtual void RoomSetPlayer(const PlayerInfo& player, int redraw) = 0;
    virtual void RoomRemovePlayer(int slot, int newMaster) = 0;
    virtual void RoomUpdateRoleButtons() = 0;
    virtual void RoomSetSlotState(int slot, int state) = 0;
    virtual void RoomApplyPlayerLimit() = 0;
    virtual void RoomRefreshSlotColours() = 0;
    virtual void RoomRefreshMasterSlots(int oldMaster, int newMaster) = 0;
    virtual void RoomRefreshOwnCar() = 0;

    // The shops, the garage and the first-car screen.
    virtual void ItemShopRefreshMyItems(int slot, int sold) = 0;
    virtual void CarShopEnable() = 0;
    virtual void CarShopEnter(int reload) = 0;
    virtual void GarageFilterCarsByClass() = 0;
    virtual void GarageRefreshPartsList() = 0;
    virtual void EmoticonShopEnable() = 0;
    virtual int FirstCarSelectedCar() = 0;
    virtual int FirstCarSelectedColour() = 0;

    // Popups: each is tested for its shown flag before it is filled, then
    // filled, centred on the main window and shown.
    virtual bool InvitationShown() = 0;
    virtual void ShowInvitation(u16 room, const char* inviter, const char* message) = 0;
    virtual bool InviteRefusedShown() = 0;
    virtual void ShowInviteRefused(const char* name, const char* message) = 0;
    virtual bool KickVoteShown() = 0;
    virtual void ShowKickVote(const char* target, const char* reason) = 0;
    virtual bool InviteListShown() = 0;
    virtual void InviteListSetUser(u16 number, const LobbyUserInfo& user) = 0;
    // CInviteListPopup::FillList, centred and shown.
    virtual void ShowInviteList() = 0;
    virtual void ShowProfile(const PlayerInfo& player, bool own, bool canExpel) = 0;
    virtual void HideMapList() = 0;
};

class IRoomRequests {
public:
    virtual ~IRoomRequests() = default;
    virtual void SendJoinChannelRequest(u8 channel, u16 car) = 0;
    virtual void SendLeaveChannelRequest() = 0;
    virtual void SendRoomDetailsRequest(u8 channel, u16 room) = 0;
    virtual void SendSelectMapRequest(u8 channel, u16 room, u16 map) = 0;
    virtual void SendChatRequest(u8 kind, const char* text) = 0;
    virtual void SendWhisperRequest(const char* target, const char* text) = 0;
    virtual void SendPlayerStateRequest(u8 state) = 0;
    virtual void SendCarListRequest() = 0;
    virtual void SendEnterChannelListRequest() = 0;
};

class ILobbyClient {
public:
    virtual ~ILobbyClient() = default;
    // The game connection: the address RaceStart gives, the connection with
    // its time probe and GameJoinRequest, its close.
    virtual void SetGameServer(const char* host, u32 port) = 0;
    virtual bool ConnectGameServer() = 0;
    virtual void CloseGame() = 0;
    virtual void SetState(u32 state) = 0;
    // KViewport::SetWindowed(0): the full screen set again after a race.
    virtual void RestoreFullScreen() = 0;
    virtual void ShowMainWindow() = 0;
    // The chat block: a window timer of a fixed id on the main window; the
    // flag is down again when it fires.
    virtual bool ChatBlocked() = 0;
    virtual void StartChatBlock(u32 ms) = 0;
    // A modal message box (background "bg_msgbox.bmp"), kind 0, centred;
    // true when it returned OK.
    virtual bool RunModalBox(const char* text) = 0;
    virtual void PlayEffect(const char* name) = 0;
    virtual void ReleaseEmoticon(s32 id) = 0;
    virtual void PurgeEmoticons() = 0;
    virtual void AddExpelledRoom(u8 channel, u16 room, u32 serial) = 0;
    // The client manager's chat word filter.
    virtual bool FilterCatches(const char* text) = 0;
};

struct TitleServices;
// The lobby messages' services of the running client, over g_clientManager:
// the network device's senders, the client manager's game road and state,
// its sound manager, emoticon cache and expelled-room list, the chat block
// on the main loop. Until the lobby screens are built, the screens are a
// stand-in that writes each call to the trace ("screen" events) and shows no
// popup.
void AddClientLobbyServices(TitleServices& services);
