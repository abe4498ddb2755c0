// Invitations, player and room states, and the messages of the room the
// player sits in: its settings, its map, the refused or started game, the end
// of a race and a player who left during one. RaceStart is the first step of
// the race road: it connects the game server (the client manager sends the
// time probe and GameJoinRequest) and moves the client to LOADING and the
// race page.
#include "client/title/CTitleManager.h"
#include "client/title/TitleMessagesInternal.h"

#include "client/settings/CSettingsFile.h"

#include "platform/Clock.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace lobbymsg;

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
    const RoomInfo* entry = FindRoom(room);
    if (!entry) return;
    // No invitation into a room the player was expelled from.
    if (services_.isExpelled && services_.isExpelled(ownInfo->channel, room, entry->serial)) return;
    if (ViewOr(views_.invitation).Shown()) return;
    ViewOr(views_.invitation).Show(room, inviter, message);
}

// ---- InviteResult (38) ----

void CTitleManager::OnInviteResult(ByteReader r) {
    u8 result = 0;
    char name[24] = {};
    r = GetU8(r, &result);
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
    if (CurrentPage() != Page::GameRoom || ownInfo->state != 1) return;
    if (ViewOr(views_.inviteRefused).Shown()) return;
    ViewOr(views_.inviteRefused).Show(name, message);
    ClientOr(services_.client).PlayEffect("lobby_ok");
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
    roomSlots[slot].state = state;
    if (slot == ownInfo->number) {
        const u8 old = ownInfo->state;
        ownInfo->state = state;
        ViewOr(views_.gameRoom).UpdateRoleButtons();
        if ((state == 1 || state == 3) && old == 2) {
            ViewOr(views_.gameRoom).Enter(false, -1);
            SetPage(Page::GameRoom);
        } else if (state == 2) {
            SetPage(Page::ItemShop);
        }
    }
    ViewOr(views_.gameRoom).SetSlotState(slot, state);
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
                record.counts = static_cast<u8>((record.counts & 0xF0) | (entry->counts & 0x0F));
                record.serial = entry->serial;
                SetRoom(room, &record);
                ViewOr(views_.lobby).UpdateRoom(rooms[room]);
            }
        }
        return;
    }

    const GameMode mode = static_cast<GameMode>(gameMode);
    const GameMode oldMode = m ? m->gameMode : GameMode::Race;
    const u32 oldTeamMode = m ? m->teamMode : 0;
    const bool modeChanged = mode != oldMode;
    if (modeChanged) ViewOr(views_.mapList).Hide();
    const u32 both = kLineItemShop | kLineGameRoom;
    auto announce = [&](const char* key) {
        PostSystemLine(FormatChecked(Text("SYSTEM_MODIFY_GAME"), {Text(key)}).c_str(), both);
    };
    if (mode == GameMode::Soccer || mode == GameMode::Battle) {
        PostSystemLine(
            FormatChecked(Text("SYSTEM_MODIFY_GAME_MODE"), {Text(mode == GameMode::Soccer ? "PD_FOOTBALL" : "PD_BATTLE")})
                .c_str(),
            both);
    } else if (mode == GameMode::Race) {
        if (teamMode != oldTeamMode) announce(teamMode == 0 ? "PD_SINGLE" : "PD_TEAM1");
        bool same = true;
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
            if (!firstTest) announce("PD_GAMETYPE_ITEM_DUNGBOMB");
            else if (!secondTest) announce("PD_GAMETYPE_ITEM_MISSLE");
            else announce(noItem == 0 ? "PD_GAMETYPE_ITEM" : "PD_GAMETYPE_NOITEM");
        }
    }

    std::memcpy(currentRoom.name, name, sizeof name);
    std::memcpy(currentRoom.password, password, sizeof password);
    currentRoom.maximum = maximum;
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
    if (channel == ownInfo->channel && room == ownInfo->room)
        ViewOr(views_.gameRoom).LoadMapPreview(static_cast<s16>(map));
}

// ---- StartGameRefused (44) ----

void CTitleManager::OnStartGameRefused(ByteReader r) {
    u8 reason = 0;
    r = GetU8(r, &reason);
    if (r.Overrun()) return;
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
    if (!Fits(r, count, 6)) return;
    std::vector<Entry> entries(count);
    for (auto& e : entries) {
        r = GetU16(r, &e.slot);
        r = GetBytes(r, e.items, PlayerInfo::kItemSlots);
    }
    if (r.Overrun()) return;
    IClientSession* session = services_.session;
    const bool noItems = session && session->Room().Arena();
    currentRoom.players = count;
    for (const auto& e : entries) {
        if (e.slot >= kRoomSlots) continue;
        std::memcpy(roomSlots[e.slot].items, e.items, sizeof e.items);
        if (noItems) std::memset(roomSlots[e.slot].items, 255, sizeof e.items);
    }
    ILobbyClient& client = ClientOr(services_.client);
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

// ---- RaceEnded (9) ----

void CTitleManager::OnRaceEnded(ByteReader r) {
    u8 result = 0, channel = 0, number = 0;
    u16 room = 0;
    u32 experience = 0, money = 0;
    r = GetU8(r, &result);
    r = GetU16(r, &room);
    r = GetU32(r, &experience);
    r = GetU32(r, &money);
    if (room == PlayerInfo::kRoomInLobby) {
        r = GetU8(r, &channel);
        r = GetU8(r, &number);
    }
    if (r.Overrun() || !ownInfo) return;
    PlayerInfo& own = *ownInfo;
    own.experience = experience;
    own.money = money;
    own.level = static_cast<u8>(GetLevel(experience));
    ILobbyClient& client = ClientOr(services_.client);
    client.CloseGame();
    client.SetState(ClientState::Title);
    own.state = 1;
    if (result != 0) {
        const char* text = "";
        switch (gameLinkLossReason) {
            case 0: text = result == 10 ? Text("PANEL_FAILED_CONNECT_GAMER_SERVER")
                           : result == 11 ? Text("PANEL_DISCONNECT_GAME_SERVER")
                                          : "";
                break;
            case 1: text = Text("PANEL_DISCONNECT_GAMESRVR_HISTORY"); break;
            case 2: text = Text("PANEL_DISCONNECT_GAMESRVR_NOINPUT"); break;
            default: break;
        }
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
        if ((!session || session->Room().gameMode == GameMode::Race) && own.number == currentRoom.master && selectedMapIndex < 0) {
            // A random map: one of the race maps (id not 0), each as likely;
            // none at all sends nothing.
            std::vector<u32> ids;
            for (int i = 0; i < mapCount && mapTable; ++i)
                if (mapTable[i].id != 0 && mapTable[i].gameMode == ToInt(GameMode::Race) && mapTable[i].id <= 0x7FFF)
                    ids.push_back(mapTable[i].id);
            if (!ids.empty()) {
                std::mt19937 random(static_cast<u32>(plat::WallTime()) ^ plat::NowMs());
                const u32 id = ids[std::uniform_int_distribution<std::size_t>(0, ids.size() - 1)(random)];
                RequestsOr(services_.roomRequests)
                    .SendSelectMapRequest(own.channel, own.room, static_cast<u16>(-static_cast<s32>(id)));
            }
        }
    }
    if (services_.settings && services_.settings->windowed == 0) client.RestoreFullScreen();
    client.PurgeEmoticons();
}

// ---- RacePlayerLeft (32) ----

void CTitleManager::OnRacePlayerLeft(ByteReader r) {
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
    if (inLobby && room < kRooms) {
        RoomInfo& entry = rooms[room];
        if (entry.Used() && entry.Players() > 0) {
            entry.counts = static_cast<u8>((entry.counts & 0xF0) | (entry.Players() - 1));
            ViewOr(views_.lobby).UpdateRoom(entry);
        }
    }
}
