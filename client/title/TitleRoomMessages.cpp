// The room the player sits in: coming into it (a joined or made room, its
// details, the observer's), its members who come and go, their states, teams
// and cars, the room's settings and map, a player's profile, and the
// invitations into a room. They keep the eight slots of the player's room in
// step with the server; a slot number outside the room is ignored.
#include "client/title/CTitleManager.h"
#include "client/title/TitleMessagesInternal.h"

#include "engine/info/KInfoDatabase.h"
#include "platform/Cp949.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

using namespace lobbymsg;

// ---- room members ----

void CTitleManager::DressCar(KCarInfo& car, u16 carId, u8 colour, const u8 parts[20]) {
    // Fills the car in three stages: a copy of the catalogue record, the player's colour, then the
    // worn parts. Each early return leaves a usable car with less on it. The caller's previous car
    // is replaced as a whole.
    KInfoDatabase* info = services_.info;
    const KCarInfo* known = info ? info->FindCar(carId) : nullptr;
    if (!known) {
        // An unknown car leaves the car empty.
        car.Reset();
        for (auto& p : car.parts) p.Reset();
        return;
    }
    car = *known;
    // The high nibble belongs to the catalogue record and stays; only the low nibble takes the
    // colour. A classColour of 0x35 with colour 2 becomes 0x32.
    car.classColour = static_cast<u8>((car.classColour & 0xF0) | (colour & 0x0F));
    // A car whose kind nibble is 2 wears no parts.
    if ((car.saleSound >> 4) == 2) return;
    // The file name is a fixed field that may fill its array without a terminator, so its length
    // is bounded by the array before it becomes a string.
    std::size_t len = strnlen(car.spriteFile, sizeof car.spriteFile);
    std::string base(car.spriteFile, len);
    // Only the last extension is cut, so a name with several dots keeps its earlier ones. The
    // buffer's 8 spare bytes hold ".cri" and the terminator even for a full-length name.
    std::size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.resize(dot);
    char fileName[sizeof car.spriteFile + 8];
    std::snprintf(fileName, sizeof fileName, "%s.cri", base.c_str());
    // The database's part list is shared and now turns to this car: whatever was loaded before is
    // dropped, and this car's parts stay loaded after the return. The pointer needs no check here,
    // since a known car can only have come from it.
    info->ResetParts();
    if (!info->LoadPartInfo(fileName)) return;
    // A loadout byte is a part id of the car's parts file, as the parts list,
    // the part purchases and the equip answers name parts: the part is found
    // by its id, not taken from the slot of that index (a file's ids need not
    // start at 0 nor follow its record order). An id the file lacks is a
    // part this client cannot draw; it is left out, and the other parts are
    // worn.
    int next = 0;
    // Found parts are packed to the front. With the loadout 5, 255, 9 and both ids known, part 5
    // lands in slot 0 and part 9 in slot 1. Since next never passes i, the writes stay within the
    // 20 slots.
    for (int i = 0; i < 20; ++i) {
        if (parts[i] == 255) continue;
        const KPartInfo* part = info->FindPart(parts[i]);
        if (!part) continue;
        car.parts[next] = *part;
        // The bit is set on the car's own copy, so the part in the database stays unmarked for the
        // next car that wears it.
        car.parts[next].flags |= 0x40;
        ++next;
    }
    SortParts(car.parts, car.parts + 20);
}

// Loads the images of a member's emoticons and writes -1 over each id that could not be loaded.
// That keeps the record in step with the image cache, because ReleaseSlotEmoticons later gives
// back exactly the ids that are not -1. Call it before the record is copied into its slot.
void CTitleManager::AcquireMemberEmoticons(const PlayerInfo& player, bool& boxShown) {
    // The ids are changed through a const reference, which is defined only while the caller's
    // object is itself not const. Both callers pass a local record of their own.
    for (auto& id : const_cast<PlayerInfo&>(player).emoticons) {
        if (id == -1) continue;
        char fileName[16];
        // The number is padded to four digits, so id 12 gives "emot0012.nri". Going through u16
        // keeps a negative id free of a minus sign, and the longest result, with five digits,
        // still fits the 16 bytes.
        std::snprintf(fileName, sizeof fileName, "emot%04d.nri", static_cast<int>(static_cast<u16>(id)));
        const bool keep = HasEmoticon(id, true);
        // Another player's emoticon without an image shows nothing, rather
        // than closing the client.
        if (!services_.acquireEmoticon || !services_.acquireEmoticon(fileName, id, keep ? 1 : 0, &boxShown)) id = -1;
    }
}

// The ids stay in the record after the release, so a second call would release them again.
// RemoveRoomMember prevents that by calling it only for a slot that was occupied until then.
void CTitleManager::ReleaseSlotEmoticons(const PlayerInfo& player) {
    for (s16 id : player.emoticons)
        if (id != -1) ClientOr(services_.client).ReleaseEmoticon(id);
}

// The shared last step for a member who enters a room already on screen. The slot must be below
// kRoomSlots, which both callers check first. The seat starts as waiting whatever state the record
// carried, and the member count grows by one.
void CTitleManager::SeatRoomMember(u16 slot, const PlayerInfo& player) {
    PlayerInfo& seat = roomSlots[slot];
    seat = player;
    seat.occupied = 1;
    seat.state = 1;
    ViewOr(views_.gameRoom).SetPlayer(seat, 0);
    ViewOr(views_.gameRoom).RefreshPlayer(-1);
    ++currentRoom.players;
}

// ---- JoinRoomResult (6, 221) ----

void CTitleManager::OnJoinRoomResult(ByteReader r) {
    u8 result = 0, channel = 0, team = 0;
    u16 room = 0, slot = 0;
    r = GetU8(r, &result);
    // The seat's fields follow only a result of 0. Reading them for a refusal would overrun the
    // message, and the refusal's notice would then be lost at the check below.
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
            // The old room is wiped before the new one is filled in, so that no member, password
            // or master of the last room carries over. Master, count and members stay at zero
            // until the room details arrive.
            currentRoom = CurrentRoomInfo();
            for (auto& s : roomSlots) s.Zero();
            currentRoom.ownNumberAtJoin = slot;
            currentRoom.room = room;
            // The name and limit come from the lobby's own room list, since the answer carries
            // only the room's number. A counts byte of 0x83 gives a maximum of 8.
            currentRoom.maximum = static_cast<u8>(rooms[room].MaximumPlayers());
            std::memcpy(currentRoom.name, rooms[room].name, sizeof rooms[room].name);
            currentRoom.name[sizeof currentRoom.name - 1] = '\0';
            // The page does not change yet. The answer to this request reaches OnRoomDetails,
            // which fills the slots and then opens the room.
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
    // The server made a room that the table has no place for. The client asks to join its present
    // channel again and leaves its own record as it was.
    if (room >= kRooms) {
        RequestsOr(services_.roomRequests).SendJoinChannelRequest(ownInfo->channel, static_cast<u16>(ownInfo->currentCarId));
        ShowNotice(Text("PANEL_CAN_NOT_MAKE_ROOM"), MessageBoxKind::Notice);
        return;
    }
    PlayerInfo& own = *ownInfo;
    own.room = room;
    // The maker of a room takes slot 0, but an observer takes slot 7, the slot whose leaving
    // clears the observer mark in RemoveRoomMember.
    own.number = services_.session && services_.session->Observer() ? 7 : 0;
    own.team = 0;
    // The maker's slot is built from the own record, not from a message. Fields that are not
    // copied, such as the current car id, keep their defaults. The own number must be set before
    // this, as it also picks the slot.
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

// ---- RoomDetails (24) ----

void CTitleManager::OnRoomDetails(ByteReader r) {
    // The whole message is read into locals first and applied only after the overrun check, so a
    // message cut short leaves the room as it was.
    struct Member {
        u16 number;
        u8 state, team;
        char nickname[21];
        u32 experience;
        CarLoadout car;
        s16 emoticons[PlayerInfo::kEmoticonSlots];
    };
    u8 channel = 0, noItem = 0, gameMode = 0, teamMode = 0, count = 0;
    u16 room = 0, map = 0, master = 0;
    char password[9] = {};
    u8 itemSet[RoomInfo::kItemPairs][2] = {};
    r = GetU8(r, &channel);
    r = GetU16(r, &room);
    r = GetStr8(r, password);
    // This byte is read past and its value dropped, which keeps the fields after it in place.
    r = GetU8(r, nullptr);
    r = GetU8(r, &noItem);
    r = GetU8(r, &gameMode);
    r = GetU8(r, &teamMode);
    r = GetBytes(r, &itemSet[0][0], RoomInfo::kItemPairs * 2);
    r = GetU16(r, &map);
    r = GetU16(r, &master);
    r = GetU8(r, &count);
    // The smallest member: number, state, team, an empty nickname (its
    // length byte alone), experience, the car and ten emoticons.
    constexpr std::size_t kLeastMemberBytes = 2 + 1 + 1 + 1 + 4 + CarLoadout::kBytes + 2 * PlayerInfo::kEmoticonSlots;
    static_assert(kLeastMemberBytes == 52);
    // The count is checked against the bytes that remain before memory is taken for it. Three
    // members need at least 156 bytes; with fewer left, the message is dropped here.
    if (!Fits(r, count, kLeastMemberBytes)) return;
    std::vector<Member> members(count);
    for (auto& mb : members) {
        mb = Member{};
        r = GetU16(r, &mb.number);
        r = GetU8(r, &mb.state);
        r = GetU8(r, &mb.team);
        r = GetStr8(r, mb.nickname);
        r = GetU32(r, &mb.experience);
        r = GetLoadout(r, &mb.car);
        for (auto& id : mb.emoticons) r = GetS16(r, &id);
    }
    if (r.Overrun() || !ownInfo) return;
    IClientSession* session = services_.session;
    // An empty password in the details does not clear the stored one; it is replaced only by a
    // password that has at least one character.
    if (password[0]) std::memcpy(currentRoom.password, password, sizeof password);
    if (session) std::memcpy(session->Room().itemSet, itemSet, sizeof itemSet);
    currentRoom.master = master;
    currentRoom.players = count;
    // In an observer's session the count may exceed the listed maximum, which then rises to meet
    // it: a maximum of 6 with 7 members becomes 7.
    if (session && session->Observer() && count > currentRoom.maximum) currentRoom.maximum = count;
    if (session) {
        RoomSettings& settings = session->Room();
        settings.itemKind = noItem;
        settings.teamMode = teamMode;
        settings.gameMode = static_cast<GameMode>(gameMode);
    }
    ViewOr(views_.gameRoom).UpdateRoleButtons();
    // The map travels unsigned and is handed on signed, so 65535 arrives as -1.
    ViewOr(views_.gameRoom).LoadMapPreview(static_cast<s16>(map));
    // The room's missing pictures ask once, however many there are.
    bool boxShown = false;
    for (const auto& mb : members) {
        // Only the low byte of the number names the slot: 0x0107 means slot 7.
        const u8 slot = static_cast<u8>(mb.number);
        PlayerInfo player;
        player.number = slot;
        player.state = mb.state;
        player.team = mb.team;
        std::memcpy(player.nickname, mb.nickname, sizeof player.nickname);
        player.experience = mb.experience;
        // The level is not in the message. It is worked out from the experience, here and for
        // members who enter later.
        player.level = static_cast<u8>(GetLevel(mb.experience));
        player.channel = channel;
        player.room = room;
        std::memcpy(player.emoticons, mb.emoticons, sizeof player.emoticons);
        // The player's own emoticons are not acquired again. The own entry is recognised by
        // nickname, without regard to case.
        if (!plat::Cp949CaseEqual(player.nickname, ownInfo->nickname)) AcquireMemberEmoticons(player, boxShown);
        DressCar(player.car, mb.car.carId, mb.car.colour, mb.car.parts);
        player.occupied = 1;
        if (mb.state == 4 && session) session->SetObserverPresent(1);
        if (slot < kRoomSlots) roomSlots[slot] = player;
    }
    // The slots must be filled before this point, because the room screen is entered and refreshed
    // from here on.
    ViewOr(views_.gameRoom).Enter(true, -1);
    ViewOr(views_.gameRoom).RefreshPlayer(-1);
    SetPage(Page::GameRoom);
}

// ---- ObserverRoomDetails (222) ----

void CTitleManager::OnObserverRoomDetails(ByteReader r) {
    u16 number = 0;
    u8 team = 0;
    u32 experience = 0;
    CarLoadout car;
    PlayerInfo player;
    r = GetU16(r, &number);
    r = GetStr8(r, player.nickname);
    r = GetU32(r, &experience);
    r = GetU8(r, &team);
    r = GetLoadout(r, &car);
    if (r.Overrun() || !ownInfo) return;
    // The slot is the number's low byte; the record and the master take the
    // slot, so that no number beyond the room reaches the screens.
    const u8 slot = static_cast<u8>(number);
    player.number = slot;
    player.experience = experience;
    player.team = team;
    player.level = static_cast<u8>(GetLevel(experience));
    // The message carries no emoticons. A fresh record holds 0 in these fields, which counts as an
    // id, so they are set to -1 to keep the later release from giving back images never acquired.
    for (auto& e : player.emoticons) e = -1;
    if (std::strcmp(player.nickname, ownInfo->nickname) == 0) return;
    if (slot >= kRoomSlots) return;
    DressCar(player.car, car.carId, car.colour, car.parts);
    SeatRoomMember(slot, player);
    if (services_.session) services_.session->SetObserverPresent(1);
    // The old master is kept before it is overwritten, because the screen needs both slots to
    // redraw the change. The observer takes over the master's role on arrival.
    const u16 oldMaster = currentRoom.master;
    currentRoom.master = slot;
    ViewOr(views_.gameRoom).RefreshMasterSlots(oldMaster, slot);
    ViewOr(views_.gameRoom).ApplyPlayerLimit();
    ViewOr(views_.gameRoom).UpdateRoleButtons();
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
    // Here the full 16-bit slot is checked, not its low byte, so 0x0107 is ignored.
    if (r.Overrun() || !ownInfo || slot >= kRoomSlots) return;
    player.number = slot;
    player.experience = experience;
    player.level = static_cast<u8>(GetLevel(experience));
    // The server echoes the player's own entry: nothing to store.
    if (plat::Cp949CaseEqual(player.nickname, ownInfo->nickname)) return;
    bool boxShown = false;
    // The emoticons are settled before the seat is taken, since SeatRoomMember copies the record
    // and would otherwise keep ids whose images failed to load.
    AcquireMemberEmoticons(player, boxShown);
    DressCar(player.car, car.carId, car.colour, car.parts);
    SeatRoomMember(slot, player);
}

// ---- RoomPlayerLeft (31) ----

void CTitleManager::OnRoomPlayerLeft(ByteReader r) {
    u16 slot = 0, newMaster = 0;
    r = GetU16(r, &slot);
    const bool wasMaster = slot == currentRoom.master;
    // The message's length depends on the client's own state: the new master is read only if the
    // one who leaves is the master known here and the count is above zero. Both values must
    // therefore still be untouched when this is read.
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
    // The count is unsigned, so the test keeps a leave from an empty room from wrapping it to 255.
    // In that case neither the master nor the screens are touched.
    if (currentRoom.players > 0) {
        --currentRoom.players;
        if (wasMaster) currentRoom.master = newMaster;
        switch (State()) {
            case ClientState::Title:
                if (wasMaster) {
                    if (fromRoom) {
                        // A new master who is in the item shop, state 2, keeps that state; any
                        // other state becomes waiting. The own record is a separate copy of the
                        // same player and needs the same change.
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
    // The images are given back last, after the room screen has been told to remove the player.
    if (held) ReleaseSlotEmoticons(roomSlots[slot]);
}

// ---- PlayerStateChanged (18) ----

void CTitleManager::OnPlayerStateChanged(ByteReader r) {
    u8 channel = 0, state = 0;
    u16 room = 0, slot = 0;
    r = GetU8(r, &channel);
    r = GetU16(r, &room);
    r = GetU16(r, &slot);
    r = GetU8(r, &state);
    if (r.Overrun() || !ownInfo || !InRoom()) return;
    // Only the player's own room: a state of another room's slot is not this
    // room's slot of that number.
    if (channel != ownInfo->channel || room != ownInfo->room || slot >= kRoomSlots) return;
    // The slot record and the own record are separate copies, so a change of the own state is
    // written to both. Other members have only the slot.
    roomSlots[slot].state = state;
    if (slot == ownInfo->number) {
        const u8 old = ownInfo->state;
        ownInfo->state = state;
        ViewOr(views_.gameRoom).UpdateRoleButtons();
        // The page follows the own state. Going from 2 to 1 or 3 returns from the shop to the
        // room, and 2 opens the shop. A change from 1 to 3 stays on the page and updates only the
        // buttons and the slot.
        if ((state == 1 || state == 3) && old == 2) {
            ViewOr(views_.gameRoom).Enter(false, -1);
            SetPage(Page::GameRoom);
        } else if (state == 2) {
            SetPage(Page::ItemShop);
        }
    }
    ViewOr(views_.gameRoom).SetSlotState(slot, state);
}

// ---- CarSelected (56), TeamChanged (57) ----

void CTitleManager::OnCarSelected(ByteReader r) {
    u16 slot = 0;
    CarLoadout car;
    r = GetU16(r, &slot);
    r = GetLoadout(r, &car);
    if (r.Overrun() || !ownInfo || slot >= kRoomSlots) return;
    if (slot == ownInfo->number) {
        // The own car is taken from the owned cars, with the parts and colour recorded there; of
        // the message only the car id counts. An id the player does not own changes nothing.
        const int index = FindOwnedCar(car.carId);
        if (index < 0) return;
        ownInfo->car = ownedCars[index];
        SortParts(std::begin(ownInfo->car.parts), std::end(ownInfo->car.parts));
        ownInfo->currentCarId = car.carId;
        // The slot's copy is made after the sort, so both records hold the parts in the same
        // order.
        roomSlots[slot].car = ownInfo->car;
        ViewOr(views_.gameRoom).RefreshOwnCar();
        return;
    }
    KCarInfo& dressed = roomSlots[slot].car;
    for (int i = 0; i < 20; ++i) dressed.parts[i].Reset();
    DressCar(dressed, car.carId, car.colour, car.parts);
    ViewOr(views_.gameRoom).SetPlayer(roomSlots[slot], 1);
}

void CTitleManager::OnTeamChanged(ByteReader r) {
    u16 slot = 0;
    u8 team = 0;
    r = GetU16(r, &slot);
    r = GetU8(r, &team);
    if (r.Overrun() || !ownInfo || slot >= kRoomSlots) return;
    roomSlots[slot].team = team;
    // The own team is held twice, in the slot and in the own record, and both must agree.
    if (slot == ownInfo->number) ownInfo->team = team;
    ViewOr(views_.gameRoom).RefreshPlayer(slot);
    if (services_.session && IsArena(services_.session->Room().gameMode)) ViewOr(views_.gameRoom).RefreshSlotColours();
}

// ---- RoomChanged (15) ----

void CTitleManager::OnRoomChanged(ByteReader r) {
    u8 channel = 0, maximum = 0, noItem = 0, gameMode = 0, teamMode = 0, teamCount = 0;
    u16 room = 0, map = 0;
    char name[40] = {};
    char password[8] = {};
    u8 itemSet[RoomInfo::kItemPairs][2] = {};
    struct TeamPair {
        u16 slot;
        u8 team;
    };
    std::vector<TeamPair> teams;
    r = GetU8(r, &channel);
    r = GetU16(r, &room);
    r = GetStr8(r, name);
    r = GetU8(r, &maximum);
    r = GetStr8(r, password);
    r = GetU8(r, &noItem);
    r = GetU8(r, &gameMode);
    r = GetU8(r, &teamMode);
    r = GetBytes(r, &itemSet[0][0], RoomInfo::kItemPairs * 2);
    r = GetU16(r, &map);
    // The team list exists only when the team mode is not 0. Each entry takes 3 bytes, two for the
    // slot and one for the team, and the count is checked against them before the list is sized.
    if (teamMode != 0) {
        r = GetU8(r, &teamCount);
        if (!Fits(r, teamCount, 3)) return;
        teams.resize(teamCount);
        for (auto& t : teams) {
            r = GetU16(r, &t.slot);
            r = GetU8(r, &t.team);
        }
    }
    if (r.Overrun() || !ownInfo) return;
    RoomSettings* m = services_.session ? &services_.session->Room() : nullptr;

    RoomInfo record;
    record.number = room;
    std::memcpy(record.name, name, sizeof record.name);
    record.counts = static_cast<u8>((maximum & 0x0F) << 4);
    // The bits are packed as RoomInfo reads them. With noItem 1 and a password this gives 0x10 for
    // the item flag, 0x04 for state 1, 0x02 for the password and 0x01 for used, together 0x17.
    record.flags = static_cast<u8>(((noItem & 0x0F) << 4) | RoomInfo::kUsed | (1 << 2) |
                                   (password[0] ? RoomInfo::kPassword : 0));
    record.mode = static_cast<u8>(((teamMode & 0x0F) << 4) | (gameMode & 0x0F));
    std::memcpy(record.itemSet, itemSet, sizeof itemSet);
    for (const auto& t : teams) {
        if (t.slot >= kRoomSlots) continue;
        roomSlots[t.slot].team = t.team;
        if (t.slot == ownInfo->number) ownInfo->team = t.team;
    }

    if (channel != ownInfo->channel || room != ownInfo->room) {
        // Another room of the own channel, seen from the lobby.
        if (channel == ownInfo->channel && ownInfo->room == PlayerInfo::kRoomInLobby && room < kRooms) {
            RoomInfo* entry = FindRoom(room);
            if (entry) {
                // The message brings a new maximum but no player count, so the low nibble is kept
                // from the listed entry: a maximum of 8 with 3 players listed gives 0x83. The
                // serial is kept in the same way.
                record.counts = static_cast<u8>((record.counts & 0xF0) | (entry->counts & 0x0F));
                record.serial = entry->serial;
                SetRoom(room, &record);
                ViewOr(views_.lobby).UpdateRoom(rooms[room]);
            }
        }
        return;
    }

    const GameMode mode = static_cast<GameMode>(gameMode);
    // The old settings are read before anything is stored, since the announcements below depend on
    // the difference. Without a session the old mode counts as a race with team mode 0.
    const GameMode oldMode = m ? m->gameMode : GameMode::Race;
    const u32 oldTeamMode = m ? m->teamMode : 0;
    const bool modeChanged = mode != oldMode;
    if (modeChanged) ViewOr(views_.mapList).Hide();
    const u32 both = kLineItemShop | kLineGameRoom;
    auto announce = [&](const char* key) {
        PostSystemLine(FormatChecked(Text("SYSTEM_MODIFY_GAME"), {Text(key)}).c_str(), both);
    };
    // Soccer and battle are announced on every change of the room, even if the mode stays the
    // same. A race announces only a changed team mode or item set.
    if (mode == GameMode::Soccer || mode == GameMode::Battle) {
        PostSystemLine(
            FormatChecked(Text("SYSTEM_MODIFY_GAME_MODE"), {Text(mode == GameMode::Soccer ? "PD_FOOTBALL" : "PD_BATTLE")})
                .c_str(),
            both);
    } else if (mode == GameMode::Race) {
        if (teamMode != oldTeamMode) announce(teamMode == 0 ? "PD_SINGLE" : "PD_TEAM1");
        bool same = true;
        // Only the enabled bytes are compared. A pair whose item id alone differs does not count
        // as a change, and without a session nothing is announced.
        for (int i = 0; i < RoomInfo::kItemPairs; ++i)
            if (m && itemSet[i][0] != m->itemSet[i][0]) same = false;
        if (!m) same = true;
        if (!same) {
            // Which kind of item set the room now has: the set of dung bombs
            // only, of missiles only, or else items on or off.
            bool firstTest = false, secondTest = false;
            for (int i = 0; i < RoomInfo::kItemPairs; ++i) {
                const u8 on = itemSet[i][0], id = itemSet[i][1];
                if (((id == 1 || id == 0x80) && !on) || ((id == 2 || id == 5 || id == 0x83 || id == 0x84) && on))
                    firstTest = true;
                if (((id == 1 || id == 5 || id == 0x80 || id == 0x83 || id == 0x84) && on) || (id == 2 && !on))
                    secondTest = true;
            }
            // Each flag records a pair that breaks one of the two special sets. With 1 on and 2
            // and 5 off, firstTest stays false and the first line is chosen. With 2 on and 1 and 5
            // off, firstTest is true but secondTest stays false, which chooses the second. With
            // all three on, both are true and noItem decides.
            if (!firstTest) announce("PD_GAMETYPE_ITEM_DUNGBOMB");
            else if (!secondTest) announce("PD_GAMETYPE_ITEM_MISSLE");
            else announce(noItem == 0 ? "PD_GAMETYPE_ITEM" : "PD_GAMETYPE_NOITEM");
        }
    }

    std::memcpy(currentRoom.name, name, sizeof name);
    std::memcpy(currentRoom.password, password, sizeof password);
    currentRoom.maximum = maximum;
    // The session takes the new settings only now, after the comparisons above and before the room
    // screen is refreshed.
    if (m) {
        m->teamMode = teamMode;
        m->itemKind = noItem;
        m->gameMode = mode;
    }
    IGameRoomView& view = ViewOr(views_.gameRoom);
    view.Enter(false, -1);
    view.ApplyPlayerLimit();
    view.RefreshPlayer(-1);
    view.LoadMapPreview(static_cast<s16>(map));
    if (modeChanged) view.RefreshSlotColours();
    if (m) std::memcpy(m->itemSet, itemSet, sizeof itemSet);
}

// ---- MapChanged (46) ----

void CTitleManager::OnMapChanged(ByteReader r) {
    u8 channel = 0;
    u16 room = 0, map = 0;
    r = GetU8(r, &channel);
    r = GetU16(r, &room);
    r = GetU16(r, &map);
    if (r.Overrun() || !ownInfo) return;
    // A map change for any other room is dropped, as only the player's own room has a preview to
    // load.
    if (channel == ownInfo->channel && room == ownInfo->room)
        ViewOr(views_.gameRoom).LoadMapPreview(static_cast<s16>(map));
}

// ---- ProfileResult (25) ----

void CTitleManager::OnProfileResult(ByteReader r) {
    u8 result = 0, level = 0;
    char nickname[21] = {};
    u32 experience = 0;
    CarLoadout car;
    r = GetU8(r, &result);
    if (result == 0) {
        r = GetU8(r, &level);
        r = GetStr8(r, nickname);
        r = GetU32(r, &experience);
        r = GetLoadout(r, &car);
    }
    if (r.Overrun() || !ownInfo) return;
    if (result == 3) {
        ShowNotice(Text("PANEL_FOUND_NOT_ID"), MessageBoxKind::Ok);
        return;
    }
    if (result != 0) {
        ShowNotice("unknown error", MessageBoxKind::Ok);
        return;
    }
    // The profile is shown from a temporary record that takes no slot. Fields the answer does not
    // carry get their unset values, so the player appears to be in no channel, room or team and to
    // have no emoticons.
    PlayerInfo player;
    player.level = 255;
    player.sexMark = 'M';
    player.team = 255;
    std::fill(std::begin(player.emoticons), std::end(player.emoticons), static_cast<s16>(-1));
    player.number = 255;
    player.channel = 255;
    player.room = PlayerInfo::kRoomNone;
    player.level = level;
    std::memcpy(player.nickname, nickname, sizeof nickname);
    player.experience = experience;
    DressCar(player.car, car.carId, car.colour, car.parts);
    const Page page = CurrentPage();
    // The answer may come after the player has moved on, so it is shown only on the three pages
    // listed here and is otherwise dropped.
    if (page != Page::Lobby && page != Page::GameRoom && page != Page::ItemShop) return;
    const bool own = plat::Cp949CaseEqual(nickname, ownInfo->nickname);
    // Expelling is offered only to the master of the room the player sits in. Being in a room is
    // tested first, because the own number names a slot only there.
    const bool canExpel = InRoom() && ownInfo->number == currentRoom.master;
    ViewOr(views_.profile).Show(player, own, canExpel);
}

// ---- InvitationReceived (37) ----

void CTitleManager::OnInvitationReceived(ByteReader r) {
    u16 room = 0;
    char inviter[24] = {};
    char message[48] = {};
    r = GetU16(r, &room);
    r = GetStr8(r, inviter);
    r = GetStr8(r, message);
    if (r.Overrun() || !ownInfo) return;
    if (CurrentPage() != Page::Lobby || room >= kRooms) return;
    // The entry must be in the room list, because the expulsion check needs its serial as well as
    // the channel and room number.
    const RoomInfo* entry = FindRoom(room);
    if (!entry) return;
    // No invitation into a room the player was expelled from.
    if (services_.isExpelled && services_.isExpelled(ownInfo->channel, room, entry->serial)) return;
    // An invitation already on screen stays; one that arrives meanwhile is dropped, not queued.
    if (ViewOr(views_.invitation).Shown()) return;
    ViewOr(views_.invitation).Show(room, inviter, message);
}

// ---- InviteResult (38) ----

void CTitleManager::OnInviteResult(ByteReader r) {
    u8 result = 0;
    char name[24] = {};
    r = GetU8(r, &result);
    // On success the name is read but not used, and nothing is shown. Results 3 and 8 have their
    // own texts, and other failures show an empty notice.
    if (result == 0) r = GetStr8(r, name);
    if (r.Overrun()) return;
    if (result == 0) return;
    ShowNotice(result == 3 ? Text("PANEL_FOUND_NOT_ID") : result == 8 ? Text("SYSTEM_OTHER_USER_INVITE_REFUSE") : "", MessageBoxKind::Ok);
}

// ---- InvitationRefused (39) ----

void CTitleManager::OnInvitationRefused(ByteReader r) {
    char name[24] = {};
    char message[52] = {};
    r = GetStr8(r, name);
    r = GetStr8(r, message);
    if (r.Overrun() || !ownInfo) return;
    // A refusal is shown only while the player waits in the room. One that arrives when the player
    // is ready, state 3, or in the shop, state 2, is dropped without a sound.
    if (CurrentPage() != Page::GameRoom || ownInfo->state != 1) return;
    if (ViewOr(views_.inviteRefused).Shown()) return;
    ViewOr(views_.inviteRefused).Show(name, message);
    ClientOr(services_.client).PlayEffect("lobby_ok");
}
