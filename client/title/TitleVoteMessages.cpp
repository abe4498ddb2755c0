// Votes to expel a player from the room, the expulsion itself, reports of
// users, and the observer's expulsion answer.
#include "client/title/CTitleManager.h"
#include "client/title/TitleMessagesInternal.h"

#include "engine/util/FormatTemp.h"

#include <cstring>
#include <string>

using namespace lobbymsg;

// ---- KickVoteResult (40), KickVoteAsk (41) ----

void CTitleManager::OnKickVoteResult(ByteReader r) {
    u8 result = 0;
    r = GetU8(r, &result);
    // Result 0 is passed over without a message; only refusals are shown.
    if (r.Overrun() || result == 0) return;
    const char* key = result == 3   ? "PANEL_TARGET_FOUND_NOT_BAN_USER"
                      : result == 4 ? "PANEL_ONLY_LEADER_CAN_BAN"
                      : result == 9 ? "PANEL_SMALL_VOTE_USER"
                                    : nullptr;
    // Codes other than 3, 4 and 9 still open a box, with empty text.
    ShowNotice(key ? Text(key) : "", MessageBoxKind::Ok);
}

void CTitleManager::OnKickVoteAsk(ByteReader r) {
    char target[24] = {};
    char reason[48] = {};
    r = GetStr8(r, target);
    r = GetStr8(r, reason);
    // The question only makes sense inside a room, so it is dropped on any other page.
    if (r.Overrun() || CurrentPage() != Page::GameRoom) return;
    // A vote already on screen is kept, and a second question arriving meanwhile is lost.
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
        // A room already on the list is not added again. Without the isExpelled service it is
        // added each time. The lookup uses currentRoom, so it comes before SetLocation moves the
        // player.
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
        // The first name decides the wording: if it is the player's own nickname, the line is the
        // receipt, otherwise the notice naming the second user. Without ownInfo the notice is
        // used.
        const bool own = ownInfo && std::strcmp(first, ownInfo->nickname) == 0;
        std::string line = own ? Text("SYSTEM_112_RECEIPT") : FormatChecked(Text("SYSTEM_112_NOTIFY"), {second});
        PostSystemLine(line.c_str(), kLineLobby | kLineItemShop | kLineGameRoom);
        return;
    }
    // Only codes 3 and 12 have texts; others give an empty box.
    ShowNotice(result == 3 ? Text("PANEL_DBNOT_FOUND_ID") : result == 12 ? Text("PANEL_112_DBERR") : "", MessageBoxKind::Ok);
}

// ---- ObserverKickResult (223) ----

void CTitleManager::OnObserverKickResult(ByteReader r) {
    u8 result = 0;
    r = GetU8(r, &result);
    if (r.Overrun() || result == 0) return;
    // These texts are fixed in the code instead of coming from the text table, and any code
    // besides 0, 3 and 4 gets the general one.
    const char* text = result == 4   ? "U does not have expulsion authority"
                       : result == 3 ? "Does not exist that user"
                                     : "expulsion failed";
    if (services_.frame) services_.frame->ShowMessageBox(text, MessageBoxKind::Ok);
}
