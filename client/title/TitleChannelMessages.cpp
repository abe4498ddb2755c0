// The channel, room-list and user-list messages. They keep the room and user
// tables of the channel the player is in and the eight slots of the player's
// room in step with the server, and move the client between the channel list,
// the lobby and the game room.
//
// As on the login road, every handler reads its whole payload into locals
// with the bounded reader and drops a message that overran its frame before
// it acts. Room, user and slot numbers from the server are checked against
// their tables; a number outside is ignored.
#include "client/title/CTitleManager.h"
#include "client/title/TitleMessagesInternal.h"

#include "engine/info/KInfoDatabase.h"
#include "platform/Cp949.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace lobbymsg;

namespace {

class NullRequests final : public IRoomRequests {
public:
    void SendJoinChannelRequest(u8, u16) override {}
    void SendLeaveChannelRequest() override {}
    void SendRoomDetailsRequest(u8, u16) override {}
    void SendSelectMapRequest(u8, u16, u16) override {}
    void SendChatRequest(u8, const char*) override {}
    void SendWhisperRequest(const char*, const char*) override {}
    void SendPlayerStateRequest(u8) override {}
    void SendCarListRequest() override {}
    void SendEnterChannelListRequest() override {}
};

class NullClient final : public ILobbyClient {
public:
    void SetGameServer(const char*, u32) override {}
    bool ConnectGameServer() override { return false; }
    void CloseGame() override {}
    void SetState(ClientState) override {}
    void RestoreFullScreen() override {}
    void ShowMainWindow() override {}
    bool ChatBlocked() override { return false; }
    void StartChatBlock(u32) override {}
    void PlayEffect(const char*) override {}
    void ReleaseEmoticon(s32) override {}
    void PurgeEmoticons() override {}
    void AddExpelledRoom(u8, u16, u32) override {}
    bool FilterCatches(const char*) override { return false; }
};

constexpr u16 kRoomPage = 21;
constexpr u16 kUserPage = 70;
constexpr std::size_t kRoomRecordBytes = 63;
constexpr std::size_t kUserRecordBytes = 28;

void SortParts(KPartInfo* first, KPartInfo* last) {
    std::stable_sort(first, last, [](const KPartInfo& a, const KPartInfo& b) { return ComparePartOrder(&a, &b) < 0; });
}

}  // namespace

namespace lobbymsg {
IRoomRequests& RequestsOr(IRoomRequests* r) {
    static NullRequests none;
    return r ? *r : none;
}
ILobbyClient& ClientOr(ILobbyClient* c) {
    static NullClient none;
    return c ? *c : none;
}
}  // namespace lobbymsg

// ---- shared ----

ClientState CTitleManager::State() const { return services_.session ? services_.session->State() : ClientState::Title; }

bool CTitleManager::InRoom() const {
    return ownInfo && ownInfo->room != PlayerInfo::kRoomInLobby && ownInfo->room != PlayerInfo::kRoomNone;
}

void CTitleManager::DressCar(KCarInfo& car, u16 carId, u8 colour, const u8 parts[20]) {
    KInfoDatabase* info = services_.info;
    const KCarInfo* known = info ? info->FindCar(carId) : nullptr;
    if (!known) {
        // An unknown car leaves the car empty.
        car.Reset();
        for (auto& p : car.parts) p.Reset();
        return;
    }
    car = *known;
    car.classColour = static_cast<u8>((car.classColour & 0xF0) | (colour & 0x0F));
    // A car whose kind nibble is 2 wears no parts.
    if ((car.saleSound >> 4) == 2) return;
    std::size_t len = strnlen(car.spriteFile, sizeof car.spriteFile);
    std::string base(car.spriteFile, len);
    std::size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.resize(dot);
    char fileName[sizeof car.spriteFile + 8];
    std::snprintf(fileName, sizeof fileName, "%s.cri", base.c_str());
    info->ResetParts();
    if (!info->LoadPartInfo(fileName)) return;
    // A loadout byte is a part id of the car's parts file, as the parts list,
    // the part purchases and the equip answers name parts: the part is found
    // by its id, not taken from the slot of that index (a file's ids need not
    // start at 0 nor follow its record order). An id the file lacks is a
    // part this client cannot draw; it is left out, and the other parts are
    // worn.
    int next = 0;
    for (int i = 0; i < 20; ++i) {
        if (parts[i] == 255) continue;
        const KPartInfo* part = info->FindPart(parts[i]);
        if (!part) continue;
        car.parts[next] = *part;
        car.parts[next].flags |= 0x40;
        ++next;
    }
    SortParts(car.parts, car.parts + 20);
}

void CTitleManager::AcquireMemberEmoticons(const PlayerInfo& player, bool& boxShown) {
    for (auto& id : const_cast<PlayerInfo&>(player).emoticons) {
        if (id == -1) continue;
        char fileName[16];
        std::snprintf(fileName, sizeof fileName, "emot%04d.nri", static_cast<int>(static_cast<u16>(id)));
        const bool keep = HasEmoticon(id, true);
        // Another player's emoticon without an image shows nothing, rather
        // than closing the client.
        if (!services_.acquireEmoticon || !services_.acquireEmoticon(fileName, id, keep ? 1 : 0, &boxShown)) id = -1;
    }
}

void CTitleManager::ReleaseSlotEmoticons(const PlayerInfo& player) {
    for (s16 id : player.emoticons)
        if (id != -1) ClientOr(services_.client).ReleaseEmoticon(id);
}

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

// ---- JoinRoomResult (6, 221) ----

void CTitleManager::OnJoinRoomResult(ByteReader r) {
    u8 result = 0, channel = 0, team = 0;
    u16 room = 0, slot = 0;
    r = GetU8(r, &result);
    if (result == 0) {
        r = GetU8(r, &channel);
        r = GetU16(r, &room);
        r = GetU16(r, &slot);
        r = GetU8(r, &team);
    }
    if (r.Overrun()) return;
    switch (result) {
        case 0: {
            // A room or slot outside the tables cannot be sat in.
            if (room >= kRooms || slot >= kRoomSlots || !ownInfo) return;
            ownInfo->channel = channel;
            ownInfo->room = room;
            ownInfo->number = slot;
            ownInfo->team = team;
            currentRoom = CurrentRoomInfo();
            for (auto& s : roomSlots) s.Zero();
            currentRoom.ownNumberAtJoin = slot;
            currentRoom.room = room;
            currentRoom.maximum = static_cast<u8>(rooms[room].MaximumPlayers());
            std::memcpy(currentRoom.name, rooms[room].name, sizeof rooms[room].name);
            currentRoom.name[sizeof currentRoom.name - 1] = '\0';
            RequestsOr(services_.roomRequests).SendRoomDetailsRequest(channel, room);
            break;
        }
        case 6: ViewOr(views_.lobby).PostMakeRoom(); break;
        case 3: ShowNotice(Text("PANEL_ALREADY_DESTROY_ROOM"), MessageBoxKind::Ok); break;
        case 4: ShowNotice(Text("PANEL_ALREADY_PLAY_GAME"), MessageBoxKind::Ok); break;
        case 5: ShowNotice(Text("PANEL_WRONG_PASSWORD"), MessageBoxKind::Ok); break;
        case 7: ShowNotice(Text("PANEL_ROOM_USER_FULL"), MessageBoxKind::Ok); break;
        default: ShowNotice("", MessageBoxKind::Ok); break;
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

// ---- CreateRoomResult (13) ----

void CTitleManager::OnCreateRoomResult(ByteReader r) {
    u8 result = 0, channel = 0;
    u16 room = 0;
    r = GetU8(r, &result);
    if (result == 0) {
        r = GetU8(r, &channel);
        r = GetU16(r, &room);
    }
    if (r.Overrun() || !ownInfo) return;
    if (result == 7) {
        ShowNotice(Text("PANEL_CAN_NOT_MAKE_ROOM"), MessageBoxKind::Ok);
        return;
    }
    if (result != 0) return;
    if (room >= kRooms) {
        RequestsOr(services_.roomRequests).SendJoinChannelRequest(ownInfo->channel, static_cast<u16>(ownInfo->currentCarId));
        ShowNotice(Text("PANEL_CAN_NOT_MAKE_ROOM"), MessageBoxKind::Notice);
        return;
    }
    PlayerInfo& own = *ownInfo;
    own.room = room;
    own.number = services_.session && services_.session->Observer() ? 7 : 0;
    own.team = 0;
    PlayerInfo slot;
    slot.occupied = 1;
    slot.state = own.state;
    slot.number = own.number;
    slot.level = own.level;
    std::memcpy(slot.nickname, own.nickname, sizeof slot.nickname);
    slot.experience = own.experience;
    slot.money = own.money;
    slot.team = own.team;
    std::memcpy(slot.emoticons, own.emoticons, sizeof slot.emoticons);
    slot.car = own.car;
    slot.channel = channel;
    slot.room = room;
    roomSlots[own.number] = slot;
    currentRoom.room = room;
    ViewOr(views_.gameRoom).LoadMapPreview(selectedMapIndex);
    ViewOr(views_.gameRoom).Enter(true, -1);
    ViewOr(views_.gameRoom).RefreshPlayer(-1);
    SetPage(Page::GameRoom);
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

// ---- RoomPlayerEntered (29) ----

void CTitleManager::OnRoomPlayerEntered(ByteReader r) {
    u16 slot = 0;
    u32 experience = 0;
    CarLoadout car;
    PlayerInfo player;
    r = GetU16(r, &slot);
    r = GetU8(r, &player.channel);
    r = GetU16(r, &player.room);
    r = GetStr8(r, player.nickname);
    r = GetU32(r, &experience);
    r = GetU8(r, &player.team);
    r = GetLoadout(r, &car);
    for (auto& id : player.emoticons) r = GetS16(r, &id);
    if (r.Overrun() || !ownInfo || slot >= kRoomSlots) return;
    player.number = slot;
    player.experience = experience;
    player.level = static_cast<u8>(GetLevel(experience));
    // The server echoes the player's own entry: nothing to store.
    if (plat::Cp949CaseEqual(player.nickname, ownInfo->nickname)) return;
    bool boxShown = false;
    AcquireMemberEmoticons(player, boxShown);
    DressCar(player.car, car.carId, car.colour, car.parts);
    player.occupied = 1;
    player.state = 1;
    roomSlots[slot] = player;
    ViewOr(views_.gameRoom).SetPlayer(roomSlots[slot], 0);
    ViewOr(views_.gameRoom).RefreshPlayer(-1);
    ++currentRoom.players;
}

// ---- RoomPlayerLeft (31) ----

void CTitleManager::OnRoomPlayerLeft(ByteReader r) {
    u16 slot = 0, newMaster = 0;
    r = GetU16(r, &slot);
    const bool wasMaster = slot == currentRoom.master;
    if (wasMaster && currentRoom.players > 0) r = GetU16(r, &newMaster);
    if (r.Overrun() || slot >= kRoomSlots) return;
    RemoveRoomMember(slot, wasMaster, newMaster, MemberLeave::Room);
}

void CTitleManager::RemoveRoomMember(u16 slot, bool wasMaster, u16 newMaster, MemberLeave leave) {
    // Leaving the room and quitting its race differ on purpose. A member who
    // leaves a waiting room hands the master's role over at once (the new
    // master is no longer ready) and frees the observer's slot 7. A racer who
    // quits gives up the seat but leaves the room's states alone: the room is
    // read anew from its details when the race ends.
    const bool fromRoom = leave == MemberLeave::Room;
    if (fromRoom && slot == 7 && services_.session) services_.session->SetObserverPresent(0);
    // Only a slot that held a player holds images of the cache.
    const bool held = roomSlots[slot].occupied != 0;
    roomSlots[slot].occupied = 0;
    if (currentRoom.players > 0) {
        --currentRoom.players;
        if (wasMaster) currentRoom.master = newMaster;
        switch (State()) {
            case ClientState::Title:
                if (wasMaster) {
                    if (fromRoom) {
                        if (newMaster < kRoomSlots && roomSlots[newMaster].state != 2) roomSlots[newMaster].state = 1;
                        if (ownInfo && ownInfo->number == newMaster && ownInfo->state != 2) ownInfo->state = 1;
                    }
                    ViewOr(views_.gameRoom).RemovePlayer(slot, newMaster);
                    ViewOr(views_.gameRoom).UpdateRoleButtons();
                } else {
                    ViewOr(views_.gameRoom).RemovePlayer(slot, -1);
                }
                break;
            case ClientState::Game:
                if (IGameScene* scene = services_.session ? services_.session->Scene() : nullptr)
                    scene->OnPlayerLeft(static_cast<u8>(slot),
                                        Text(fromRoom ? "SYSTEM_FAIL_SYNC_GAME_EXIT" : "SYSTEM_USER_GAME_EXIT"));
                break;
            default: break;
        }
    }
    if (held) ReleaseSlotEmoticons(roomSlots[slot]);
}
