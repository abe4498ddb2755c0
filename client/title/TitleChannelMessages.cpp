// The channel and its lobby: leaving and joining a channel, and the lobby's
// room list and user list (their pages, the rooms made, changed and removed,
// the users who come and go). They keep the room and user tables of the
// channel the player is in in step with the server.
//
// As on the login road, every handler reads its whole payload into locals
// with the bounded reader and drops a message that overran its frame before
// it acts. Room and user numbers from the server are checked against their
// tables; a number outside is ignored.
#include "client/title/CTitleManager.h"
#include "client/title/TitleMessagesInternal.h"

#include <algorithm>
#include <vector>

using namespace lobbymsg;

namespace {

constexpr u16 kRoomPage = 21;
constexpr u16 kUserPage = 70;
constexpr std::size_t kRoomRecordBytes = 63;
constexpr std::size_t kUserRecordBytes = 28;

}  // namespace

// ---- LeaveChannelResult (4) ----

void CTitleManager::OnLeaveChannelResult(ByteReader r) {
    u8 result = 0;
    r = GetU8(r, &result);
    if (r.Overrun()) return;
    if (result != 0 || CurrentPage() == Page::ChannelList) return;
    RequestsOr(services_.roomRequests).SendEnterChannelListRequest();
    if (ownInfo) ownInfo->room = PlayerInfo::kRoomNone;
}

// ---- JoinChannelResult (5) ----

void CTitleManager::OnJoinChannelResult(ByteReader r) {
    u8 result = 0, channel = 0;
    u16 number = 0;
    u32 money = 0;
    r = GetU8(r, &result);
    if (result == 0) {
        r = GetU8(r, &channel);
        r = GetU16(r, &number);
        r = GetU32(r, &money);
    }
    if (r.Overrun()) return;
    switch (result) {
        case 0:
            if (number >= kUsers) {
                RequestsOr(services_.roomRequests).SendLeaveChannelRequest();
                ShowNotice(Text("PANEL_ROOM_USER_FULL"), MessageBoxKind::Ok);
            } else if (CurrentPage() != Page::Lobby) {
                SetLocation(channel, number, money);
                SetPage(Page::Lobby);
            }
            break;
        case 3: ShowNotice(Text("PANEL_ROOM_USER_FULL"), MessageBoxKind::Closes); break;
        case 4: ShowNotice(Text("PANEL_CANNOT_JOIN_CHANNEL"), MessageBoxKind::Ok); break;
        case 7: ShowNotice(Text("PANEL_ROOM_USER_FULL"), MessageBoxKind::Ok); break;
        default: break;
    }
}

// ---- RoomList (11) ----

void CTitleManager::OnRoomList(ByteReader r) {
    u8 channel = 0;
    u16 n = 0;
    r = GetU8(r, &channel);
    r = GetU16(r, &n);
    if (!Fits(r, n, kRoomRecordBytes)) return;
    std::vector<RoomInfo> records(n);
    for (auto& room : records) {
        u8 wireFlags = 0;
        r = GetU16(r, &room.number);
        r = GetString(r, room.name, static_cast<int>(sizeof room.name));
        r = GetU8(r, &room.counts);
        r = GetU8(r, &wireFlags);
        r = GetU8(r, &room.mode);
        r = GetBytes(r, &room.itemSet[0][0], RoomInfo::kItemPairs * 2);
        r = GetU32(r, &room.serial);
        // On the wire bit 0 is the password bit; the table keeps it as bit 1
        // and bit 0 says the entry is used.
        room.flags = static_cast<u8>((wireFlags & 0xFC) | RoomInfo::kUsed | ((wireFlags & 1) ? RoomInfo::kPassword : 0));
    }
    if (r.Overrun()) return;
    for (const auto& room : records)
        if (!FindRoom(room.number)) SetRoom(room.number, &room);
    if (n > 0) {
        if (services_.requests)
            services_.requests->SendRoomListRequest(channel, static_cast<u16>(records.back().number + 1), kRoomPage);
        return;
    }
    // The list is complete: the lobby's rows in creation order. The table
    // is indexed by room number, so its used entries lie anywhere in it:
    // they are gathered first and sorted as a whole. (Sorting only the
    // table's first room-count entries would order empty entries among
    // rooms and leave every room numbered past the count where it lies.)
    std::vector<RoomInfo> used;
    for (const auto& room : rooms)
        if (room.Used()) used.push_back(room);
    std::stable_sort(used.begin(), used.end(),
                     [](const RoomInfo& a, const RoomInfo& b) { return CompareRoomsBySerial(&a, &b) < 0; });
    for (const auto& room : used) ViewOr(views_.lobby).AddRoomRow(room);
}

// ---- UserList (12) ----

void CTitleManager::OnUserList(ByteReader r) {
    u16 n = 0;
    r = GetU8(r, nullptr);
    r = GetU16(r, nullptr);
    r = GetU16(r, &n);
    if (!Fits(r, n, kUserRecordBytes)) return;
    std::vector<LobbyUserInfo> records(n);
    for (auto& user : records) {
        u32 experience = 0;
        u8 wireFlags = 0;
        r = GetU16(r, &user.number);
        r = GetString(r, user.name, 20);
        r = GetU32(r, &experience);
        r = GetU8(r, nullptr);
        r = GetU8(r, &wireFlags);
        user.level = static_cast<u8>(GetLevel(experience));
        user.flags = static_cast<u8>(LobbyUserInfo::kUsed | ((wireFlags & 0x10) ? LobbyUserInfo::kMale : 0) |
                                     ((wireFlags & 0x0F) << 2) | (wireFlags & 0xC0));
    }
    if (r.Overrun()) return;
    const Page page = CurrentPage();
    for (const auto& user : records) {
        if (page == Page::Lobby) {
            if (!FindUserByName(user.name) && user.number < kUsers) {
                SetUser(user.number, &user);
                ViewOr(views_.lobby).AddUser(user);
            }
        } else if (page == Page::GameRoom) {
            if ((user.flags & 0xC0) == 0) ViewOr(views_.inviteList).SetUser(user.number, user);
        }
    }
    if (n > 0) {
        if (services_.requests && ownInfo)
            services_.requests->SendUserListRequest(ownInfo->channel, PlayerInfo::kRoomInLobby,
                                                    static_cast<u16>(records.back().number + 1), kUserPage);
        return;
    }
    if (page == Page::GameRoom && !ViewOr(views_.inviteList).Shown()) ViewOr(views_.inviteList).Show();
}

// ---- RoomUpdated (33) ----

void CTitleManager::OnRoomUpdated(ByteReader r) {
    u16 creator = 0;
    u8 players = 0, maximum = 0, password = 0, state = 0, noItem = 0, gameMode = 0, teamMode = 0;
    RoomInfo room;
    r = GetU8(r, nullptr);
    r = GetU16(r, &creator);
    r = GetU16(r, &room.number);
    r = GetStr8(r, room.name);
    r = GetU8(r, &players);
    r = GetU8(r, &maximum);
    r = GetU8(r, &password);
    r = GetU8(r, &state);
    r = GetU8(r, &noItem);
    r = GetU8(r, &gameMode);
    r = GetU8(r, &teamMode);
    r = GetBytes(r, &room.itemSet[0][0], RoomInfo::kItemPairs * 2);
    r = GetU32(r, &room.serial);
    if (r.Overrun()) return;
    room.counts = static_cast<u8>((players & 0x0F) | ((maximum & 0x0F) << 4));
    room.flags = static_cast<u8>(RoomInfo::kUsed | ((password & 1) ? RoomInfo::kPassword : 0) | ((state & 3) << 2) |
                                 ((noItem & 0x0F) << 4));
    room.mode = static_cast<u8>((gameMode & 0x0F) | ((teamMode & 0x0F) << 4));
    if (room.number < kRooms && !FindRoom(room.number)) {
        SetRoom(room.number, &room);
        ViewOr(views_.lobby).AddRoomRow(room);
    }
    // The creator has left the lobby for the room.
    if (LobbyUserInfo* user = FindUser(creator)) {
        ViewOr(views_.lobby).RemoveUser(user->name);
        RemoveUser(creator);
    }
}

// ---- RoomStateChanged (17) ----

void CTitleManager::OnRoomStateChanged(ByteReader r) {
    u8 channel = 0, state = 0;
    u16 room = 0;
    r = GetU8(r, &channel);
    r = GetU16(r, &room);
    r = GetU8(r, &state);
    if (r.Overrun() || !ownInfo) return;
    if (ownInfo->channel != channel || ownInfo->room != PlayerInfo::kRoomInLobby) return;
    RoomInfo* entry = FindRoom(room);
    if (!entry) return;
    entry->flags = static_cast<u8>((entry->flags & ~0x0C) | ((state & 3) << 2));
    ViewOr(views_.lobby).UpdateRoom(*entry);
}

// ---- RoomRemoved (34) ----

void CTitleManager::OnRoomRemoved(ByteReader r) {
    u16 room = 0;
    r = GetU8(r, nullptr);
    r = GetU16(r, &room);
    if (r.Overrun() || !ownInfo || ownInfo->room != PlayerInfo::kRoomInLobby || room >= kRooms) return;
    ViewOr(views_.lobby).RemoveRoomRow(room);
    RemoveRoom(room);
}

// ---- LobbyUserEntered (28) ----

void CTitleManager::OnLobbyUserEntered(ByteReader r) {
    u16 roomLeft = 0;
    u8 sexMark = 0;
    u32 experience = 0;
    LobbyUserInfo user;
    r = GetU16(r, &roomLeft);
    r = GetU16(r, &user.number);
    r = GetStr8(r, user.name);
    r = GetU8(r, &sexMark);
    r = GetU32(r, &experience);
    if (r.Overrun()) return;
    user.level = static_cast<u8>(GetLevel(experience));
    user.flags = static_cast<u8>(LobbyUserInfo::kUsed | (1 << 2) | (sexMark == 'M' ? LobbyUserInfo::kMale : 0));
    if (static_cast<s16>(roomLeft) >= 0 && roomLeft < kRooms) {
        RoomInfo& room = rooms[roomLeft];
        if (room.Used() && room.Players() > 0) {
            room.counts = static_cast<u8>((room.counts & 0xF0) | (room.Players() - 1));
            ViewOr(views_.lobby).UpdateRoom(room);
        }
    }
    if (!FindUserByName(user.name) && user.number < kUsers) {
        SetUser(user.number, &user);
        ViewOr(views_.lobby).AddUser(user);
    }
}

// ---- LobbyUserLeft (30) ----

void CTitleManager::OnLobbyUserLeft(ByteReader r) {
    u16 roomEntered = 0, number = 0;
    r = GetU16(r, &roomEntered);
    r = GetU16(r, &number);
    if (r.Overrun()) return;
    if (LobbyUserInfo* user = FindUser(number)) ViewOr(views_.lobby).RemoveUser(user->name);
    if (number < kUsers) RemoveUser(number);
    if (static_cast<s16>(roomEntered) >= 0 && roomEntered < kRooms) {
        RoomInfo& room = rooms[roomEntered];
        room.counts = static_cast<u8>((room.counts & 0xF0) | ((room.Players() + 1) & 0x0F));
        if (room.Used()) ViewOr(views_.lobby).UpdateRoom(room);
    }
}
