#pragma once
// What the title manager calls outside itself, as interfaces of exactly the
// operations its handlers use:
//   IMainFrame      the main frame's pages, login time-out, modeless box and
//                   close (client/services/FrameServices.h)
//   ITitleRequests  the lobby connection and the login road's requests
//   IRoomRequests   the requests of the other lobby messages
//   ILobbyClient    the client manager's operations: the game connection,
//                   the state change, the chat block, modal boxes, sounds,
//                   the emoticon cache and the expelled rooms
//   IClientSession  the client manager's values (state, room settings,
//                   observer flags, race seed, debug bits, race scene)
// and the data devices. The screens and popups it refreshes are its views
// (LobbyViews.h). The client manager wires the running client's services
// (CClientManager::TitleServicesOf); tests give recording fakes. A service
// left null is skipped: a request without a connection is lost.
#include "client/net/LobbyProtocol.h"
#include "client/services/ClientIds.h"
#include "platform/Types.h"

#include <cstddef>
#include <functional>

class IMainFrame;
class IClientSession;
class KInfoDatabase;
class KStringTable;
class KResourceManager;
class KSprite;
struct ClientSettings;

// The lobby requests of the login road (the network device's senders).
class ITitleRequests {
public:
    virtual ~ITitleRequests() = default;
    // The lobby connection to the launch parameters' server.
    virtual bool ConnectLobby(const char* host, int port) = 0;
    // The whisper and invitation refusals come from the settings.
    virtual void SendLoginRequest(const char* ticket, u8 force) = 0;
    virtual void SendChannelListRequest(u8 zero, u8 value) = 0;
    virtual void SendRoomListRequest(u8 channel, u16 first, u16 count) = 0;
    virtual void SendUserListRequest(u8 channel, u16 room, u16 first, u16 count) = 0;
    virtual void SendPartsListRequest(u16 first) = 0;
    virtual void SendEmoticonListRequest(u16 first) = 0;
    // The requests the caller lays out itself (CarListRequest,
    // EnterChannelListRequest, ObserverLoginRequest ...).
    virtual void SendToLobby(LobbyRequest type, const void* payload, std::size_t length) = 0;
};

// The lobby requests the other lobby messages send.
class IRoomRequests {
public:
    virtual ~IRoomRequests() = default;
    virtual void SendJoinChannelRequest(u8 channel, u16 car) = 0;
    virtual void SendLeaveChannelRequest() = 0;
    virtual void SendRoomDetailsRequest(u8 channel, u16 room) = 0;
    virtual void SendSelectMapRequest(u8 channel, u16 room, u16 map) = 0;
    virtual void SendChatRequest(u8 kind, const char* text) = 0;
    virtual void SendWhisperRequest(const char* target, const char* text) = 0;
    virtual void SendPlayerStateRequest(u8 state) = 0;
    virtual void SendCarListRequest() = 0;
    virtual void SendEnterChannelListRequest() = 0;
};

class ILobbyClient {
public:
    virtual ~ILobbyClient() = default;
    // The game connection: the address RaceStart gives, the connection with
    // its time probe and GameJoinRequest, its close.
    virtual void SetGameServer(const char* host, u32 port) = 0;
    virtual bool ConnectGameServer() = 0;
    virtual void CloseGame() = 0;
    virtual void SetState(ClientState state) = 0;
    // KViewport::SetWindowed(0): the full screen set again after a race.
    virtual void RestoreFullScreen() = 0;
    virtual void ShowMainWindow() = 0;
    // The chat block: a window timer of a fixed id on the main window; the
    // flag is down again when it fires.
    virtual bool ChatBlocked() = 0;
    virtual void StartChatBlock(u32 ms) = 0;
    virtual void PlayEffect(const char* name) = 0;
    virtual void ReleaseEmoticon(s32 id) = 0;
    virtual void PurgeEmoticons() = 0;
    virtual void AddExpelledRoom(u8 channel, u16 room, u32 serial) = 0;
    // The client manager's chat word filter.
    virtual bool FilterCatches(const char* text) = 0;
};

// Sprite archives of the own car and the lobby: loaded by the resource
// manager's sprite factory, recoloured with a palette of the car's set.
struct TitleSpriteLoader {
    std::function<KSprite*(const char* fileName)> load;
    std::function<bool(KSprite* sprite, int palette)> changePalette;
    std::function<void(KSprite* sprite)> free;
};

struct TitleServices {
    IMainFrame* frame = nullptr;
    ITitleRequests* requests = nullptr;
    IRoomRequests* roomRequests = nullptr;
    ILobbyClient* client = nullptr;
    IClientSession* session = nullptr;
    // The player's switches (auto ready, the window mode).
    ClientSettings* settings = nullptr;
    KInfoDatabase* info = nullptr;
    KStringTable* strings = nullptr;
    KResourceManager* resources = nullptr;
    TitleSpriteLoader sprites;
    // CEmoticonCache::Acquire(fileName, id, keep, boxShown): false when there
    // is no image.
    std::function<bool(const char* fileName, s32 id, u8 keep, bool* boxShown)> acquireEmoticon;
    // CExpelledRoomList::Find(channel, room, serial) found an entry.
    std::function<bool(u8 channel, u16 room, u32 serial)> isExpelled;
};
