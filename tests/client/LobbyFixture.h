#pragma once
// The title manager of TitleFixture.h with the lobby messages' services:
// recording fakes of the screens, the requests and the client (every call
// into the same log), a client manager for the room settings and state with a
// recording race scene, and a text table whose texts name their keys.
#include "client/manager/CClientManager.h"
#include "client/services/RaceServices.h"
#include "client/title/LobbyServices.h"
#include "tests/client/TitleFixture.h"

#include <string>

namespace titletest {

class FakeRoomScreens : public IRoomScreens {
public:
    explicit FakeRoomScreens(Log& log) : log_(log) {}
    void ChatAddLine(u32 page, const char* text, bool own) override {
        Add("chat" + std::to_string(page) + (own ? " own " : " ") + text);
    }
    void ChatAddTeamLine(u32 page, const char* text, bool) override { Add("team" + std::to_string(page) + " " + text); }
    void ChatAddWhisperLine(u32 page, const char* ownName, const char* sender, const char* target,
                            const char* text) override {
        Add("whisper" + std::to_string(page) + " " + ownName + " " + sender + " " + target + " " + text);
    }
    void ChatAddSystemLine(u32 page, const char* text) override { Add("system" + std::to_string(page) + " " + text); }
    void LobbyAddRoomRow(const RoomInfo& r) override { Add("lobby.addRoom " + std::to_string(r.number)); }
    void LobbyUpdateRoom(const RoomInfo& r) override { Add("lobby.updateRoom " + std::to_string(r.number)); }
    void LobbyRemoveRoomRow(u16 room) override { Add("lobby.removeRoom " + std::to_string(room)); }
    void LobbyAddUser(const LobbyUserInfo& u) override { Add(std::string("lobby.addUser ") + u.name); }
    void LobbyRemoveUser(const char* name) override { Add(std::string("lobby.removeUser ") + name); }
    void LobbyJoinRoom(int index) override { Add("lobby.joinRoom " + std::to_string(index)); }
    void LobbyPostMakeRoom() override { Add("lobby.makeRoom"); }
    const char* ChannelFindText() override { return channelFind.c_str(); }
    const char* LobbyFindText() override { return lobbyFind.c_str(); }
    void RoomLoadMapPreview(int map) override { Add("room.map " + std::to_string(map)); }
    void RoomEnter(int a, int b) override { Add("room.enter " + std::to_string(a) + " " + std::to_string(b)); }
    void RoomRefreshPlayer(int slot) override { Add("room.refresh " + std::to_string(slot)); }
    void RoomSetPlayer(const PlayerInfo& p, int redraw) override {
        Add("room.setPlayer " + std::to_string(p.number) + " " + p.nickname + " " + std::to_string(redraw));
    }
    void RoomRemovePlayer(int slot, int master) override {
        Add("room.remove " + std::to_string(slot) + " " + std::to_string(master));
    }
    void RoomUpdateRoleButtons() override { Add("room.roles"); }
    void RoomSetSlotState(int slot, int state) override {
        Add("room.slotState " + std::to_string(slot) + " " + std::to_string(state));
    }
    void RoomApplyPlayerLimit() override { Add("room.limit"); }
    void RoomRefreshSlotColours() override { Add("room.colours"); }
    void RoomRefreshMasterSlots(int a, int b) override {
        Add("room.masters " + std::to_string(a) + " " + std::to_string(b));
    }
    void RoomRefreshOwnCar() override { Add("room.ownCar"); }
    void ItemShopRefreshMyItems(int slot, int sold) override {
        Add("itemshop.items " + std::to_string(slot) + " " + std::to_string(sold));
    }
    void CarShopEnable() override { Add("carshop.enable"); }
    void CarShopEnter(int a) override { Add("carshop.enter " + std::to_string(a)); }
    void GarageFilterCarsByClass() override { Add("garage.filter"); }
    void GarageRefreshPartsList() override { Add("garage.parts"); }
    void EmoticonShopEnable() override { Add("emoticonshop.enable"); }
    int FirstCarSelectedCar() override { return firstCar; }
    int FirstCarSelectedColour() override { return firstColour; }
    bool InvitationShown() override { return invitationShown; }
    void ShowInvitation(u16 room, const char* inviter, const char* message) override {
        Add("invitation " + std::to_string(room) + " " + inviter + " " + message);
    }
    bool InviteRefusedShown() override { return false; }
    void ShowInviteRefused(const char* name, const char* message) override {
        Add(std::string("inviteRefused ") + name + " " + message);
    }
    bool KickVoteShown() override { return voteShown; }
    void ShowKickVote(const char* target, const char* reason) override {
        Add(std::string("vote ") + target + " " + reason);
    }
    bool InviteListShown() override { return false; }
    void InviteListSetUser(u16 number, const LobbyUserInfo& u) override {
        Add("inviteList.set " + std::to_string(number) + " " + u.name);
    }
    void ShowInviteList() override { Add("inviteList.show"); }
    void ShowProfile(const PlayerInfo& p, bool own, bool canExpel) override {
        Add(std::string("profile ") + p.nickname + " " + std::to_string(own) + " " + std::to_string(canExpel));
    }
    void HideMapList() override { Add("maplist.hide"); }

    std::string channelFind, lobbyFind;
    int firstCar = -1, firstColour = 0;
    bool invitationShown = false, voteShown = false;

private:
    void Add(std::string s) { log_.push_back(std::move(s)); }
    Log& log_;
};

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
    void SendSelectMapRequest(u8 c, u16 room, u16 map) override {
        Add("SelectMapRequest " + std::to_string(c) + " " + std::to_string(room) + " " +
            std::to_string(static_cast<s16>(map)));
    }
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
    bool ConnectGameServer() override {
        Add("game.connect");
        return connects;
    }
    void CloseGame() override { Add("game.close"); }
    void SetState(u32 state) override {
        Add("state " + std::to_string(state));
        if (manager) manager->state = state;
    }
    void RestoreFullScreen() override { Add("fullscreen"); }
    void ShowMainWindow() override { Add("window.show"); }
    bool ChatBlocked() override { return blocked; }
    void StartChatBlock(u32 ms) override {
        Add("block " + std::to_string(ms));
        blocked = true;
    }
    bool RunModalBox(const char* text) override {
        Add(std::string("modal ") + text);
        return true;
    }
    void PlayEffect(const char* name) override { Add(std::string("effect ") + name); }
    void ReleaseEmoticon(s32 id) override { Add("release " + std::to_string(id)); }
    void PurgeEmoticons() override { Add("purge"); }
    void AddExpelledRoom(u8 c, u16 room, u32 serial) override {
        Add("expelled " + std::to_string(c) + " " + std::to_string(room) + " " + std::to_string(serial));
    }
    bool FilterCatches(const char* text) override { return std::string(text).find("badword") != std::string::npos; }

    bool connects = true;
    bool blocked = false;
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
    void OnPlayerLeft(u8 slot, const char* format) override {
        log_.push_back("scene.left " + std::to_string(slot) + " " + format);
    }
    bool HasDisplay() const override { return true; }
    int DisplayLineCount() const override { return lines; }
    void AddChatLine(const ChatLine& line) override {
        log_.push_back("race" + std::to_string(line.colourKind) + " " + line.text);
        ++lines;
    }
    int lines = 0;

private:
    Log& log_;
};

class LobbyTest : public TitleTest {
protected:
    void SetUp() override {
        TitleTest::SetUp();
        if (HasFatalFailure()) return;
        // Texts that say their key; formats with their placeholders.
        std::vector<std::pair<std::string, std::string>> texts;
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
        texts.emplace_back("SYSTEM_OTHER_USER_WHISPER_REFUSE", "%s refuses whispers");
        texts.emplace_back("PANEL_SEARCH_CHANNEL", "%s is on the channel list");
        texts.emplace_back("PANEL_SEARCH_LOBBY", "%s is in the lobby of %s");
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
        ASSERT_TRUE(fixtures::WriteFile(file, fixtures::StringTableText(texts)));
        lobbyStrings.Load(file);

        manager.scene = std::make_unique<RecordingScene>(log);
        client.manager = &manager;
        TitleServices s = title->Services();
        s.strings = &lobbyStrings;
        s.roomScreens = &roomScreens;
        s.roomRequests = &roomRequests;
        s.client = &client;
        s.manager = &manager;
        s.isExpelled = [this](u8 c, u16 room, u32 serial) {
            return expelled && c == 0 && room == 5 && serial == 55;
        };
        title->SetServices(s);
        std::strcpy(title->ownInfo->nickname, "Me");
    }

    // The player in channel 0's lobby as user 2, with an empty log.
    void InLobby(u32 page = 3) {
        title->ownInfo->channel = 0;
        title->ownInfo->room = PlayerInfo::kRoomInLobby;
        title->ownInfo->number = 2;
        frame.page = page;
        TakeLog();
    }
    // The player in room 5 of channel 0 in slot 1 (the master in slot 0), in
    // the TITLE state.
    void InRoom(u32 page = 4) {
        title->ownInfo->channel = 0;
        title->ownInfo->room = 5;
        title->ownInfo->number = 1;
        title->ownInfo->state = 1;
        title->currentRoom.room = 5;
        title->currentRoom.master = 0;
        title->currentRoom.players = 2;
        for (int s : {0, 1}) {
            title->roomSlots[s].occupied = 1;
            title->roomSlots[s].number = static_cast<u16>(s);
            for (auto& e : title->roomSlots[s].emoticons) e = -1;
        }
        std::strcpy(title->roomSlots[0].nickname, "Host");
        std::strcpy(title->roomSlots[1].nickname, "Me");
        frame.page = page;
        TakeLog();
    }

    KStringTable lobbyStrings;
    CClientManager manager;
    FakeRoomScreens roomScreens{log};
    FakeRoomRequests roomRequests{log};
    FakeLobbyClient client{log};
    bool expelled = false;
};

}  // namespace titletest
