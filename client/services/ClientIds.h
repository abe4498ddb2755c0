#pragma once
// The client's small ids, each declared once: the main frame's pages and
// popups, the kinds of CMessageBox, the room's game mode and the client
// manager's state. Their numbers are the game's own (and the trace
// writes: "page 3", "popup 2", "cmb2"); ToInt gives the number back.
#include "platform/Types.h"

#include <type_traits>

template <class Id>
constexpr std::underlying_type_t<Id> ToInt(Id id) {
    return static_cast<std::underlying_type_t<Id>>(id);
}

// The main frame's screens, in the frame's page table.
enum class Page : u32 {
    Login = 0,
    FirstCar = 1,
    ChannelList = 2,
    Lobby = 3,
    GameRoom = 4,
    Garage = 5,
    ItemShop = 6,
    CarShop = 7,
    Race = 8,
    EmoticonShop = 9,
};
inline constexpr int kPageCount = 10;

// The main frame's popup slots, in the order the frame creates them.
enum class Popup : int {
    Whisper = 0,
    Invitation,
    Profile,
    InviteList,
    ExpulsionVote,
    ExpulsionRequest,
    MakeRoom,
    Help,
    Options,
    InviteRequest,
    RoomPassword,
    InviteRefused,
    MessageBox,
    Report,
    MapList,
    CarList,
};
inline constexpr int kPopupCount = 16;

// The numbers CMainFrame::ShowPopup takes (and the trace's "popup n"): a
// popup shown on request, the make-room popup in either of its modes, and
// the four friend-list windows this client never creates.
enum class PopupNumber : u32 {
    Help = 1,
    MapList = 2,
    CarList = 3,
    Options = 4,
    MakeRoomChange = 5,
    MakeRoomNew = 6,
    FriendPanel = 7,
    FriendChat = 8,
    FriendInfo = 9,
    FriendNotice = 10,
};

// The kinds of CMessageBox: OK; OK and Cancel; a notice a page switch does
// not hide; OK that closes the client. None is a box reset to no text.
enum class MessageBoxKind : int {
    None = -1,
    Ok = 0,
    OkCancel = 1,
    Notice = 2,
    Closes = 3,
};

// The room's game mode (the wire's mode byte).
enum class GameMode : u8 {
    Race = 0,
    Soccer = 1,
    Battle = 2,
};

// What a mode means to both the lobby and the race (whose mode records,
// race/setup/ModeRules.cpp, lie above the client and read these): the
// arenas are the team matches of soccer and battle, and only the race plays
// with the items the player bought in the shop (an arena's come from its
// boxes; a mode this client does not know plays with none).
constexpr bool IsArena(GameMode mode) { return mode == GameMode::Soccer || mode == GameMode::Battle; }
constexpr bool UsesShopItems(GameMode mode) { return mode == GameMode::Race; }

// The client manager's state.
enum class ClientState : u32 {
    Title = 0,
    Loading = 1,
    Game = 2,
};
