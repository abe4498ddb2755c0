// The chat of the client: the lines the player types (ProcessChatInput: the
// flood block, the cleaning, the slash commands, the requests) and the chat,
// whisper and find-user messages, which go to the chat output of the page
// shown or to the race display. Also the two ways every lobby message reports
// to the player in a chat: PostSystemLine and the race line.
#include "client/title/CTitleManager.h"
#include "client/title/TitleMessagesInternal.h"

#include "client/settings/CSettingsFile.h"

#include "platform/Clock.h"
#include "platform/Cp949.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

using namespace lobbymsg;

namespace {

// These limits count bytes, not characters. A Korean character takes two bytes in CP949, so 51
// bytes have room for 25 of them and one ASCII byte.
constexpr std::size_t kWordBytes = 63;
constexpr std::size_t kRestBytes = 51;
constexpr std::size_t kFindTextBytes = 148;

bool IsChatPage(Page page) { return page == Page::Lobby || page == Page::GameRoom || page == Page::ItemShop; }

}  // namespace

// ---- posting ----

void CTitleManager::PostRaceLine(const char* text, RaceLineColour colour) {
    // Callers such as PostSystemLine choose the race line by page, but OnRaceStart opens the race
    // page while the state is still Loading. A line posted in that gap is dropped here.
    if (State() != ClientState::Game) return;
    ::PostRaceLine(services_.session ? services_.session->Scene() : nullptr, text ? text : "",
                   colour);
}

// The pages argument is a mask of the pages the line may appear on. A line whose mask lacks the
// current page is lost, not kept for later. The race page is handled first because its lines go to
// the race display and not to a chat view.
void CTitleManager::PostSystemLine(const char* text, u32 pages) {
    const Page page = CurrentPage();
    if (page == Page::Race) {
        if (pages & kLineRace) PostRaceLine(text, RaceLineColour::Notice);
        return;
    }
    if (IsChatPage(page) && (pages & LineOn(page))) ViewOr(views_.Chat(page)).AddSystemLine(text ? text : "");
}

// ---- ChatMessage (27) ----

void CTitleManager::OnChatMessage(ByteReader r) {
    // The same number serves two lookups: in the lobby it is a user number for FindUser, in a room
    // it is an index into roomSlots.
    u16 sender = 0;
    u8 kind = 0;
    char text[256] = {};
    // Each getter takes the reader by value and returns it moved on, so the result has to be
    // stored back or the next read would start at the same byte. This first field is skipped.
    r = GetU16(r, nullptr);
    r = GetU16(r, &sender);
    r = GetU8(r, &kind);
    r = GetStr8(r, text);
    // One test after the last read covers the whole message, so a short payload changes nothing
    // and shows nothing.
    if (r.Overrun() || !ownInfo) return;
    const PlayerInfo& own = *ownInfo;
    const Page page = CurrentPage();
    const ClientState state = State();
    const bool ownLine = sender == own.number;

    // The filter runs on arrival and before the split into lobby and room, so it holds for both. A
    // caught line from someone else vanishes silently; the player's own is replaced by a warning,
    // so that he learns why it did not appear.
    if (ClientOr(services_.client).FilterCatches(text)) {
        if (!ownLine) return;
        const char* insult = Text("SYSTEM_INSULT_FILTER");
        if (state == ClientState::Title && IsChatPage(page)) ViewOr(views_.Chat(page)).AddSystemLine(insult);
        else if (state == ClientState::Game) PostRaceLine(insult, RaceLineColour::System);
        return;
    }
    // In the lobby the name comes from the user list, so a line from a sender not in that list is
    // dropped. The item shop can be open from the lobby or from a room, which is why both branches
    // accept it.
    if (own.room == PlayerInfo::kRoomInLobby) {
        const LobbyUserInfo* user = FindUser(sender);
        if (!user) return;
        std::string line = std::string(user->name) + " : " + text;
        if (page == Page::Lobby || page == Page::ItemShop) ViewOr(views_.Chat(page)).AddLine(line.c_str(), ownLine);
        return;
    }
    // Outside the lobby and outside a room the sender number has no slot to refer to, so this must
    // come before roomSlots is used.
    if (own.room == PlayerInfo::kRoomNone) return;
    // The range test must stand before the index, since the number comes straight from the
    // message. An empty slot has no valid nickname to show.
    if (sender >= kRoomSlots || !roomSlots[sender].occupied) return;
    const PlayerInfo& from = roomSlots[sender];
    std::string line = std::string(from.nickname) + " : " + text;
    const bool team = kind != 0;
    switch (state) {
        case ClientState::Game:
            // Team lines are also sorted out at the receiver: a racer of another team who gets one
            // does not see it.
            if (team && from.team != own.team) return;
            // Team wins over own: the player's own team line gets the TeamChat colour, and OwnChat
            // is left for his lines to everyone.
            PostRaceLine(line.c_str(), team      ? RaceLineColour::TeamChat
                                         : ownLine ? RaceLineColour::OwnChat
                                                   : RaceLineColour::OthersChat);
            // During the race the line is also added to the room's chat view, although the race
            // page is shown.
            if (team) ViewOr(views_.gameRoomChat).AddTeamLine(line.c_str(), false);
            else ViewOr(views_.gameRoomChat).AddLine(line.c_str(), ownLine);
            break;
        case ClientState::Title:
            if (page != Page::GameRoom && page != Page::ItemShop) return;
            if (team) {
                if (from.team == own.team) ViewOr(views_.Chat(page)).AddTeamLine(line.c_str(), false);
            } else {
                ViewOr(views_.Chat(page)).AddLine(line.c_str(), ownLine);
            }
            break;
        default: break;
    }
}

// ---- FindUserResult (14) ----

void CTitleManager::OnFindUserResult(ByteReader r) {
    u8 result = 0, channel = 0;
    char channelName[52] = {};
    u16 room = 0;
    r = GetU8(r, &result);
    // The length of the message depends on what was found. A failure ends after the result byte,
    // and channel 255 ends after the channel byte, so the two bytes 0, 255 are a complete answer.
    // Reading the name and room regardless would overrun and discard it.
    if (result == 0) {
        r = GetU8(r, &channel);
        if (channel != 255) {
            r = GetStr8(r, channelName);
            r = GetU16(r, &room);
        }
    }
    if (r.Overrun() || !ownInfo) return;
    // The answer does not repeat the name searched for, so it is taken from the find box of the
    // view the player is in. Inside a room there is no such box and the name stays empty.
    const u16 where = ownInfo->room;
    std::string id = where == PlayerInfo::kRoomNone   ? ViewOr(views_.channel).FindText()
                     : where == PlayerInfo::kRoomInLobby ? ViewOr(views_.lobby).FindText()
                                                         : "";
    std::string text;
    if (result == 0) {
        // Channel 255 has to be tested first, because then room was never read and still holds 0,
        // which would pass for the first room. Room numbers count from 0 on the wire and from 1 on
        // screen: room 4 is shown as 5.
        if (channel == 255) text = FormatChecked(Text("PANEL_SEARCH_CHANNEL"), {id.c_str()});
        else if (room == PlayerInfo::kRoomInLobby)
            text = FormatChecked(Text("PANEL_SEARCH_LOBBY"), {id.c_str(), channelName});
        else if (static_cast<s16>(room) >= 0)
            text = FormatChecked(Text("PANEL_SEARCH_ROOM"), {id.c_str(), channelName, room + 1});
    } else if (result == 3) {
        if (where == PlayerInfo::kRoomNone) text = Text("PANEL_SEARCH_C_FOUND_NOT_USER");
        else if (where == PlayerInfo::kRoomInLobby) text = Text("PANEL_SEARCH_L_FOUND_NOT_USER");
    }
    ShowNotice(plat::Cp949Cut(text, kFindTextBytes).c_str(), MessageBoxKind::Ok);
}

// ---- WhisperResult (19) ----

void CTitleManager::OnWhisperResult(ByteReader r) {
    u8 result = 0;
    char target[120] = {};
    r = GetU8(r, &result);
    r = GetStr8(r, target);
    if (r.Overrun() || !ownInfo) return;
    std::string text;
    // Two results are told to the player; any other, success included, returns without a line.
    if (result == 3) text = Text("PANEL_FOUND_NOT_ID");
    else if (result == 8) text = FormatChecked(Text("SYSTEM_OTHER_USER_WHISPER_REFUSE"), {target});
    else return;
    const Page page = CurrentPage();
    // The player's location decides first and the page second, as in OnChatMessage. In the lobby a
    // page without this chat shows nothing; in a room the client state chooses between the chat
    // view and the race display.
    if (ownInfo->room == PlayerInfo::kRoomInLobby) {
        if (page == Page::Lobby || page == Page::ItemShop) ViewOr(views_.Chat(page)).AddSystemLine(text.c_str());
    } else if (ownInfo->room != PlayerInfo::kRoomNone) {
        const ClientState state = State();
        if (state == ClientState::Title && (page == Page::GameRoom || page == Page::ItemShop))
            ViewOr(views_.Chat(page)).AddSystemLine(text.c_str());
        else if (state == ClientState::Game) PostRaceLine(text.c_str(), RaceLineColour::System);
    }
}

// ---- WhisperReceived (20) ----

void CTitleManager::OnWhisperReceived(ByteReader r) {
    char sender[24] = {};
    char text[60] = {};
    r = GetStr8(r, sender);
    r = GetStr8(r, text);
    if (r.Overrun() || !ownInfo) return;
    const Page page = CurrentPage();
    const char* own = ownInfo->nickname;
    // The chat views get the names and the text separately, while the race display takes a single
    // finished line, so there the sender and the text are formatted together first.
    if (ownInfo->room == PlayerInfo::kRoomInLobby) {
        if (page == Page::Lobby || page == Page::ItemShop) ViewOr(views_.Chat(page)).AddWhisperLine(own, sender, own, text);
    } else if (ownInfo->room != PlayerInfo::kRoomNone) {
        const ClientState state = State();
        if (state == ClientState::Title && (page == Page::GameRoom || page == Page::ItemShop))
            ViewOr(views_.Chat(page)).AddWhisperLine(own, sender, own, text);
        else if (state == ClientState::Game)
            PostRaceLine(FormatChecked(Text("PD_GAME_WHISPER"), {sender, text}).c_str(), RaceLineColour::Whisper);
    }
}

// ---- the typed line ----

void CTitleManager::ProcessChatInput(char* line) {
    if (!line || !ownInfo) return;
    const u32 now = plat::NowMs();
    // The first flood window opens with the first line typed, not when the manager is created.
    if (!floodStarted_) {
        floodStarted_ = true;
        floodStart_ = now;
    }
    ILobbyClient& client = ClientOr(services_.client);
    IRoomRequests& requests = RequestsOr(services_.roomRequests);
    const Page page = CurrentPage();
    // A text for the player on the page shown: a system line on the chat
    // pages, a race line of colour 2 in the race.
    auto tell = [&](const char* text) {
        if (IsChatPage(page)) ViewOr(views_.Chat(page)).AddSystemLine(text);
        else if (page == Page::Race) PostRaceLine(text, RaceLineColour::System);
    };

    // This stands before the counting, so lines typed during a block neither add to the flood
    // count nor start the block anew.
    if (client.ChatBlocked()) {
        tell(Text("SYSTEM_DOBAE_FILTER"));
        return;
    }
    if (floodCount_ >= kFloodLines) {
        if (now - floodStart_ >= kFloodWindowMs) {
            floodCount_ = 0;
            floodStart_ = now;
        } else {
            // The line that starts the block is dropped without a word.
            client.StartChatBlock(kChatBlockMs);
            return;
        }
    }
    // Counted before the line is examined, so blank lines and slash commands use up the allowance
    // as chat does.
    ++floodCount_;

    // The caller's buffer is changed in place. Neither value occurs inside a two-byte CP949
    // character, so working byte by byte cannot damage Korean text.
    for (char* p = line; *p; ++p)
        if (*p == '\n' || static_cast<unsigned char>(*p) == 0x80) *p = ' ';
    std::string_view text(line);
    // Besides dropping blank lines, this ensures that text[0] below exists.
    if (text.find_first_not_of(' ') == std::string_view::npos) return;
    // The slash must be the very first byte: " /w bob hi" with a leading blank goes out as
    // ordinary chat.
    if (text[0] != '/') {
        requests.SendChatRequest(0, line);
        return;
    }

    // The command's words: the first, the second, and the rest from the
    // third on, blanks kept inside it. A run of blanks parts two words as one
    // blank does ("/w  bob hi" whispers to bob).
    auto word = [](std::string_view& s, std::size_t limit) {
        // Takes the first word off s and leaves s at the start of the next one, or empty at the
        // end. The cut comes after s has moved on, so the tail of an overlong word is lost and
        // does not become the next word.
        std::size_t end = s.find(' ');
        std::string w(s.substr(0, end));
        const std::size_t next = end == std::string_view::npos ? end : s.find_first_not_of(' ', end);
        s = next == std::string_view::npos ? std::string_view() : s.substr(next);
        return plat::Cp949Cut(w, limit);
    };
    // The order of these calls matters, as each moves the cursor. "/W Bob hi there" gives "/w",
    // "Bob" and "hi there": only the command is lowered, because names are compared and sent as
    // typed.
    std::string_view cursor = text;
    const std::string first = plat::Cp949AsciiLower(word(cursor, kWordBytes));
    const std::string second = word(cursor, kWordBytes);
    const std::string rest = plat::Cp949Cut(cursor, kRestBytes);
    ClientSettings* settings = services_.settings;
    IClientSession* session = services_.session;

    if (first == "/w") {
        // Testing the rest alone also covers a missing name, since without a second word there is
        // no third.
        if (rest.empty() || second == ownInfo->nickname) return;
        requests.SendWhisperRequest(second.c_str(), rest.c_str());
    } else if (first == "/ar") {
        if (!settings) return;
        settings->autoReady = settings->autoReady ? 0 : 1;
        tell(Text(settings->autoReady ? "PD_AUTOREADY_ON" : "PD_AUTOREADY_OFF"));
        // Switching on takes effect at once when the player already sits in a room, but not for
        // the room master or for a player in state 2 or 3. Switching off sends nothing.
        if (page == Page::GameRoom && settings->autoReady && ownInfo->number != currentRoom.master &&
            ownInfo->state != 2 && ownInfo->state != 3)
            requests.SendPlayerStateRequest(3);
    } else if (first == "/di" || first == "/dl" || first == "/dc") {
        if (!session) return;
        // Each command has a bit of its own (1, 2 or 4), so the three can be switched
        // independently.
        session->ToggleDebugBits(first == "/di" ? 1 : first == "/dl" ? 2 : 4);
    } else if (first == "/go") {
        if (page != Page::Lobby || second.empty()) return;
        char* end = nullptr;
        // The whole word must be a number, so "12a" is refused, and a number too large for long
        // comes back as LONG_MAX and fails the range test. Players count rooms from 1: "/go 5"
        // joins index 4.
        long n = std::strtol(second.c_str(), &end, 10);
        if (!end || *end != '\0' || n < 1 || n > kRooms) return;
        ViewOr(views_.lobby).JoinRoom(static_cast<int>(n - 1));
    } else if (first == "/help") {
        if (!IsChatPage(page)) return;
        for (const char* key : {"SYSTEM_START_HELP_1", "SYSTEM_START_HELP_2", "SYSTEM_START_HELP_3",
                                "SYSTEM_START_HELP_4", "SYSTEM_START_HELP_5"})
            ViewOr(views_.Chat(page)).AddSystemLine(Text(key));
    } else if (first == "/t") {
        // Without a session there is no team mode, so the command is answered with the refusal
        // text.
        const bool teamMode = session && session->Room().teamMode == 1;
        if (page == Page::GameRoom) {
            if (teamMode) requests.SendChatRequest(1, rest.c_str());
            else ViewOr(views_.gameRoomChat).AddSystemLine(Text("SYSTEM_GAMEROOM_TEAMCHAT_WRONG"));
        } else if (page == Page::Race) {
            if (teamMode) requests.SendChatRequest(1, (second + " " + rest).c_str());
            else PostRaceLine(Text("SYSTEM_GAMEROOM_TEAMCHAT_WRONG"), RaceLineColour::System);
        } else if (page == Page::Lobby || page == Page::ItemShop) {
            ViewOr(views_.Chat(page)).AddSystemLine(Text("SYSTEM_LOBBY_TEAMCHAT_WRONG"));
        }
    } else {
        // The item shop shows its own output, so its wrong command goes there.
        if (page == Page::Lobby || page == Page::ItemShop) ViewOr(views_.Chat(page)).AddSystemLine(Text("SYSTEM_WRONG_COMMAND"));
        else if (InRoom()) ViewOr(views_.gameRoomChat).AddSystemLine(Text("SYSTEM_WRONG_COMMAND"));
    }
}
