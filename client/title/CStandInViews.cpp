/*
 * Turns calls on the lobby, game room and chat views into "screen" trace events. Fill hands out
 * pointers to view objects held as members, so the CStandInViews object has to outlive every use
 * of the LobbyViews it filled. The view methods convert the arguments they report to strings and
 * pass them to Trace, which puts the operation and the page number in front. Nothing is kept from
 * a call, so events follow the order of the calls.
 */
#include "client/title/CStandInViews.h"

#include "client/title/TitleRecords.h"
#include "platform/Trace.h"

namespace {

// One "screen" event: the operation, the page of the screen, its fields.
void Trace(const char* op, Page page, std::initializer_list<std::string> fields) {
    const std::string kind = op;
    const std::string pageText = std::to_string(ToInt(page));
    const std::string* f = fields.begin();
    // A braced list has its length fixed at compile time, so each field count is spelled out. The
    // default case reads three fields and drops any beyond them; a method that needs a fourth has
    // to extend this switch.
    switch (fields.size()) {
        case 0: plat::trace::Event("screen", {kind, pageText}); break;
        case 1: plat::trace::Event("screen", {kind, pageText, f[0]}); break;
        case 2: plat::trace::Event("screen", {kind, pageText, f[0], f[1]}); break;
        default: plat::trace::Event("screen", {kind, pageText, f[0], f[1], f[2]}); break;
    }
}

// Building a std::string from a null pointer is undefined, so null becomes an empty field.
std::string Text(const char* s) { return s ? s : ""; }

}  // namespace

// The three chats share one class and the same operation names; only the page tells their events
// apart.
CStandInViews::CStandInViews()
    : lobbyChat_(Page::Lobby), gameRoomChat_(Page::GameRoom), itemShopChat_(Page::ItemShop) {}

// Sets these five pointers and leaves the rest of views as it was.
void CStandInViews::Fill(LobbyViews& views) {
    views.lobby = &lobby_;
    views.gameRoom = &gameRoom_;
    views.lobbyChat = &lobbyChat_;
    views.gameRoomChat = &gameRoomChat_;
    views.itemShopChat = &itemShopChat_;
}

void CStandInViews::Lobby::AddRoomRow(const RoomInfo& room) {
    Trace("lobby.addRoom", Page::Lobby, {std::to_string(room.number)});
}
void CStandInViews::Lobby::UpdateRoom(const RoomInfo& room) {
    Trace("lobby.updateRoom", Page::Lobby, {std::to_string(room.number)});
}
void CStandInViews::Lobby::RemoveRoomRow(u16 room) { Trace("lobby.removeRoom", Page::Lobby, {std::to_string(room)}); }
void CStandInViews::Lobby::AddUser(const LobbyUserInfo& user) { Trace("lobby.addUser", Page::Lobby, {user.name}); }
void CStandInViews::Lobby::RemoveUser(const char* name) { Trace("lobby.removeUser", Page::Lobby, {Text(name)}); }
void CStandInViews::Lobby::JoinRoom(int index) { Trace("lobby.joinRoom", Page::Lobby, {std::to_string(index)}); }
void CStandInViews::Lobby::PostMakeRoom() { Trace("lobby.makeRoom", Page::Lobby, {}); }

void CStandInViews::GameRoom::LoadMapPreview(int map) { Trace("room.map", Page::GameRoom, {std::to_string(map)}); }
void CStandInViews::GameRoom::Enter(bool reloadSlots, int previousPage) {
    Trace("room.enter", Page::GameRoom, {std::to_string(reloadSlots ? 1 : 0), std::to_string(previousPage)});
}
// The redraw argument is not part of the event.
void CStandInViews::GameRoom::SetPlayer(const PlayerInfo& player, int) {
    Trace("room.setPlayer", Page::GameRoom, {std::to_string(player.number), player.nickname});
}
void CStandInViews::GameRoom::RemovePlayer(int slot, int newMaster) {
    Trace("room.removePlayer", Page::GameRoom, {std::to_string(slot), std::to_string(newMaster)});
}
void CStandInViews::GameRoom::SetSlotState(int slot, int state) {
    Trace("room.slotState", Page::GameRoom, {std::to_string(slot), std::to_string(state)});
}

void CStandInViews::Chat::AddLine(const char* text, bool own) { Trace("chat", page_, {Text(text), own ? "own" : "other"}); }
// Unlike AddLine, the event does not tell whether the line is the player's own.
void CStandInViews::Chat::AddTeamLine(const char* text, bool) { Trace("team", page_, {Text(text)}); }
// The own name is left out; sender, target and text already fill the three fields Trace can carry.
void CStandInViews::Chat::AddWhisperLine(const char*, const char* sender, const char* target, const char* text) {
    Trace("whisper", page_, {Text(sender), Text(target), Text(text)});
}
void CStandInViews::Chat::AddSystemLine(const char* text) { Trace("system", page_, {Text(text)}); }
