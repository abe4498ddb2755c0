/*
 * Extends TitleTest with a text table, a request sender, a client and a race scene that share one
 * log, so a test can check the order of effects across all of them. SetUp writes and loads the
 * texts, gives the manager its scene and hands the services to the title. A test then calls
 * InLobby or InRoom to place the player and empty the log, runs a handler and compares what was
 * logged. The fakes do no real work beyond the few fields they keep, such as the chat block and
 * the manager's state.
 */
#pragma once
// The title manager of TitleFixture.h with the lobby messages' services:
// recording fakes of the requests and the client (every call into the same
// log), the client manager's race scene a recording one, and a text table
// whose texts name their keys.
#include "client/manager/CClientManager.h"
#include "client/services/RaceServices.h"
#include "tests/client/TitleFixture.h"

#include <string>

namespace titletest {

// Each line is the call's name without "Send", then its arguments separated by blanks.
// std::to_string prints a u8 as a number, not as a character.
class FakeRoomRequests : public IRoomRequests {
public:
    explicit FakeRoomRequests(Log& log) : log_(log) {}
    void SendJoinChannelRequest(u8 c, u16 car) override {
        Add("JoinChannelRequest " + std::to_string(c) + " " + std::to_string(car));
    }
    void SendLeaveChannelRequest() override { Add("LeaveChannelRequest"); }
    void SendRoomDetailsRequest(u8 c, u16 room) override {
        Add("RoomDetailsRequest " + std::to_string(c) + " " + std::to_string(room));
    }
    // The map is printed as a signed 16-bit value, so 0xFFFF reads "-1" while 5 stays "5".
    void SendSelectMapRequest(u8 c, u16 room, u16 map) override {
        Add("SelectMapRequest " + std::to_string(c) + " " + std::to_string(room) + " " +
            std::to_string(static_cast<s16>(map)));
    }
    // The brackets mark where the text begins and ends, so an empty text or a trailing blank
    // shows: kind 1 with no text gives "ChatRequest 1 []".
    void SendChatRequest(u8 kind, const char* text) override {
        Add("ChatRequest " + std::to_string(kind) + " [" + text + "]");
    }
    void SendWhisperRequest(const char* target, const char* text) override {
        Add(std::string("WhisperRequest ") + target + " [" + text + "]");
    }
    void SendPlayerStateRequest(u8 state) override { Add("PlayerStateRequest " + std::to_string(state)); }
    void SendCarListRequest() override { Add("CarListRequest"); }
    void SendEnterChannelListRequest() override { Add("EnterChannelListRequest"); }

private:
    void Add(std::string s) { log_.push_back(std::move(s)); }
    Log& log_;
};

class FakeLobbyClient : public ILobbyClient {
public:
    explicit FakeLobbyClient(Log& log) : log_(log) {}
    void SetGameServer(const char* host, u32 port) override {
        Add(std::string("game.address ") + host + " " + std::to_string(port));
    }
    // The attempt is logged before the answer is given, so a refused connection leaves the same
    // line as a successful one.
    bool ConnectGameServer() override {
        Add("game.connect");
        return connects;
    }
    void CloseGame() override { Add("game.close"); }
    void SetState(ClientState state) override {
        Add("state " + std::to_string(ToInt(state)));
        // Writes the field directly and does not run CClientManager::SetState, so the side effects
        // of a real change, such as stopping the interface timer, do not happen. With no manager
        // set, only the log line remains.
        if (manager) manager->state = state;
    }
    void RestoreFullScreen() override { Add("fullscreen"); }
    void ShowMainWindow() override { Add("window.show"); }
    bool ChatBlocked() override { return blocked; }
    // The duration is only logged. No clock ends the block; it holds until the test clears
    // blocked.
    void StartChatBlock(u32 ms) override {
        Add("block " + std::to_string(ms));
        blocked = true;
    }
    void PlayEffect(const char* name) override { Add(std::string("effect ") + name); }
    void ReleaseEmoticon(s32 id) override { Add("release " + std::to_string(id)); }
    void PurgeEmoticons() override { Add("purge"); }
    void AddExpelledRoom(u8 c, u16 room, u32 serial) override {
        Add("expelled " + std::to_string(c) + " " + std::to_string(room) + " " + std::to_string(serial));
    }
    // Matches part of a text and minds the case: "a badword!" is caught, "Badword" is not. The
    // text must not be null, and the question is not logged.
    bool FilterCatches(const char* text) override { return std::string(text).find("badword") != std::string::npos; }

    // The answer of ConnectGameServer; set it to false to test the failure path.
    bool connects = true;
    bool blocked = false;
    // Borrowed; SetUp points it at the fixture's manager.
    CClientManager* manager = nullptr;

private:
    void Add(std::string s) { log_.push_back(std::move(s)); }
    Log& log_;
};

class RecordingScene : public IGameScene {
public:
    explicit RecordingScene(Log& log) : log_(log) {}
    KPacketListener* Listener() override { return nullptr; }
    void Update(float) override {}
    void Render(KViewport*) override {}
    void Reset() override {}
    void ComputeRanks() override {}
    // The format is logged as it arrives, with its placeholders unfilled, so the test sees which
    // text was chosen, not the finished sentence.
    void OnPlayerLeft(u8 slot, const char* format) override {
        log_.push_back("scene.left " + std::to_string(slot) + " " + format);
    }
    bool HasDisplay() const override { return true; }
    int DisplayLineCount() const override { return lines; }
    void AddChatLine(const ChatLine& line) override {
        // The colour kind is joined to the first word: kind 2 with "hi" gives "race2 hi".
        log_.push_back("race" + std::to_string(line.colourKind) + " " + line.text);
        ++lines;
    }
    // Only ever grows, as if no line left the display.
    int lines = 0;

private:
    Log& log_;
};

class LobbyTest : public TitleTest {
protected:
    void SetUp() override {
        // Must come first: the log, manager, title and folder used below belong to the base
        // fixture.
        TitleTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only. Without this check
        // the lines below would go on with a half-built fixture.
        if (HasFatalFailure()) return;
        // Texts that say their key; formats with their placeholders.
        std::vector<std::pair<std::string, std::string>> texts;
        // Each of these texts equals its key, so a test can name the key it expects in a box or
        // chat line.
        for (const char* key :
             {"PANEL_ROOM_USER_FULL", "PANEL_CANNOT_JOIN_CHANNEL", "PANEL_ALREADY_DESTROY_ROOM", "PANEL_ALREADY_PLAY_GAME",
              "PANEL_WRONG_PASSWORD", "PANEL_CAN_NOT_MAKE_ROOM", "PANEL_FOUND_NOT_GAME_SERVER", "PANEL_NOT_YET_USER_READY",
              "PANEL_WRONG_TEAM", "PANEL_WRONG_USER_COUNT", "PANEL_FOUND_NOT_ID", "SYSTEM_OTHER_USER_INVITE_REFUSE",
              "PANEL_TARGET_FOUND_NOT_BAN_USER", "PANEL_ONLY_LEADER_CAN_BAN", "PANEL_SMALL_VOTE_USER",
              "PANEL_DBNOT_FOUND_ID", "PANEL_112_DBERR", "PANEL_HAVE_NOT_MONEY", "PANEL_FULL_ITEMSLOT",
              "PANEL_ALREADY_HAD_CAR", "PANEL_WRONG_CAR_RANK", "PANEL_CAR_FULL", "PANEL_BUY_DBERR",
              "PANEL_EVENT_LIMIT_BUY", "PANEL_ALREADY_HAD_PARTS", "PANEL_HAVE_NOT_CAR_TO_ATTACH",
              "PANEL_PARTS_IS_FULL_UP", "PANEL_ALREADY_HAVE_COLOR", "PANEL_EMOT_FULL", "PANEL_BAN_USER",
              "PANEL_FAILED_CONNECT_GAMER_SERVER", "PANEL_DISCONNECT_GAME_SERVER", "PANEL_DISCONNECT_GAMESRVR_HISTORY",
              "PANEL_DISCONNECT_GAMESRVR_NOINPUT", "PANEL_SEARCH_C_FOUND_NOT_USER", "PANEL_SEARCH_L_FOUND_NOT_USER",
              "PANEL_EVENT_LIMIT_PLAYCOUNT", "SYSTEM_INSULT_FILTER", "SYSTEM_DOBAE_FILTER", "PD_AUTOREADY_ON",
              "PD_AUTOREADY_OFF", "SYSTEM_START_HELP_1", "SYSTEM_START_HELP_2", "SYSTEM_START_HELP_3",
              "SYSTEM_START_HELP_4", "SYSTEM_START_HELP_5", "SYSTEM_GAMEROOM_TEAMCHAT_WRONG",
              "SYSTEM_LOBBY_TEAMCHAT_WRONG", "SYSTEM_WRONG_COMMAND", "SYSTEM_FAIL_SYNC_GAME_EXIT",
              "SYSTEM_USER_GAME_EXIT", "SYSTEM_112_RECEIPT", "PD_FOOTBALL", "PD_BATTLE", "PD_SINGLE", "PD_TEAM1",
              "PD_GAMETYPE_ITEM_DUNGBOMB", "PD_GAMETYPE_ITEM_MISSLE", "PD_GAMETYPE_ITEM", "PD_GAMETYPE_NOITEM",
              "MAP_T1"})
            texts.emplace_back(key, key);
        // From here on the texts are formats. The order and kind of their placeholders must match
        // the arguments the handlers pass.
        texts.emplace_back("SYSTEM_OTHER_USER_WHISPER_REFUSE", "%s refuses whispers");
        texts.emplace_back("PANEL_SEARCH_CHANNEL", "%s is on the channel list");
        texts.emplace_back("PANEL_SEARCH_LOBBY", "%s is in the lobby of %s");
        // Two strings and then a number: "Ann", "Free" and 5 give "Ann is in Free, room 5".
        texts.emplace_back("PANEL_SEARCH_ROOM", "%s is in %s, room %d");
        texts.emplace_back("PD_GAME_WHISPER", "[w] %s : %s");
        texts.emplace_back("PD_NORMAL_NOTICE", "[Notice] %s");
        texts.emplace_back("PD_PANEL_NOTICE", "Notice: %s");
        texts.emplace_back("SYSTEM_112_NOTIFY", "reported %s");
        texts.emplace_back("SYSTEM_MODIFY_GAME", "now %s");
        texts.emplace_back("SYSTEM_MODIFY_GAME_MODE", "mode %s");
        // A format of the data with a conversion it has no argument for.
        texts.emplace_back("PANEL_SEARCH_BAD", "%s %s %d %n");
        const std::string file = base_ + "/lobby_texts.dat";
        // Stops SetUp if the file cannot be written, before anything is loaded from it.
        ASSERT_TRUE(fixtures::WriteFile(file, fixtures::StringTableText(texts)));
        lobbyStrings.Load(file);

        // The manager owns the scene, so tests read its calls through the shared log.
        manager.scene = std::make_unique<RecordingScene>(log);
        client.manager = &manager;
        // Starts from a copy of the services TitleTest set, so those not replaced below stay in
        // force.
        TitleServices s = title->Services();
        s.strings = &lobbyStrings;
        s.roomRequests = &roomRequests;
        s.client = &client;
        // Captures the fixture, so a test can switch expelled on after SetUp. Only room 5 of
        // channel 0 with serial 55 matches; the same room with serial 56 counts as a different
        // one.
        s.isExpelled = [this](u8 c, u16 room, u32 serial) {
            return expelled && c == 0 && room == 5 && serial == 55;
        };
        // The changes above were made to a local copy and take effect only with this call.
        title->SetServices(s);
        std::strcpy(title->ownInfo->nickname, "Me");
    }

    // The player in channel 0's lobby as user 2, with an empty log.
    void InLobby(u32 page = 3) {
        title->ownInfo->channel = 0;
        title->ownInfo->room = PlayerInfo::kRoomInLobby;
        title->ownInfo->number = 2;
        frame.page = page;
        // Comes last, so the log starts with what the test itself causes.
        TakeLog();
    }
    // The player in room 5 of channel 0 in slot 1 (the master in slot 0), in
    // the TITLE state.
    void InRoom(u32 page = 4) {
        title->ownInfo->channel = 0;
        title->ownInfo->room = 5;
        // The own number is the slot index here, and must agree with the slot filled in below
        // under the same nickname.
        title->ownInfo->number = 1;
        title->ownInfo->state = 1;
        title->currentRoom.room = 5;
        // Differs from the own number 1, so the player is not the master; a test of the master's
        // rights has to change one of them.
        title->currentRoom.master = 0;
        // Kept equal to the number of slots filled below.
        title->currentRoom.players = 2;
        for (int s : {0, 1}) {
            title->roomSlots[s].occupied = 1;
            title->roomSlots[s].number = static_cast<u16>(s);
            // The reference is needed to write into the slot; a plain copy would leave the entries
            // as they were.
            for (auto& e : title->roomSlots[s].emoticons) e = -1;
        }
        std::strcpy(title->roomSlots[0].nickname, "Host");
        std::strcpy(title->roomSlots[1].nickname, "Me");
        frame.page = page;
        TakeLog();
    }

    KStringTable lobbyStrings;
    // Bound to the base fixture's log, which exists by then because base members are constructed
    // first.
    FakeRoomRequests roomRequests{log};
    FakeLobbyClient client{log};
    bool expelled = false;
};

}  // namespace titletest
