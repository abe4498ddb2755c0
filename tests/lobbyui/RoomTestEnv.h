/*
 * Gives lobby tests a fixture whose outgoing traffic ends in two logs instead of on a connection.
 * SetUp puts the recording device into the manager, builds the frame and points the title's
 * services at the recorder and the session. A test then fills slots with Seat, calls OpenRoom to
 * set the room's values and enter its page, acts on the page or a popup, and compares the logs.
 * Both recorders write through references into vectors the fixture owns, so clearing such a vector
 * also clears what its recorder has gathered.
 */
#pragma once
// The game room's world: the lobby test world with the real dialogs, a
// network device that records every lobby frame it is given (the exact
// payload bytes), the title manager's room requests recorded, a small track
// list, and a room the tests seat players in.
#include "LobbyTestEnv.h"

#include "client/net/CNetworkDevice.h"
#include "lobbyui/CGameRoomScreen.h"

#include <string>
#include <vector>

namespace lobbytest {

class RoomTest : public LobbyTest {
protected:
    struct Frame {
        LobbyRequest type;
        std::vector<u8> payload;
        // Frames are equal only when the type and every payload byte match, so a test can compare
        // whole sequences of them.
        bool operator==(const Frame&) const = default;
    };
    class Net : public CNetworkDevice {
    public:
        Net(INetworkOwner& owner, std::vector<Frame>& sent) : CNetworkDevice(owner), sent_(sent) {}
        int SendToLobby(u8 type, const void* p, std::size_t n, int) override {
            const u8* b = static_cast<const u8*>(p);
            // The bytes are copied, so the caller may reuse its buffer once the call returns.
            sent_.push_back({LobbyRequest(type), std::vector<u8>(b, b + n)});
            // Reports the payload size plus 4 as the count sent: a 3 byte payload gives 7.
            return static_cast<int>(n + 4);
        }

    private:
        std::vector<Frame>& sent_;
    };
    // The title manager's own requests (its chat input's commands).
    class RoomRequests : public IRoomRequests {
    public:
        explicit RoomRequests(std::vector<std::string>& log) : log_(log) {}
        // The requests with empty bodies leave no trace in the log; only chat and whisper can be
        // checked there.
        void SendJoinChannelRequest(u8, u16) override {}
        void SendLeaveChannelRequest() override {}
        void SendRoomDetailsRequest(u8, u16) override {}
        void SendSelectMapRequest(u8, u16, u16) override {}
        void SendChatRequest(u8 kind, const char* text) override {
            // The kind is written as a number: kind 1 with the text "hi" logs "chat 1 hi".
            log_.push_back("chat " + std::to_string(kind) + " " + text);
        }
        void SendWhisperRequest(const char* target, const char* text) override {
            log_.push_back(std::string("whisper ") + target + " " + text);
        }
        void SendPlayerStateRequest(u8) override {}
        void SendCarListRequest() override {}
        void SendEnterChannelListRequest() override {}

    private:
        std::vector<std::string>& log_;
    };

    void SetUp() override {
        LobbyTest::SetUp();
        // Each key stands as its own text, so a test can tell from a shown text which key was
        // looked up.
        for (const char* key : {"PANEL_CANNOT_GO_BY_LIMITTIME", "PANEL_NOT_YET_USER_READY", "PANEL_WRONG_TEAM",
                                "PANEL_WRONG_USER_COUNT", "PANEL_ALREADY_DESTROY_ROOM", "PANEL_ALREADY_PLAY_GAME",
                                "PANEL_ROOM_USER_FULL", "PANEL_112_NOT_NOTIFY", "PD_CHAT_TYPE_ALL", "PD_CHAT_TYPE_TEAM",
                                "PD_INVITE_MSG", "SYSTEM_GAMEROOM_TEAMCHAT_WRONG", "MAP_1", "MAP_2", "MAP_0", "MAP_11",
                                "EASY", "HARD"})
            strings[key] = key;
        // These two replace what the loop has just stored, so they have to follow it.
        strings["PD_CHAT_TYPE_ALL"] = "All";
        strings["PD_CHAT_TYPE_TEAM"] = "Team";
        LoadTexts();
        manager.network = std::make_unique<Net>(manager, sent);
        CTitleManager& t = *manager.title;
        t.ownInfo = new PlayerInfo();
        MakeFrame();
        // Its titles come from the text table.
        t.ParseMapList(Bytes(fixtures::MapListText({{1, "track01", "MAP_1", "EASY", 0, "N"},
                                                     {0, "random", "MAP_0", "EASY", 0, "N"},
                                                     {2, "track02", "MAP_2", "HARD", 0, "Y"},
                                                     {11, "soccer01", "MAP_11", "EASY", 1, "N"},
                                                     {12, "soccer02", "MAP_11", "HARD", 1, "N"}})));
        // Only two entries are changed in the set taken from the title; the rest go back as they
        // were.
        TitleServices s = t.Services();
        s.roomRequests = &roomRequests;
        s.session = &session;
        t.SetServices(s);
    }

    static std::vector<unsigned char> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

    CTitleManager& Title() { return *manager.title; }
    CGameRoomScreen& Room() { return *static_cast<CGameRoomScreen*>(frame->GetPage(Page::GameRoom)); }
    // The template parameter hides the global Popup, hence the slot's type is written ::Popup. The
    // cast is unchecked: the class named must be the one that slot holds.
    template <class Popup>
    Popup& PopupOf(::Popup slot) {
        return *static_cast<Popup*>(frame->GetPopup(slot));
    }

    // Seats a player in room slot n (the own record too when own).
    PlayerInfo& Seat(int n, const char* name, u8 state, bool own = false) {
        PlayerInfo& p = Title().roomSlots[n];
        // Clearing first keeps anything of a slot's earlier player from staying when it is seated
        // again.
        p.Zero();
        // A name too long for the field is cut to fit and still ends in a null.
        std::snprintf(p.nickname, sizeof p.nickname, "%s", name);
        p.occupied = 1;
        p.state = state;
        p.number = static_cast<u16>(n);
        p.channel = 2;
        // The same room number that OpenRoom gives the current room.
        p.room = 5;
        // The own record is a copy: changes made later through the returned reference reach the
        // slot but not ownInfo.
        if (own) {
            *Title().ownInfo = p;
            Title().ownInfo->currentCarId = p.car.carId;
        }
        return p;
    }
    // The room: its master, maximum, mode; then the room page entered anew.
    void OpenRoom(int master, int maximum, GameMode mode = GameMode::Race, u32 teamMode = 0) {
        Title().currentRoom.master = static_cast<u16>(master);
        Title().currentRoom.maximum = static_cast<u8>(maximum);
        Title().currentRoom.room = 5;
        session.Room().gameMode = mode;
        session.Room().teamMode = teamMode;
        // Going by way of the lobby makes this a change of page even when the room is already
        // shown.
        frame->SetPage(Page::Lobby);
        frame->SetPage(Page::GameRoom);
        Room().Enter(true, static_cast<int>(ToInt(Page::Lobby)));
        Pump();
        // Cleared after the pump, so what entering the room sent or raised is dropped and a test
        // sees just its own results. titleRequests is not cleared here.
        sent.clear();
        events.clear();
    }

    std::vector<Frame> sent;
    std::vector<std::string> titleRequests;
    RoomRequests roomRequests{titleRequests};
};

}  // namespace lobbytest
