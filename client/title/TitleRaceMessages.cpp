// The race of the player's room, as the lobby tells of it: the refused or
// started game, a racer who quits, and the end of the race. RaceStart is the
// first step of the race road: it connects the game server (the client
// manager sends the time probe and GameJoinRequest) and moves the client to
// LOADING and the race page; RaceEnded brings it back to the room or the
// lobby.
#include "client/title/CTitleManager.h"
#include "client/title/TitleMessagesInternal.h"

#include "client/settings/CSettingsFile.h"

#include "platform/Clock.h"

#include <cstring>
#include <random>
#include <vector>

using namespace lobbymsg;

// ---- StartGameRefused (44) ----

void CTitleManager::OnStartGameRefused(ByteReader r) {
    u8 reason = 0;
    r = GetU8(r, &reason);
    if (r.Overrun()) return;
    // Reasons 3 and 7 share one text, and reason 9 is worded by whether the room plays in teams. A
    // reason not listed leaves the text empty.
    const char* text = "";
    switch (reason) {
        case 3:
        case 7: text = Text("PANEL_FOUND_NOT_GAME_SERVER"); break;
        case 4: text = Text("PANEL_NOT_YET_USER_READY"); break;
        case 9:
            text = Text(services_.session && services_.session->Room().teamMode ? "PANEL_WRONG_TEAM"
                                                                              : "PANEL_WRONG_USER_COUNT");
            break;
        default: break;
    }
    ShowNotice(text, MessageBoxKind::Ok);
}

// ---- RaceStart (45) ----

void CTitleManager::OnRaceStart(ByteReader r) {
    char host[32] = {};
    u16 port = 0;
    u8 seed = 0, count = 0;
    struct Entry {
        u16 slot;
        u8 items[PlayerInfo::kItemSlots];
    };
    r = GetStr8(r, host);
    r = GetU16(r, &port);
    r = GetU8(r, &seed);
    r = GetU8(r, &count);
    // Each record takes 6 bytes, the slot's two and its items, so 8 racers need 48. The test comes
    // before the vector is sized from the count.
    if (!Fits(r, count, 6)) return;
    std::vector<Entry> entries(count);
    for (auto& e : entries) {
        r = GetU16(r, &e.slot);
        r = GetBytes(r, e.items, PlayerInfo::kItemSlots);
    }
    // Up to here only locals were filled, so a broken message leaves the room and its slots as
    // they were.
    if (r.Overrun()) return;
    IClientSession* session = services_.session;
    // Without a session the mode is unknown, and the items are kept as sent.
    const bool noItems = session && !UsesShopItems(session->Room().gameMode);
    currentRoom.players = count;
    for (const auto& e : entries) {
        // An entry with a slot out of range is passed over alone; the other racers still get their
        // items.
        if (e.slot >= kRoomSlots) continue;
        std::memcpy(roomSlots[e.slot].items, e.items, sizeof e.items);
        if (noItems) std::memset(roomSlots[e.slot].items, 255, sizeof e.items);
    }
    ILobbyClient& client = ClientOr(services_.client);
    // ConnectGameServer takes no arguments, so the address has to be set before it. The seed is
    // also handed over before the connection is tried.
    client.SetGameServer(host, port);
    if (session) session->SetRaceSeed(seed);
    if (client.ConnectGameServer()) {
        client.SetState(ClientState::Loading);
        ViewOr(views_.gameRoom).Enter(false, -1);
        SetPage(Page::Race);
    } else {
        ShowNotice(Text("PANEL_FOUND_NOT_GAME_SERVER"), MessageBoxKind::Ok);
    }
}

// ---- RacePlayerLeft (32) ----

void CTitleManager::OnRacePlayerLeft(ByteReader r) {
    // Whether a third number follows depends on what this client knows: it is read only when the
    // one leaving is the master of the player's own room. So ownRoom and wasMaster must be worked
    // out in the middle of reading, with the null test on ownInfo inside.
    u16 room = 0, who = 0, newMaster = 0;
    r = GetU16(r, &room);
    r = GetU16(r, &who);
    const bool ownRoom = ownInfo && room != PlayerInfo::kRoomInLobby && room == ownInfo->room;
    const bool wasMaster = ownRoom && who == currentRoom.master;
    if (wasMaster && currentRoom.players > 0) r = GetU16(r, &newMaster);
    if (r.Overrun() || !ownInfo) return;
    const bool inLobby = ownInfo->room == PlayerInfo::kRoomInLobby;
    if (room == PlayerInfo::kRoomInLobby) {
        if (!inLobby) return;
        // The view is told first because the name is taken from the entry that RemoveUser then
        // drops.
        if (LobbyUserInfo* user = FindUser(who)) {
            ViewOr(views_.lobby).RemoveUser(user->name);
            RemoveUser(who);
        }
        return;
    }
    if (ownRoom) {
        if (who < kRoomSlots) RemoveRoomMember(who, wasMaster, newMaster, MemberLeave::Race);
        return;
    }
    // For a room the player is not in, only the lobby's list needs the new count, so this is
    // skipped when he is elsewhere.
    if (inLobby && room < kRooms) {
        RoomInfo& entry = rooms[room];
        if (entry.Used() && entry.Players() > 0) {
            // The low four bits carry the player count and the high four are kept: 0x83 with 3
            // players becomes 0x82. The test for more than 0 keeps 0 - 1 from setting all the
            // bits.
            entry.counts = static_cast<u8>((entry.counts & 0xF0) | (entry.Players() - 1));
            ViewOr(views_.lobby).UpdateRoom(entry);
        }
    }
}

// ---- RaceEnded (9) ----

void CTitleManager::OnRaceEnded(ByteReader r) {
    u8 result = 0, channel = 0, number = 0;
    u16 room = 0;
    u32 experience = 0, money = 0;
    r = GetU8(r, &result);
    r = GetU16(r, &room);
    r = GetU32(r, &experience);
    r = GetU32(r, &money);
    // Channel and number are in the message only when the player returns to the lobby; reading
    // them for a room would overrun and lose the result.
    if (room == PlayerInfo::kRoomInLobby) {
        r = GetU8(r, &channel);
        r = GetU8(r, &number);
    }
    if (r.Overrun() || !ownInfo) return;
    PlayerInfo& own = *ownInfo;
    own.experience = experience;
    own.money = money;
    // The level is not sent but worked out again from the new experience, so it has to follow it.
    own.level = static_cast<u8>(GetLevel(experience));
    ILobbyClient& client = ClientOr(services_.client);
    client.CloseGame();
    client.SetState(ClientState::Title);
    own.state = 1;
    if (result != 0) {
        const char* text = "";
        // A reason noted by this client outranks the server's result: only when it is 0 do results
        // 10 and 11 choose the text.
        switch (gameLinkLossReason) {
            case 0: text = result == 10 ? Text("PANEL_FAILED_CONNECT_GAMER_SERVER")
                           : result == 11 ? Text("PANEL_DISCONNECT_GAME_SERVER")
                                          : "";
                break;
            case 1: text = Text("PANEL_DISCONNECT_GAMESRVR_HISTORY"); break;
            case 2: text = Text("PANEL_DISCONNECT_GAMESRVR_NOINPUT"); break;
            default: break;
        }
        // Cleared once it has been used, so that a later failure is not explained by this one.
        gameLinkLossReason = 0;
        ShowNotice(text, MessageBoxKind::Notice);
    }
    IClientSession* session = services_.session;
    if (room == PlayerInfo::kRoomInLobby) {
        SetLocation(channel, number, own.money);
        SetPage(Page::Lobby);
    } else {
        RequestsOr(services_.roomRequests).SendRoomDetailsRequest(own.channel, room);
        client.ShowMainWindow();
        SetPage(Page::GameRoom);
        // Only the room master chooses, and only when no map is selected yet, so a choice already
        // made stands. Without a session the mode is taken to be Race.
        if ((!session || session->Room().gameMode == GameMode::Race) && own.number == currentRoom.master && selectedMapIndex < 0) {
            // A random map: one of the race maps (id not 0), each as likely;
            // none at all sends nothing.
            std::vector<u32> ids;
            // The id is sent negated in 16 bits, so it must fit 15: 0x8001 would turn into 0x7FFF
            // and no longer read as negative.
            for (int i = 0; i < mapCount && mapTable; ++i)
                if (mapTable[i].id != 0 && mapTable[i].gameMode == ToInt(GameMode::Race) && mapTable[i].id <= 0x7FFF)
                    ids.push_back(mapTable[i].id);
            if (!ids.empty()) {
                std::mt19937 random(static_cast<u32>(plat::WallTime()) ^ plat::NowMs());
                // Both ends of the distribution are included, hence size - 1; the empty list was
                // ruled out above, where that would wrap around.
                const u32 id = ids[std::uniform_int_distribution<std::size_t>(0, ids.size() - 1)(random)];
                // The minus sign marks the number as a random choice's map id in the 16-bit field:
                // id 5 goes out as 0xFFFB.
                RequestsOr(services_.roomRequests)
                    .SendSelectMapRequest(own.channel, own.room, static_cast<u16>(-static_cast<s32>(id)));
            }
        }
    }
    // Full screen is restored only when the settings exist and ask for it, and after the new page
    // has been set.
    if (services_.settings && services_.settings->windowed == 0) client.RestoreFullScreen();
    client.PurgeEmoticons();
}
