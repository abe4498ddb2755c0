#pragma once
// The client's central object: it creates and owns every device and manager,
// keeps the player's settings and the race-wide values, and runs the main tick
// with its fixed simulation step across the three states:
//   TITLE    the lobby screens; connections polled; KeepAlive every 120 s
//   LOADING  waiting for the game server (at most 30 s)
//   GAME     the race; the own car's state reported every 0.8 s
// One instance, reached through g_clientManager, from start-up until the
// application's exit deletes it (which writes drome.ini).
//
// The step is 40 ms, 38 or 42 ms while the race's time synchronisation
// adjusts it by -0.002 or +0.002 s. Tick runs every step that is due since
// the last one (unsigned millisecond differences, so the clock may wrap),
// then draws once; an update that returns non-zero has reset the frame timer
// itself and ends the catch-up.
#include "client/services/FrameServices.h"
#include "client/services/FriendServices.h"
#include "client/services/RaceServices.h"
#include "client/settings/CSettingsFile.h"
#include "engine/root/KFrameTimer.h"
#include "platform/Geometry.h"
#include "platform/Types.h"

#include <memory>

class KEngine;
class KRenderer;
class KResourceManager;
class KSoundManager;
class KInfoDatabase;
class KStringTable;
class KViewport;
class KSprite;
class CTitleManager;
class CNetworkDevice;
class CEmoticonCache;
class CExpelledRoomList;

class CClientManager : public KFrameTimer {
public:
    enum State : u32 { kTitle = 0, kLoading = 1, kGame = 2 };
    static constexpr float kKeepAliveSeconds = 120.0f;
    static constexpr float kCarStateSeconds = 0.8f;
    static constexpr float kLoadingSeconds = 30.0f;
    static constexpr float kLobbyLostSeconds = 5.0f;

    CClientManager();
    ~CClientManager() override;
    CClientManager(const CClientManager&) = delete;
    CClientManager& operator=(const CClientManager&) = delete;

    // Data directory (the executable's "\data"), drome.ini, the text table,
    // the friend manager.
    void InitSettings();
    // Every device in its fixed order; false after the failing device's box.
    bool CreateDevices();
    // One pass of the main loop.
    void Tick();
    void SetState(u32 state);
    bool ConnectGameServer();
    void SetActive(u8 active);
    void ToggleScreenMode();
    bool SaveScreenshot();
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
    // Sprite archives (the resource manager's sprite loader makes them).
    KSprite* loadingArchive = nullptr;
    KSprite* itemArchive = nullptr;
    KSprite* uiArchive = nullptr;
    KSprite* effectArchive = nullptr;
    KSprite* objectArchive = nullptr;
    KSprite* battleArchive = nullptr;

    // The main frame (not owned) and the window values of start-up.
    IMainFrame* frame = nullptr;
    void* window = nullptr;
    void* instance = nullptr;
    plat::Rect windowRect, clientRect, clientScreenRect;

    // ---- race-wide values ----
    u32 currentLatency = 0;
    float serverTime = 0.0f, clientTime = 0.0f;
    u8 active = 0;
    ClientSettings settings;  // windowed, music, effects, auto ready, the two refusals
    u8 extraEffectsOn = 1;
    u8 raceChatOpen = 0;
    u32 state = kTitle;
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
    u32 itemKind = 0, teamMode = 0, gameMode = 0;
    u8 itemSet[7][2] = {{1, 1}, {1, 2}, {1, 5}, {1, 128}, {1, 131}, {1, 132}, {0, 0}};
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
    u32 itemSetChangeTime = 0;

    // The number of frames of the loading archive's "load" animation.
    u32 LoadingFrameCount() const;

private:
    using Update = int (CClientManager::*)(float);
    using Render = void (CClientManager::*)(KViewport*);

    int PollLobby();  // the network poll with the lost-lobby box of TITLE and LOADING
    bool HandleLostLobbyInGame(float dt);  // true when the window was closed
    void AgeSoundCache(float dt);
    void RunGameStep(float dt);

    Update update_ = &CClientManager::UpdateTitle;
    Render render_ = nullptr;
    u32 screenshotCounter_ = 0;
    bool devicesCreated_ = false;
    u32 fpsCalls_ = 0;
    u32 fpsSince_ = 0;
    float fps_ = 0.0f;
    char settingsPath_[1024] = {};
};

extern CClientManager* g_clientManager;

// The box every device failure of start-up shows: caption "Plinkerdrome", OK.
void ShowDeviceFailure(const char* text);
