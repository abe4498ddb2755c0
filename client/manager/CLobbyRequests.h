#pragma once
// The title manager's requests in the running client: each goes to the
// client manager's network device (looked up at the call), the login request
// with the refusal switches of the settings.
#include "client/title/TitleServices.h"

class CClientManager;

class CLobbyRequests final : public ITitleRequests, public IRoomRequests {
public:
    explicit CLobbyRequests(CClientManager& manager) : manager_(manager) {}

    bool ConnectLobby(const char* host, int port) override;
    void SendLoginRequest(const char* ticket, u8 force) override;
    void SendChannelListRequest(u8 zero, u8 value) override;
    void SendRoomListRequest(u8 channel, u16 first, u16 count) override;
    void SendUserListRequest(u8 channel, u16 room, u16 first, u16 count) override;
    void SendPartsListRequest(u16 first) override;
    void SendEmoticonListRequest(u16 first) override;
    void SendToLobby(LobbyRequest type, const void* payload, std::size_t length) override;

    void SendJoinChannelRequest(u8 channel, u16 car) override;
    void SendLeaveChannelRequest() override;
    void SendRoomDetailsRequest(u8 channel, u16 room) override;
    void SendSelectMapRequest(u8 channel, u16 room, u16 map) override;
    void SendChatRequest(u8 kind, const char* text) override;
    void SendWhisperRequest(const char* target, const char* text) override;
    void SendPlayerStateRequest(u8 state) override;
    void SendCarListRequest() override;
    void SendEnterChannelListRequest() override;

private:
    CClientManager& manager_;
};
