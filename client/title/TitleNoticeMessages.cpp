// What the server announces to every player: its notices, the best times
// set, and the limits of play and of the channel's levels (whose refusal
// closes the client).
#include "client/title/CTitleManager.h"
#include "client/title/TitleMessagesInternal.h"

#include "engine/util/FormatTemp.h"
#include "platform/Cp949.h"

#include <cstring>
#include <string>

using namespace lobbymsg;

namespace {
constexpr std::size_t kNoticeTextBytes = 32;
// The sum of the fields read in OnBestTimeNotice: 4 + 4 + 32 + 4 + 16 + 1 = 61. It must change
// together with those reads.
constexpr std::size_t kBestTimeRecordBytes = 61;
constexpr u32 kNoBestTime = 100000;
}  // namespace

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
    // Kinds 1 and 2 open a panel only on the channel list, use the chat or race line on the pages
    // that have one, and are not shown elsewhere. Other kinds use the race line during a race and
    // a panel on all other pages.
    if (kind == 1 || kind == 2) {
        if (page == Page::ChannelList) panel = true;
        else if (page == Page::Lobby || page == Page::ItemShop || page == Page::GameRoom)
            PostSystemLine(normal.c_str(), kLineLobby | kLineItemShop | kLineGameRoom);
        else if (page == Page::Race) PostRaceLine(normal.c_str(), RaceLineColour::Notice);
    } else if (page == Page::Race) {
        PostRaceLine(normal.c_str(), RaceLineColour::Notice);
    } else {
        panel = true;
    }
    // A notice that arrives while another box is open is dropped, not queued, so it cannot replace
    // the one being read.
    if (panel && services_.frame && !services_.frame->IsMessageBoxShown())
        services_.frame->ShowMessageBox(FormatChecked(Text("PD_PANEL_NOTICE"), {cut.c_str()}).c_str(), MessageBoxKind::Notice);
}

// ---- BestTimeNotice (69) ----

void CTitleManager::OnBestTimeNotice(ByteReader r) {
    u8 count = 0;
    r = GetU8(r, &count);
    // Checked before the records are read: three records need 183 bytes after the count, and a
    // shorter payload is refused whole.
    if (!Fits(r, count, kBestTimeRecordBytes)) return;
    struct Record {
        u32 map = 0, time = 0;
        char second[32] = {};
        char first[16] = {};
        u8 newRecord = 0;
    };
    std::string lines[255];
    // The count is one byte, so 255 records cover its largest value and the index needs no further
    // test.
    Record records[255];
    // The fields must be read in wire order, in which the text shown second comes before the one
    // shown first. Nothing is posted until all records are in.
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
        // A record without a time, or one not marked as new, gets no line; the records after it
        // are still looked at.
        if (rec.time == kNoBestTime || rec.newRecord == 0) continue;
        // A map the table does not name shows without a name.
        const MapInfo* map = FindMap(rec.map);
        std::string line = std::string(map ? map->title : "") + " " + rec.first + " " + rec.second + " " +
                           plat::KR("신기록 수립!!");
        std::strncpy(bestTimeText, line.c_str(), sizeof bestTimeText - 1);
        // The mask names the race page too, so unlike the lines above for kinds 1 and 2, one call
        // serves chat and race alike.
        PostSystemLine(bestTimeText, kLineLobby | kLineItemShop | kLineGameRoom | kLineRace);
    }
}

// ---- PlayLimitNotice (62), ChannelLevelLimit (70) ----

void CTitleManager::OnPlayLimitNotice(ByteReader r) {
    u8 code = 0;
    r = GetU8(r, &code);
    if (r.Overrun() || code != 16) return;
    // RunModalBox has to return true before the client closes; without a frame nothing happens.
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
            // For example, 0x0105 sets level to 5 and sexMark to 1. On a refusal the same field
            // has another use: its low byte picks the text.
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
