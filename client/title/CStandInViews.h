#pragma once
// The running client's stand-ins for the screens that do not exist yet: the
// lobby, the game room and the three chat outputs write every call the lobby
// messages make on them as one "screen" trace event (op, page, fields), which
// the end-to-end tests read; the other views do nothing (their default
// bodies). Fill puts them into a LobbyViews before the screens are created,
// so that a screen registering itself replaces its own stand-in only.
#include "client/title/LobbyViews.h"

#include <initializer_list>
#include <string>

class CStandInViews {
public:
    CStandInViews();
    void Fill(LobbyViews& views);

private:
    class Lobby final : public ILobbyView {
    public:
        void AddRoomRow(const RoomInfo& room) override;
        void UpdateRoom(const RoomInfo& room) override;
        void RemoveRoomRow(u16 room) override;
        void AddUser(const LobbyUserInfo& user) override;
        void RemoveUser(const char* name) override;
        void JoinRoom(int index) override;
        void PostMakeRoom() override;
    };
    class GameRoom final : public IGameRoomView {
    public:
        void LoadMapPreview(int map) override;
        void Enter(bool reloadSlots, int previousPage) override;
        void SetPlayer(const PlayerInfo& player, int redraw) override;
        void RemovePlayer(int slot, int newMaster) override;
        void SetSlotState(int slot, int state) override;
    };
    class Chat final : public IChatView {
    public:
        explicit Chat(Page page) : page_(page) {}
        void AddLine(const char* text, bool own) override;
        void AddTeamLine(const char* text, bool own) override;
        void AddWhisperLine(const char* ownName, const char* sender, const char* target, const char* text) override;
        void AddSystemLine(const char* text) override;

    private:
        Page page_;
    };

    Lobby lobby_;
    GameRoom gameRoom_;
    Chat lobbyChat_, gameRoomChat_, itemShopChat_;
};
