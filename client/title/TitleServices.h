#pragma once
// What the title manager calls outside itself, as interfaces of exactly the
// operations it uses: the main frame's pages and message box, the lobby
// requests, and the screens' refresh operations. The client manager's wiring
// (TitleServicesOf) implements them over CMainFrame, CNetworkDevice and the
// screens; the tests give recording fakes. A service left null is skipped:
// a screen that does not exist yet has nothing to refresh.
#include "platform/Types.h"

#include <cstddef>
#include <functional>

struct ChannelInfo;
class KInfoDatabase;
class KStringTable;
class KResourceManager;
class KSprite;
class IRoomScreens;
class IRoomRequests;
class ILobbyClient;
class CClientManager;

// The main frame's page interface and its one modeless message box. The frame
// writes the trace of every page switch.
class ITitleFrame {
public:
    virtual ~ITitleFrame() = default;
    virtual u32 CurrentPage() const = 0;
    virtual void SetPage(u32 page) = 0;
    virtual bool StartLoginTimeout() = 0;
    virtual void StopLoginTimeout() = 0;
    virtual bool IsMessageBoxShown() const = 0;
    // CMessageBox kinds: 0 OK, 1 OK and Cancel, 2 notice a page switch does
    // not hide, 3 OK that closes the client.
    virtual void ShowMessageBox(const char* text, int kind) = 0;
    // The close of the main window; takes effect after the handler returns.
    virtual void Close() = 0;
};

// The lobby requests the title manager sends (the network device's senders).
class ITitleRequests {
public:
    virtual ~ITitleRequests() = default;
    // The whisper and invitation refusals come from the settings.
    virtual void SendLoginRequest(const char* ticket, u8 force) = 0;
    virtual void SendChannelListRequest(u8 zero, u8 value) = 0;
    virtual void SendRoomListRequest(u8 channel, u16 first, u16 count) = 0;
    virtual void SendUserListRequest(u8 channel, u16 room, u16 first, u16 count) = 0;
    virtual void SendPartsListRequest(u16 first) = 0;
    virtual void SendEmoticonListRequest(u16 first) = 0;
    // The requests the caller lays out itself (CarListRequest,
    // EnterChannelListRequest, ObserverLoginRequest ...).
    virtual void SendToLobby(u8 type, const void* payload, std::size_t length) = 0;
};

// The screen operations the lobby messages call.
class ILobbyScreens {
public:
    virtual ~ILobbyScreens() = default;
    virtual void ChannelClearChannels() = 0;  // CChannelScreen::ClearChannels
    virtual void ChannelAddChannel(const ChannelInfo& channel) = 0;  // CChannelScreen::AddChannel
    virtual void LobbyClearRooms() = 0;  // CLobbyScreen::ClearRooms
    virtual void LobbyClearUsers() = 0;  // CLobbyScreen::ClearUsers
    // RefreshCarPreview of the channel, lobby, item-shop and game-room screens.
    virtual void ChannelRefreshCarPreview() = 0;
    virtual void LobbyRefreshCarPreview() = 0;
    virtual void ItemShopRefreshCarPreview() = 0;
    virtual void GameRoomRefreshCarPreview() = 0;
    virtual void GarageEnter(int reload) = 0;  // CGarageScreen::Enter
    virtual void EmoticonShopEnter(int a, int b) = 0;  // CEmoticonShopScreen::Enter
};

// Sprite archives of the own car and the lobby: loaded by the resource
// manager's sprite factory, recoloured with a palette of the car's set.
struct TitleSpriteLoader {
    std::function<KSprite*(const char* fileName)> load;
    std::function<bool(KSprite* sprite, int palette)> changePalette;
    std::function<void(KSprite* sprite)> free;
};

struct TitleServices {
    ITitleFrame* frame = nullptr;
    ITitleRequests* requests = nullptr;
    ILobbyScreens* screens = nullptr;
    KInfoDatabase* info = nullptr;
    KStringTable* strings = nullptr;
    KResourceManager* resources = nullptr;
    TitleSpriteLoader sprites;
    // CEmoticonCache::Acquire(fileName, id, keep): false when there is no image.
    std::function<bool(const char* fileName, s32 id, u8 keep)> acquireEmoticon;
    // CExpelledRoomList::Find(channel, room, serial) found an entry.
    std::function<bool(u8 channel, u16 room, u32 serial)> isExpelled;
    // The client manager's observer flag (never set in this client).
    std::function<bool()> observer;

    // ---- the lobby messages past the login road (LobbyServices.h) ----
    IRoomScreens* roomScreens = nullptr;
    IRoomRequests* roomRequests = nullptr;
    ILobbyClient* client = nullptr;
    // The client manager's room settings, state, flags and race scene.
    CClientManager* manager = nullptr;
};

// The services of the running client: adapters over the client manager's
// frame, network device, emoticon cache and expelled-room list (looked up at
// each call, as some are created after the title manager), and its data
// devices and sprite factory. The lobby screens are not wired yet.
TitleServices ClientTitleServices();
