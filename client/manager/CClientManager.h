#pragma once
// The client's central object: it creates and owns every device and manager,
// keeps the player's settings and the race-wide values, and runs the main tick
// with its fixed simulation step across the three states:
//   TITLE    the lobby screens; connections polled; KeepAlive every 120 s
//   LOADING  waiting for the game server (at most 30 s)
//   GAME     the race; the own car's state reported every 0.8 s
// One instance, owned by the application object from start-up until its exit
// deletes it (which writes drome.ini). The parts it drives reach it through
// the narrow interfaces it implements, handed to them at construction:
//   IFrameHost     the main frame (connections, state, texts, sounds, the
//                  friend manager's commands, screenshots)
//   INetworkOwner  the network device (state, keep-alive clock, observer
//                  flag, own location, word filter, the race scene)
//   IClientSession the lobby side (state, room settings, race seed, observer
//                  flags, debug bits, race scene, screenshot, screen mode)
//   ILobbyClient   the title manager's handlers (the game connection, the
//                  state change, chat block, modal box, sounds, emoticon
//                  cache, expelled rooms)
// The device objects exist from construction, so the references handed out
// stay valid; CreateDevices initialises them in the fixed order.
//
// The step is 40 ms, 38 or 42 ms while the race's time synchronisation
// adjusts it by -0.002 or +0.002 s. Tick runs every step that is due since
// the last one (unsigned millisecond differences, so the clock may wrap),
// then draws once if any ran; an update that returns non-zero has reset the
// frame timer itself and ends the catch-up.
#include "client/frame/IFrameHost.h"
#include "client/manager/CLobbyRequests.h"
#include "client/net/CNetworkDevice.h"
#include "client/services/ClientIds.h"
#include "client/services/ClientSession.h"
#include "client/services/FrameServices.h"
#include "client/services/FriendServices.h"
#include "client/services/RaceServices.h"
#include "client/settings/CSettingsFile.h"
#include "client/title/TitleServices.h"
#include "engine/root/KFrameTimer.h"
#include "engine/text/KWordFilter.h"
#include "platform/Geometry.h"
#include "platform/Types.h"

#include <memory>
#include <string>

class KEngine;
class KRenderer;
class KResourceManager;
class KSoundManager;
class KInfoDatabase;
class KStringTable;
class KViewport;
class KSprite;
class CTitleManager;
class CEmoticonCache;
class CExpelledRoomList;

class CClientManager : public KFrameTimer,
                       public IFrameHost,
                       public INetworkOwner,
                       public IClientSession,
                       public ILobbyClient {
public:
    static constexpr float kKeepAliveSeconds = 120.0f;
    static constexpr float kCarStateSeconds = 0.8f;
    static constexpr float kLoadingSeconds = 30.0f;
    static constexpr float kLobbyLostSeconds = 5.0f;

    // The race objects and the friend manager come from these factories; a
    // factory left empty makes the least form (client/services).
    explicit CClientManager(RaceFactory race = {}, FriendFactory friends = {});
    ~CClientManager() override;
    CClientManager(const CClientManager&) = delete;
    CClientManager& operator=(const CClientManager&) = delete;

    // The main frame (not owned) and its window, before InitSettings.
    void AttachFrame(IMainFrame* mainFrame, void* mainWindow);
    // Data directory (the executable's "\data"), drome.ini, the text table,
    // the friend manager.
    void InitSettings();
    // Every device in its fixed order; false after the failing device's box.
    bool CreateDevices();
    // One pass of the main loop: the steps that are due, then, in the states
    // the engine draws (LOADING, GAME), one frame when a step ran or the
    // window layer changed (the race chat typed into). Returns how long the
    // loop may wait for events before the next pass: until the next step
    // (the lobby screens draw on their own events and timers).
    u32 Tick();
    void SetState(ClientState state) override;
    bool ConnectGameServer() override;
    void SetActive(u8 active);
    void ToggleScreenMode() override;
    u8 ExtraEffectsOn() const override { return extraEffectsOn; }
    void SetExtraEffectsOn(u8 on) override { extraEffectsOn = on; }
    bool SaveScreenshot() override;
    CEmoticonCache* Emoticons() override { return emoticons.get(); }
    std::string WebShopAddress() const override { return webShopAddress; }
    // Text on the renderer's frame (the renderer's fonts and styles: 0 plain,
    // 1 outlined in black, 2 shadowed one pixel right and down).
    void DrawText(KRenderer* renderer, int x, int y, const char* text, u32 colour, int fontSize, int style);
    void DrawFps();
    void DrawDebugOverlay();
    void ResetRaceObjects();
    void ResetRaceClock();
    void PlayLobbyBgm();
    // Deletes the devices in their fixed order (the destructor calls it).
    void Shutdown();
    // The title manager's services in the running client: this manager's
    // frame, requests, operations and data devices (CreateDevices gives them
    // to the title manager before its Init).
    TitleServices TitleServicesOf();

    // The step in milliseconds: 40 + adjustment x 1000, rounded.
    u32 StepMs() const;
    // The path of drome.ini ("" before the resource manager exists).
    const char* SettingsPath();
    // Resets the fields to their defaults (device pointers untouched).
    void Reset();

    // ---- the state updates and renders (tests call them directly) ----
    int UpdateTitle(float dt);
    int UpdateLoading(float dt);
    int UpdateGame(float dt);
    void RenderLoading(KViewport* viewport);
    void RenderGame(KViewport* viewport);
    // Presents the renderer's frame and tells the main frame it is shown.
    void PresentEngineFrame();

    // ---- devices (owned unless said) ----
    std::unique_ptr<KEngine> engine;
    std::unique_ptr<KResourceManager> resources;
    std::unique_ptr<IGameScene> scene;
    std::unique_ptr<KSoundManager> sound;
    std::unique_ptr<CTitleManager> title;
    std::unique_ptr<ICarPhysics> physics;
    std::unique_ptr<IInputController> input;
    std::unique_ptr<CNetworkDevice> network;
    std::unique_ptr<KInfoDatabase> info;
    std::unique_ptr<IHistoryBuffer> history;
    std::unique_ptr<KStringTable> strings;
    KViewport* viewport = nullptr;  // owned; made by the resource manager
    std::unique_ptr<IFriendManager> friends;
    std::unique_ptr<CEmoticonCache> emoticons;
    std::unique_ptr<CExpelledRoomList> expelled;
    // The chat word filter the chat, the whisper echo and the room names are
    // asked about; nothing loads a list into it, so it catches nothing.
    KWordFilter wordFilter;
    // Sprite archives (the resource manager's sprite loader makes them).
    KSprite* loadingArchive = nullptr;
    KSprite* itemArchive = nullptr;
    KSprite* uiArchive = nullptr;
    KSprite* effectArchive = nullptr;
    KSprite* objectArchive = nullptr;
    KSprite* battleArchive = nullptr;

    // The main frame (not owned, AttachFrame) and the window values, the
    // rectangles recorded at start-up and at every move of the window (the
    // window has no frame of its own here, so the window rectangle is the
    // client area's on the desktop).
    IMainFrame* frame = nullptr;
    void* window = nullptr;
    void* instance = nullptr;
    plat::Rect windowRect, clientRect, clientScreenRect;
    // The web shop's page, from server.ini (start-up sets it).
    std::string webShopAddress;

    // ---- race-wide values ----
    u32 currentLatency = 0;
    float serverTime = 0.0f, clientTime = 0.0f;
    u8 active = 0;
    ClientSettings settings;  // windowed, music, effects, auto ready, the two refusals
    u8 extraEffectsOn = 1;
    u8 raceChatOpen = 0;
    ClientState state = ClientState::Title;
    float carStateClock = 0.0f;
    float keepAliveClock = 0.0f;
    u8 waiting = 0;
    u32 frameNumber = 0;
    const OwnCarRef* ownCar = nullptr;
    u32 carStateReportOn = 0;
    u32 randomState = 1;
    float stepAdjustment = 0.0f;
    u32 raceSeed = 0;
    s8 raceMusic = -1;
    u8 carPresent[8] = {};  // set by the race set-up for every car it creates
    RoomSettings room;
    u32 loadingPicture = 0;
    u32 initialLatency = 0;
    s32 frameDifference = 0;  // the time sync's frame difference in ms
    float loadingClock = 0.0f;
    float lobbyLostClock = 0.0f;
    u32 raceMapMode = 0;
    u8 debugFlags = 0;
    u8 observer = 0;
    u8 watchedCar = 254;
    u8 observerPresent = 0;

    // The number of frames of the loading archive's "load" animation.
    u32 LoadingFrameCount() const;

    // ---- IFrameHost ----
    void CloseGame() override;
    void CloseLobby() override;
    bool InTitle() const override { return state == ClientState::Title; }
    bool InGame() const override { return state == ClientState::Game; }
    std::string GetString(const char* key) const override;
    void PlayEffect(const char* name, const char* fileName) override;
    bool FriendCommand(int id) override;
    void WindowMoved(const plat::Rect& clientOnDesktop) override;
    // ---- INetworkOwner ----
    ClientState State() const override { return state; }
    void ResetKeepAliveClock() override { keepAliveClock = 0.0f; }
    bool Observer() const override { return observer != 0; }
    void OwnLocation(u8& channel, u16& room, u8& slot) const override;
    bool FilterCatches(const char* text) override;
    const char* Text(const char* key) const override;
    IGameScene* Scene() override { return scene.get(); }
    // ---- IClientSession ----
    RoomSettings& Room() override { return room; }
    void SetRaceSeed(u32 seed) override { raceSeed = seed; }
    u8 ObserverPresent() const override { return observerPresent; }
    void SetObserverPresent(u8 present) override { observerPresent = present; }
    void ToggleDebugBits(u8 bits) override { debugFlags = static_cast<u8>(debugFlags ^ bits); }
    bool RaceChatOpen() const override { return raceChatOpen != 0; }
    IFriendManager* Friends() override { return friends.get(); }
    // ---- ILobbyClient ----
    void SetGameServer(const char* host, u32 port) override;
    void RestoreFullScreen() override;
    void ShowMainWindow() override {}
    bool ChatBlocked() override { return chatBlocked_; }
    void StartChatBlock(u32 ms) override;
    void PlayEffect(const char* name) override;
    void ReleaseEmoticon(s32 id) override;
    void PurgeEmoticons() override;
    void AddExpelledRoom(u8 channel, u16 room, u32 serial) override;

private:
    using Update = int (CClientManager::*)(float);
    using Render = void (CClientManager::*)(KViewport*);

    int PollLobby();  // the network poll with the lost-lobby box of TITLE and LOADING
    bool HandleLostLobbyInGame(float dt);  // true when the window was closed
    void AgeSoundCache(float dt);
    void RunGameStep(float dt);

    RaceFactory race_;
    FriendFactory friends_;
    CLobbyRequests lobbyRequests_{*this};
    Update update_ = &CClientManager::UpdateTitle;
    Render render_ = nullptr;
    u32 screenshotCounter_ = 0;
    bool devicesCreated_ = false;
    u32 fpsCalls_ = 0;
    u32 fpsSince_ = 0;
    float fps_ = 0.0f;
    char settingsPath_[1024] = {};
    bool settingsRead_ = false;
    bool chatBlocked_ = false;
};

// The box every device failure of start-up shows: caption "Plinkerdrome", OK.
void ShowDeviceFailure(const char* text);
