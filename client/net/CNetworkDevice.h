#pragma once
// The client's one door to the two servers: it connects, polls and closes the
// engine's lobby and game connections and has one sender per lobby request.
//
// Every sender is one row of the request table (type, field layout, what it
// does to the keep-alive clock) and one call of the shared payload writer,
// which sizes the payload in size_t, lays the fields out little-endian with
// the byte-buffer writers and hands it to SendToLobby. A text field ("str8")
// is a length byte and at most 255 bytes, cut at a CP949 character boundary
// (a text with a 16-bit count, a report's evidence, at most 2048 bytes);
// no payload passes 4092 bytes, so no frame passes 4096. Sending reports
// nothing: a request on a closed connection is lost, as the servers expect.
// The type bytes are those of LobbyProtocol.h and GameProtocol.h.
#include "client/net/LobbyProtocol.h"
#include "client/services/ClientIds.h"
#include "platform/Types.h"

#include <cstddef>
#include <functional>

class KConnection;
class IGameScene;

// What the senders use of the device's owner (the client manager): its state
// and keep-alive clock, its observer flag, the own location from the title
// manager's own record, the word filter, a text and the race scene for the
// whisper's echo in a race.
class INetworkOwner {
public:
    virtual ~INetworkOwner() = default;
    virtual ClientState State() const = 0;
    virtual void ResetKeepAliveClock() = 0;
    virtual bool Observer() const = 0;
    // The own channel, room (0xFFFE the channel lobby, 0xFFFF none) and room
    // slot; 0, 0xFFFF and 0 before the own record exists.
    virtual void OwnLocation(u8& channel, u16& room, u8& slot) const = 0;
    // The word filter's verdict on a text.
    virtual bool FilterCatches(const char* text) = 0;
    virtual const char* Text(const char* key) const = 0;
    virtual IGameScene* Scene() = 0;
};

struct RoomSettingsArg {
    u8 itemKind = 0;  // 0 items, 1 no items
    u8 gameMode = 0;  // 0 race, 1 soccer, 2 battle
    u8 teamMode = 0;  // 0 individual, 1 red and blue teams
};

class CNetworkDevice {
public:
    static constexpr std::size_t kTicketBytes = 2048;
    static constexpr std::size_t kChatBytes = 52;
    static constexpr std::size_t kCarStateBytes = 30;
    static constexpr u16 kLoginVersion = 12;

    // What a sent request does to the client manager's keep-alive clock.
    enum class KeepAliveRule : u8 { No, Always, InTitle };

    explicit CNetworkDevice(INetworkOwner& owner) : owner_(owner) {}
    virtual ~CNetworkDevice();
    CNetworkDevice(const CNetworkDevice&) = delete;
    CNetworkDevice& operator=(const CNetworkDevice&) = delete;

    bool Attach(KConnection* lobby, KConnection* game);

    bool ConnectLobby(const char* host, int port);
    bool ConnectGame(const char* host, int port);
    void CloseLobby();
    void CloseGame();
    void CloseAll();
    bool PollLobby();
    bool PollGame();
    // -1 lobby lost (the game connection is then not polled), -2 game lost or
    // not open, 1 both fine.
    virtual int Poll();

    // Frames and scrambles a payload and sends it; -1 when it cannot go out.
    virtual int SendToLobby(u8 type, const void* payload, std::size_t length, int flags);
    virtual int SendToGame(u8 type, const void* payload, std::size_t length, int flags);

    void SetGameServerAddress(const char* host);
    const char* GameServerHost() const { return gameHost_; }
    void SetGameServerPort(u32 port) { gamePort_ = port; }
    u32 GameServerPort() const { return gamePort_; }
    const u8* CarStateRecord() const { return carState_; }

    // ---- lobby requests ----
    void SendKeepAlive();
    void SendLoginRequest(const char* ticket, u32 whisperRefusal, u32 inviteRefusal, u8 force);
    void SendJoinChannelRequest(u8 channel, u16 car);
    void SendJoinRoomRequest(u8 channel, u16 room, const char* password);
    void SendChannelListRequest(u8 zero, u8 value);
    void SendRoomListRequest(u8 channel, u16 first, u16 count);
    void SendUserListRequest(u8 channel, u16 room, u16 first, u16 count);
    void SendCreateRoomRequest(u8 channel, const char* name, const char* password, u8 maxPlayers,
                               const RoomSettingsArg& settings, const u8 itemSet[14], u16 map);
    void SendFindUserRequest(const char* name);
    void SendChangeRoomRequest(const char* name, const char* password, u8 maxPlayers, const RoomSettingsArg& settings,
                               const u8 itemSet[14], u16 map);
    void SendWhisperRequest(const char* target, const char* text);
    void SendRoomDetailsRequest(u8 channel, u16 room);
    void SendProfileRequest(u8 channel, u16 room, u16 user);
    void SendChatRequest(u8 kind, const char* text);
    void SendSetWhisperRefusal(u8 flag);
    void SendSetInviteRefusal(u8 flag);
    void SendInviteRequest(const char* target, const char* message);
    void SendRefuseInvitation(const char* inviter, const char* text);
    void SendKickVoteRequest(const char* target, const char* reason);
    void SendKickVoteAnswer(const char* name);
    void SendReportUserRequest(const char* first, const char* second, const char* text, u8 kind);
    void SendStartGameRequest();
    void SendPlayerStateRequest(u8 state);
    // Observer mode's expulsion, in place of KickVoteRequest: the target's number.
    void SendObserverKickRequest(u16 target);
    void SendSelectMapRequest(u8 channel, u16 room, u16 map);
    void SendBuyItemRequest(u8 item);
    void SendSellItemRequest(u8 slot);
    void SendChooseFirstCarRequest(u16 car, u8 colour);
    void SendBuyCarRequest(u16 car, u8 colour);
    void SendPartsListRequest(u16 first);
    void SendEquipPartsRequest(u16 car, u8 part, u8 count, const u8* bytes);
    void SendChangeColorRequest(u16 car, u8 colour);
    void SendSelectCarRequest(u16 car, u8 colour);
    void SendChangeTeamRequest(u8 team);
    void SendBuyPartRequest(u16 car, u8 part);
    void SendBuyEmoticonRequest(u16 emoticon);
    void SendEmoticonListRequest(u16 first);
    void SendAttachEmoticonRequest(u8 slot, u16 emoticon);
    void SendDetachEmoticonRequest(u8 slot);

    // ---- game-server messages of the client core ----
    void SendCarStateUpdate(u32 frame, u32 time, u8 car, float x, float z, float angle, float vx, float vz, u8 flags);

    // The whisper's echo in the lobby (the chat output of the screen the
    // player is on): own nickname, target, text. Installed by the lobby screens;
    // the echo of a caught text is given as a system line (target null).
    std::function<void(const char* target, const char* text)> whisperEcho;

    // One field of a request row.
    enum class Field : u8 { U8, U16, Str8, Chat52, Ticket2048, Bytes, Text16, Zero3 };
    struct Arg {
        u32 number = 0;
        const char* text = nullptr;
        const u8* bytes = nullptr;
        std::size_t count = 0;
        Arg(u32 n) : number(n) {}  // NOLINT: rows read as lists of values
        Arg(const char* t) : text(t) {}
        Arg(const u8* b, std::size_t n) : bytes(b), count(n) {}
    };

private:
    void ApplyKeepAlive(KeepAliveRule rule);
    // The shared payload writer: the fields of a row from the arguments.
    void SendRequest(LobbyRequest type, KeepAliveRule rule, std::initializer_list<Field> fields,
                     std::initializer_list<Arg> args);
    void OwnLocation(u8& channel, u16& room) const;

    INetworkOwner& owner_;
    KConnection* lobby_ = nullptr;
    KConnection* game_ = nullptr;
    u8 carState_[kCarStateBytes] = {};
    char gameHost_[32] = {};
    u32 gamePort_ = 0;
};
