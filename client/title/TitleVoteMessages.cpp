// Expulsion votes and expulsions, reports of users, server notices, best
// times, the play and channel limits, and the observer mode's answers.
#include "client/title/CTitleManager.h"
#include "client/title/TitleMessagesInternal.h"

#include "engine/util/FormatTemp.h"
#include "platform/Cp949.h"

#include <cstring>
#include <string>

using namespace lobbymsg;

namespace {
constexpr std::size_t kNoticeTextBytes = 32;
constexpr std::size_t kBestTimeRecordBytes = 61;
constexpr u32 kNoBestTime = 100000;
}  // namespace

// ---- KickVoteResult (40), KickVoteAsk (41) ----

void CTitleManager::OnKickVoteResult(ByteReader r) {
    u8 result = 0;
    r = GetU8(r, &result);
    if (r.Overrun() || result == 0) return;
    const char* key = result == 3   ? "PANEL_TARGET_FOUND_NOT_BAN_USER"
                      : result == 4 ? "PANEL_ONLY_LEADER_CAN_BAN"
                      : result == 9 ? "PANEL_SMALL_VOTE_USER"
                                    : nullptr;
    ShowNotice(key ? Text(key) : "", MessageBoxKind::Ok);
}

void CTitleManager::OnKickVoteAsk(ByteReader r) {
    char target[24] = {};
    char reason[48] = {};
    r = GetStr8(r, target);
    r = GetStr8(r, reason);
    if (r.Overrun() || CurrentPage() != Page::GameRoom) return;
    if (ViewOr(views_.kickVote).Shown()) return;
    ViewOr(views_.kickVote).Show(target, reason);
}

// ---- KickedFromRoom (42) ----

void CTitleManager::OnKickedFromRoom(ByteReader r) {
    u8 channel = 0;
    u16 number = 0;
    u32 money = 0;
    r = GetU8(r, &channel);
    r = GetU16(r, &number);
    r = GetU32(r, &money);
    if (r.Overrun()) return;
    ILobbyClient& client = ClientOr(services_.client);
    // The room is remembered, so that its invitations are not shown again.
    if (const RoomInfo* room = FindRoom(currentRoom.room)) {
        if (!services_.isExpelled || !services_.isExpelled(channel, room->number, room->serial))
            client.AddExpelledRoom(channel, room->number, room->serial);
    }
    client.PurgeEmoticons();
    SetLocation(channel, number, money);
    SetPage(Page::Lobby);
    ShowNotice(Text("PANEL_BAN_USER"), MessageBoxKind::Ok);
}

// ---- ReportUserResult (43) ----

void CTitleManager::OnReportUserResult(ByteReader r) {
    u8 result = 0;
    char first[24] = {};
    char second[24] = {};
    r = GetU8(r, &result);
    if (result == 0) {
        r = GetStr8(r, first);
        r = GetStr8(r, second);
    }
    if (r.Overrun()) return;
    if (result == 0) {
        const bool own = ownInfo && std::strcmp(first, ownInfo->nickname) == 0;
        std::string line = own ? Text("SYSTEM_112_RECEIPT") : FormatChecked(Text("SYSTEM_112_NOTIFY"), {second});
        PostSystemLine(line.c_str(), kLineLobby | kLineItemShop | kLineGameRoom);
        return;
    }
    ShowNotice(result == 3 ? Text("PANEL_DBNOT_FOUND_ID") : result == 12 ? Text("PANEL_112_DBERR") : "", MessageBoxKind::Ok);
}

// ---- ServerNotice (26) ----

void CTitleManager::OnServerNotice(ByteReader r) {
    u8 kind = 0;
    char text[48] = {};
    r = GetU8(r, &kind);
    r = GetStr8(r, text);
    if (r.Overrun()) return;
    const std::string cut = plat::Cp949Cut(text, kNoticeTextBytes);
    const Page page = CurrentPage();
    const std::string normal = FormatChecked(Text("PD_NORMAL_NOTICE"), {cut.c_str()});
    bool panel = false;
    if (kind == 1 || kind == 2) {
        if (page == Page::ChannelList) panel = true;
        else if (page == Page::Lobby || page == Page::ItemShop || page == Page::GameRoom)
            PostSystemLine(normal.c_str(), kLineLobby | kLineItemShop | kLineGameRoom);
        else if (page == Page::Race) PostRaceLine(normal.c_str(), 1);
    } else if (page == Page::Race) {
        PostRaceLine(normal.c_str(), 1);
    } else {
        panel = true;
    }
    if (panel && services_.frame && !services_.frame->IsMessageBoxShown())
        services_.frame->ShowMessageBox(FormatChecked(Text("PD_PANEL_NOTICE"), {cut.c_str()}).c_str(), MessageBoxKind::Notice);
}

// ---- BestTimeNotice (69) ----

void CTitleManager::OnBestTimeNotice(ByteReader r) {
    u8 count = 0;
    r = GetU8(r, &count);
    if (!Fits(r, count, kBestTimeRecordBytes)) return;
    struct Record {
        u32 map = 0, time = 0;
        char second[32] = {};
        char first[16] = {};
        u8 newRecord = 0;
    };
    std::string lines[255];
    Record records[255];
    for (int i = 0; i < count; ++i) {
        Record& rec = records[i];
        r = GetU32(r, &rec.map);
        r = GetU32(r, nullptr);
        r = GetString(r, rec.second, 32);
        r = GetU32(r, &rec.time);
        r = GetString(r, rec.first, 16);
        r = GetU8(r, &rec.newRecord);
    }
    if (r.Overrun()) return;
    for (int i = 0; i < count; ++i) {
        const Record& rec = records[i];
        if (rec.time == kNoBestTime || rec.newRecord == 0) continue;
        // A map the table does not name shows without a name.
        const MapInfo* map = FindMap(rec.map);
        std::string line = std::string(map ? map->title : "") + " " + rec.first + " " + rec.second + " " +
                           plat::KR("신기록 수립!!");
        std::strncpy(bestTimeText, line.c_str(), sizeof bestTimeText - 1);
        PostSystemLine(bestTimeText, kLineLobby | kLineItemShop | kLineGameRoom | kLineRace);
    }
}

// ---- PlayLimitNotice (62), ChannelLevelLimit (70) ----

void CTitleManager::OnPlayLimitNotice(ByteReader r) {
    u8 code = 0;
    r = GetU8(r, &code);
    if (r.Overrun() || code != 16) return;
    if (services_.frame && services_.frame->RunModalBox(Text("PANEL_EVENT_LIMIT_PLAYCOUNT"))) services_.frame->Close();
}

void CTitleManager::OnChannelLevelLimit(ByteReader r) {
    u8 result = 0;
    u16 value = 0;
    r = GetU8(r, &result);
    r = GetU16(r, &value);
    if (r.Overrun()) return;
    if (result == 0) {
        // The value lies over the level byte and the byte after it.
        if (ownInfo) {
            ownInfo->level = static_cast<u8>(value);
            ownInfo->sexMark = static_cast<u8>(value >> 8);
        }
        return;
    }
    const char* text = "";
    if ((value & 0xFF) == 1)
        text = plat::KR("레벨 제한\n\n 현재 서버는 B, C 클래스만 입장가능합니다. \n C+ 이하의 유저만 들어올 수 있습니다.").c_str();
    else if ((value & 0xFF) == 2)
        text = plat::KR("레벨 제한\n\n 현재 서버는 S, A 클래스만 입장가능합니다. \n B- 이상의 유저만 들어올 수 있습니다.").c_str();
    if (services_.frame && services_.frame->RunModalBox(text)) services_.frame->Close();
}

// ---- observer mode (220, 222, 223) ----

void CTitleManager::OnObserverLoginResult(ByteReader r) {
    u8 result = 0;
    r = GetU8(r, &result);
    if (r.Overrun() || result == 0) return;
    if (services_.frame) services_.frame->ShowMessageBox("Observer Mode log in failed", MessageBoxKind::Ok);
}

void CTitleManager::OnObserverKickResult(ByteReader r) {
    u8 result = 0;
    r = GetU8(r, &result);
    if (r.Overrun() || result == 0) return;
    const char* text = result == 4   ? "U does not have expulsion authority"
                       : result == 3 ? "Does not exist that user"
                                     : "expulsion failed";
    if (services_.frame) services_.frame->ShowMessageBox(text, MessageBoxKind::Ok);
}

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
    for (auto& e : player.emoticons) e = -1;
    if (std::strcmp(player.nickname, ownInfo->nickname) == 0) return;
    if (slot >= kRoomSlots) return;
    DressCar(player.car, car.carId, car.colour, car.parts);
    player.occupied = 1;
    player.state = 1;
    roomSlots[slot] = player;
    ViewOr(views_.gameRoom).SetPlayer(roomSlots[slot], 0);
    ViewOr(views_.gameRoom).RefreshPlayer(-1);
    ++currentRoom.players;
    if (services_.session) services_.session->SetObserverPresent(1);
    const u16 oldMaster = currentRoom.master;
    currentRoom.master = slot;
    ViewOr(views_.gameRoom).RefreshMasterSlots(oldMaster, slot);
    ViewOr(views_.gameRoom).ApplyPlayerLimit();
    ViewOr(views_.gameRoom).UpdateRoleButtons();
}
