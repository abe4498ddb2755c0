/*
 * Owns the client's devices and runs the client as a state machine of title, loading and race.
 * SetState picks the pair of member functions, update_ and render_, that Tick then calls: as many
 * fixed steps as the clock demands, then at most one drawing. The updates poll the network, and a
 * poll can change fields that the code after it tests, such as waiting. AttachFrame and
 * InitSettings come before CreateDevices, which reads the window, the settings and the text table;
 * CreateDevices ends by entering the title state that Tick needs.
 */
#include "client/manager/CClientManager.h"

#include "client/net/GameProtocol.h"
#include "client/registries/CEmoticonCache.h"
#include "client/registries/CExpelledRoomList.h"
#include "client/title/CTitleManager.h"
#include "engine/info/KInfoDatabase.h"
#include "engine/network/KConnection.h"
#include "engine/resources/KResourceManager.h"
#include "engine/root/KDirectInput.h"
#include "engine/root/KEngine.h"
#include "engine/graphics/KRenderer.h"
#include "engine/graphics/KSprite.h"
#include "engine/graphics/KViewport.h"
#include "engine/sound/KSoundManager.h"
#include "engine/text/KStringTable.h"
#include "platform/Clock.h"
#include "platform/Debug.h"
#include "platform/Display.h"
#include "platform/Env.h"
#include "platform/EventLoop.h"
#include "platform/ui/Screen.h"
#include "platform/Files.h"
#include "platform/Canvas.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

void ShowDeviceFailure(const char* text) { plat::ShowFailureBox("Plinkerdrome", text); }

namespace {

// The player's switches would be lost without a word; say so and go on.
void ReportSettingsNotWritten() {
    plat::ShowMessageBox(plat::BoxKind::Ok, "Plinkerdrome", "drome.ini could not be written.");
}

}  // namespace

CClientManager::CClientManager(RaceFactory race, FriendFactory friendFactory)
    : resources(std::make_unique<KResourceManager>()),
      sound(std::make_unique<KSoundManager>()),
      title(std::make_unique<CTitleManager>()),
      network(std::make_unique<CNetworkDevice>(*this)),
      info(std::make_unique<KInfoDatabase>()),
      strings(std::make_unique<KStringTable>()),
      race_(WithLeastRace(std::move(race))),
      friends_(WithLeastFriends(std::move(friendFactory))) {
    Reset();
}

// Both pointers are borrowed. CreateDevices hands the window to the engine and starts the frame's
// interface timer through SetState, so without this call that timer is not started.
void CClientManager::AttachFrame(IMainFrame* mainFrame, void* mainWindow) {
    frame = mainFrame;
    window = mainWindow;
}

CClientManager::~CClientManager() {
    Shutdown();
    // The chat block's timer calls back into this object.
    plat::MainLoop().KillTimers(this);
}

// Sets plain fields only. The state is written directly, not through SetState, so update_ and
// render_ stay as they were and no device is touched.
void CClientManager::Reset() {
    currentLatency = 0;
    serverTime = clientTime = 0.0f;
    active = 0;
    settings = ClientSettings{};
    extraEffectsOn = 1;
    raceChatOpen = 0;
    state = ClientState::Title;
    carStateClock = 0.0f;
    keepAliveClock = 0.0f;
    waiting = 0;
    frameNumber = 0;
    ownCar = nullptr;
    carStateReportOn = 0;
    stepAdjustment = 0.0f;
    raceMusic = -1;
    room = RoomSettings{};
    loadingPicture = 0;
    initialLatency = 0;
    loadingClock = 0.0f;
    lobbyLostClock = 0.0f;
    debugFlags = 0;
    observer = 0;
    watchedCar = 254;
    observerPresent = 0;
}

// The text lives in a member buffer that the next call writes again; InitSettings and Shutdown
// copy it into a std::string at once.
const char* CClientManager::SettingsPath() {
    if (!resources || !settingsRead_) return "";
    std::snprintf(settingsPath_, sizeof settingsPath_, "%s\\drome.ini", resources->GetInfoDir());
    return settingsPath_;
}

void CClientManager::InitSettings() {
    const std::string dataDir = plat::GameDirectory() + "\\data";
    resources->SetBaseDir(dataDir.c_str());
    // Must be set before SettingsPath is called, which gives an empty path until then. It also
    // lets Shutdown write the settings back.
    settingsRead_ = true;

    CSettingsFile file;
    const std::string path = SettingsPath();
    // When there is no file to open, the settings in memory (Reset's defaults, unless changed
    // since) are written out, so the next start finds a file.
    if (file.Open(path.c_str())) {
        file.ReadInto(settings);
    } else if (!CSettingsFile::Save(path.c_str(), settings)) {
        ReportSettingsNotWritten();
    }

    char tablePath[1024];
    std::snprintf(tablePath, sizeof tablePath, "%s\\stringtable.dat", resources->GetInfoDir());
    strings->Load(tablePath);

    friends = friends_(*this);
    file.Close();
}

// Stops at the first failure and leaves what was already made for Shutdown to release. The order
// follows the dependencies: the resource manager takes the engine's renderer, the sound manager
// takes the engine's sound device and the resources, and the network device takes the engine's two
// connections.
bool CClientManager::CreateDevices() {
    engine = std::make_unique<KEngine>();
    // Set before the first step that can fail, so Shutdown turns the cursor back on after a
    // half-finished start too.
    devicesCreated_ = true;
    if (!engine->InitRenderer(window, settings.windowed, 640, 480, strings ? strings->GetString("PD_FONT") : ""))
        return false;
    if (!engine->InitInput(instance, window)) return false;
    if (!engine->InitSound(window)) return false;
    if (!engine->InitNetwork()) return false;

    resources->Init(window, engine->GetRenderer());
    viewport = resources->CreateViewport();

    // A missing archive stops nothing here. The loading picture and the
    // items keep their 8-bit pixels (drawn into a context, recoloured).
    loadingArchive = resources->LoadSprite("loadsplsh.nri", 0);
    itemArchive = resources->LoadSprite("item.nri", 0);
    uiArchive = resources->LoadSprite("ui.nri", 1);
    effectArchive = resources->LoadSprite("effect.nri", 1);
    objectArchive = resources->LoadSprite("ob.nri", 1);
    battleArchive = resources->LoadSprite("battle.nri", 1);

    if (!info->LoadCarInfo("CarInfo.cri", resources.get())) {
        ShowDeviceFailure("Car infomation file load failed!!");
        return false;
    }
    if (!info->LoadItemInfo("ItemInfo.cri")) {
        ShowDeviceFailure("Item infomation file load failed!!");
        return false;
    }
    if (!info->LoadEmoticonInfo("EmotInfo.cre")) {
        ShowDeviceFailure("Emot infomation file load failed!!");
        return false;
    }

    {
        KResourceManager* res = resources.get();
        emoticons = std::make_unique<CEmoticonCache>(
            EmoticonLoader{[res](const char* name, bool quiet, bool* boxShown) {
                return res->LoadEmoticonSprite(name, 0, quiet, boxShown);
            },
                           [](KSprite* image) { delete image; }});
    }
    scene = race_.makeScene(*this);

    if (!sound->Init(engine->GetSoundDevice(), resources.get())) {
        ShowDeviceFailure("Sound device create failed!!");
        return false;
    }
    sound->SetEffectsOn(settings.effectsOn);
    sound->SetBgmOn(settings.musicOn);

    title->SetServices(TitleServicesOf());
    if (!title->Init(window, instance)) {
        ShowDeviceFailure("Title manager create failed!!");
        return false;
    }

    physics = race_.makePhysics(*this);

    input = race_.makeInput(*this);
    if (!input || !input->Init(engine->GetInputDevice())) {
        ShowDeviceFailure("Input device create failed!!");
        return false;
    }

    engine->GetLobbyConnection()->SetListener(title.get());
    engine->GetGameConnection()->SetListener(scene ? scene->Listener() : nullptr);

    if (!network->Attach(engine->GetLobbyConnection(), engine->GetGameConnection())) {
        ShowDeviceFailure("Network device create failed!!");
        return false;
    }

    history = race_.makeHistory(*this);
    if (!history || !history->SetListener(scene.get())) {
        ShowDeviceFailure("History buffer create failed!!");
        return false;
    }

    expelled = std::make_unique<CExpelledRoomList>();
    // Comes last because entering the title state resets history, scene, sound and input and
    // starts the lobby music; devices made later would miss it.
    SetState(ClientState::Title);
    return true;
}

u32 CClientManager::StepMs() const {
    // The base step is 40 ms and stepAdjustment is in seconds: 0.005 gives 45 ms. The sum must
    // stay above zero, since Tick's loop ends only by using up the elapsed time in steps of this
    // size.
    return static_cast<u32>(40 + std::lround(static_cast<double>(stepAdjustment) * 1000.0));
}

// Runs the steps that are due and returns the milliseconds until the next. With a 40 ms step, a
// last step at 1000 and the clock at 1095, two steps run, the step time becomes 1080, and 25 is
// returned if the work took no time. The unsigned differences stay right when the millisecond
// counter wraps.
u32 CClientManager::Tick() {
    const u32 step = StepMs();
    const u32 now = plat::NowMs();
    u32 last = LastStepTime();
    const float dt = static_cast<float>(std::min<u32>(step, 255) * 0.001);
    bool stepped = false;
    while (now - last >= step) {
        last += step;
        stepped = true;
        if (input) input->Poll(step);
        // A non-zero update has reset the frame timer itself; keep its time.
        if ((this->*update_)(dt) != 0) break;
        SetLastStepTime(last);
    }
    // Nothing the engine draws changes between two steps; what the window
    // layer changes in between (the race chat's line as it is typed) is
    // drawn at once. A window the desktop uncovers shows the last frame
    // again by itself.
    const bool changed = render_ && plat::ui::TheScreen().TakeChange();
    if (active && render_ && (stepped || changed)) (this->*render_)(viewport);
    // Clock and step time are both read afresh: the updates and the drawing took time, and a race
    // start may have reset the step time.
    const u32 since = plat::NowMs() - LastStepTime();
    return since >= step ? 0 : step - since;
}

void CClientManager::SetState(ClientState s) {
    // Assigned before the switch because ResetRaceObjects reads it to tell a race start from a
    // return to the title.
    state = s;
    switch (s) {
    case ClientState::Title:
        if (frame) frame->StartUITimer();
        update_ = &CClientManager::UpdateTitle;
        render_ = nullptr;
        ResetRaceObjects();
        PlayLobbyBgm();
        if (friends) friends->SetInGame(false);
        break;
    case ClientState::Loading: {
        // One step of a linear congruential generator with 32-bit wrap, so the same seed and frame
        // count give the same picture. Seed 0 gives 2531011, whose upper half is 38; with 5 frames
        // that is picture 3.
        randomState = raceSeed * 214013u + 2531011u;
        const u32 frames = LoadingFrameCount();
        // An archive without "load" frames shows nothing (picture 0, never drawn).
        loadingPicture = frames ? ((randomState >> 16) & 0x7FFF) % frames : 0;
        update_ = &CClientManager::UpdateLoading;
        render_ = &CClientManager::RenderLoading;
        break;
    }
    case ClientState::Game:
        // Loading leaves the interface timer running; it stops only here, and the title state
        // starts it again.
        if (frame) frame->StopUITimer();
        update_ = &CClientManager::UpdateGame;
        render_ = &CClientManager::RenderGame;
        ResetRaceObjects();
        ResetRaceClock();
        if (friends) friends->SetInGame(true);
        break;
    }
    // While the engine presents its own frames, the window layer's composed
    // frame must not be shown over them.
    plat::ui::TheScreen().SetAutoPresent(render_ == nullptr);
}

u32 CClientManager::LoadingFrameCount() const {
    const int n = loadingArchive ? loadingArchive->GetFrameCount("load") : -1;
    return n > 0 ? static_cast<u32>(n) : 0;
}

void CClientManager::AgeSoundCache(float dt) {
    if (sound) sound->AgeCache(static_cast<int>(dt));
}

// A missing network device counts as a lost lobby. The title and loading updates ignore the
// result, since the box is the whole report; the race polls the network itself and reports through
// HandleLostLobbyInGame.
int CClientManager::PollLobby() {
    const int r = network ? network->Poll() : -1;
    // On the login page too: after the login answer the road goes on there
    // (the lists), and a lobby that closes on the way must not leave the
    // player waiting. A close of our own (the login time-out, a refusal's
    // fatal box, the quit) is no loss to report; while the frame's box shows
    // (the unreachable lobby's among them) it stays the only one.
    if (r == -1 && frame && !frame->Closing() && !frame->IsMessageBoxShown()) {
        frame->ShowMessageBox(strings ? strings->GetString("PANEL_DISCONNECT_LOBBY_SERVER") : "",
                              MessageBoxKind::Closes);
    }
    return r;
}

int CClientManager::UpdateTitle(float dt) {
    keepAliveClock += dt;
    if (keepAliveClock >= kKeepAliveSeconds) {
        if (network) network->SendKeepAlive();
        keepAliveClock = 0.0f;
    }
    PollLobby();
    AgeSoundCache(dt);
    return 0;
}

int CClientManager::UpdateLoading(float dt) {
    loadingClock += dt;
    // Running out of time closes the game connection and restarts the clock, but does not leave
    // the loading state here.
    if (loadingClock >= kLoadingSeconds) {
        if (network) network->CloseGame();
        loadingClock = 0.0f;
    }
    PollLobby();
    if (network) network->Poll();
    AgeSoundCache(dt);
    return 0;
}

// Called for each race step whose poll returned -1, and adds up the time of those steps. The race
// goes on until the sum passes kLobbyLostSeconds; then the frame is asked to close and true tells
// the caller to skip the step. A good poll in between does not clear the sum, but ResetRaceObjects
// does.
bool CClientManager::HandleLostLobbyInGame(float dt) {
    PostRaceLine(scene.get(), strings ? strings->GetString("PANEL_DISCONNECT_LOBBY_SERVER_INGAME") : "",
                 RaceLineColour::System);
    lobbyLostClock += dt;
    if (lobbyLostClock > kLobbyLostSeconds) {
        if (frame) frame->Close();
        return true;
    }
    return false;
}

void CClientManager::RunGameStep(float dt) {
    // Has to come before GetCarEntry below, which asks for this same frame. The number goes up
    // only at the end, so the whole step works on one frame.
    if (history) history->Advance(frameNumber);
    keepAliveClock += dt;
    if (keepAliveClock >= kKeepAliveSeconds) {
        if (network) network->SendKeepAlive();
        keepAliveClock = 0.0f;
    }
    if (carStateReportOn) {
        carStateClock += dt;
        if (carStateClock - kCarStateSeconds > 0.0f && ownCar) {
            HistoryCarEntry c;
            if (history && history->GetCarEntry(frameNumber, ownCar->id, c) && network) {
                // Only the low four flag bits are sent: 0x35 goes out as 0x05.
                network->SendCarStateUpdate(frameNumber, plat::NowMs(), ownCar->id, c.x, c.z, c.angle, c.vx, c.vz,
                                            static_cast<u8>(c.flags & 0x0F));
            }
            // Subtracting keeps the overshoot, so the average rate holds: with an interval of 0.10
            // s and a clock at 0.12, 0.02 carries over. It is done even when history had no entry,
            // and that report is then left out.
            carStateClock -= kCarStateSeconds;
        }
    }
    AgeSoundCache(dt);
    if (scene) {
        scene->ComputeRanks();
        scene->Update(dt);
    }
    ++frameNumber;
}

// While waiting, steps only poll, and neither the frame number nor the scene moves. The one step
// in which the poll ends the wait returns 1, which makes Tick stop its catch-up loop without
// storing its own step time.
int CClientManager::UpdateGame(float dt) {
    if (waiting) {
        const int r = network ? network->Poll() : -1;
        if (r == -1 && HandleLostLobbyInGame(dt)) return 0;
        if (waiting) return 0;
        // The poll started the race clock: this step runs once, and the
        // catch-up ends on the timer the race start has reset.
        RunGameStep(dt);
        return 1;
    }
    // At the 40 ms base step, frame 226 is about 9 seconds into the race (226 x 0.04 = 9.04). Once
    // on, reporting stays on until one of the race resets clears it.
    if (!carStateReportOn && frameNumber >= 226 && frameNumber <= 249) carStateReportOn = 1;
    const int r = network ? network->Poll() : -1;
    if (r == -1 && HandleLostLobbyInGame(dt)) return 0;
    RunGameStep(dt);
    return 0;
}

void CClientManager::RenderLoading(KViewport*) {
    // The "load" picture at (0, 0) into the window's context: here the
    // renderer's frame, shown at once. Without frames nothing is drawn.
    KRenderer* r = engine ? engine->GetRenderer() : nullptr;
    if (!r || !loadingArchive || LoadingFrameCount() == 0) return;
    plat::Canvas dc(&r->RenderTarget());
    loadingArchive->DrawToDC(&dc, "load", static_cast<int>(loadingPicture), 0, 0, 1.0f);
    PresentEngineFrame();
}

void CClientManager::RenderGame(KViewport* vp) {
    if (waiting) {
        // The loading picture until the race clock starts (none without frames).
        if (vp && loadingArchive && LoadingFrameCount() > 0)
            loadingArchive->Draw(vp, "load", static_cast<int>(loadingPicture), 0, 0, 0, 0, 0);
    } else if (scene) {
        scene->Render(vp);
    }
    // Drawn after the scene and before the present, so that it lies on top of the same frame.
    if (debugFlags & 1) DrawDebugOverlay();
    PresentEngineFrame();
    if (scene && !plat::env::ShotsDir().empty())
        if (const char* tag = scene->TakeShotTag()) plat::SaveShot(tag);
}

void CClientManager::PresentEngineFrame() {
    KRenderer* r = engine ? engine->GetRenderer() : nullptr;
    // The race page's picture waits for the first frame the engine shows.
    if (r && r->Present() && frame) frame->EngineFrameShown();
}

void CClientManager::DrawText(KRenderer* renderer, int x, int y, const char* text, u32 colour, int fontSize,
                              int style) {
    if (renderer && text) renderer->DrawText(x, y, text, colour, fontSize, style);
}

void CClientManager::DrawFps() {
    ++fpsCalls_;
    const u32 now = plat::NowMs();
    // The rate is renewed about once a second from the calls counted since: 30 calls in 1200 ms
    // give 25.00. Between renewals the old figure is shown.
    if (now - fpsSince_ > 1000) {
        fps_ = static_cast<float>(fpsCalls_ / ((now - fpsSince_) / 1000.0));
        fpsCalls_ = 0;
        fpsSince_ = now;
    }
    char line[32];
    std::snprintf(line, sizeof line, "%7.02f fps", static_cast<double>(fps_));
    DrawText(engine ? engine->GetRenderer() : nullptr, 0, 460, line, 0xFFFFFF, 12, 0);
}

void CClientManager::DrawDebugOverlay() {
    DrawFps();
    KRenderer* r = engine ? engine->GetRenderer() : nullptr;
    char line[128];
    DrawText(r, 80, 0, network ? network->GameServerHost() : "", 0xFFFFFF, 12, 0);
    // The order must match the numbers of ClientState, which index this table; a number past its
    // end prints an empty name.
    static const char* const names[] = {"TITLE", "LOADING", "GAME"};
    std::snprintf(line, sizeof line, "Process:%s", ToInt(state) < 3 ? names[ToInt(state)] : "");
    DrawText(r, 180, 0, line, 0xFFFFFF, 12, 0);
    std::snprintf(line, sizeof line, "Init Ping:%d", static_cast<int>(initialLatency));
    DrawText(r, 480, 244, line, 0xFFFFFF, 12, 0);
    std::snprintf(line, sizeof line, "Current Ping:%d", static_cast<int>(currentLatency));
    DrawText(r, 480, 256, line, 0xFFFFFF, 12, 0);
    std::snprintf(line, sizeof line, "Server Time:%f", static_cast<double>(serverTime));
    DrawText(r, 480, 268, line, 0xFFFFFF, 12, 0);
    std::snprintf(line, sizeof line, "Client Time:%f", static_cast<double>(clientTime));
    DrawText(r, 480, 280, line, 0xFFFFFF, 12, 0);
    std::snprintf(line, sizeof line, "C-S Time:%f", static_cast<double>(clientTime - serverTime));
    DrawText(r, 480, 292, line, 0xFFFFFF, 12, 0);
}

void CClientManager::ResetRaceObjects() {
    if (history) history->Reset();
    if (scene) scene->Reset();
    // Releasing comes before the effect below and before SetState's lobby music, so that it cannot
    // cut off what they start.
    if (sound) sound->ReleaseAll();
    if (input) input->Reset();
    carStateReportOn = 0;
    raceChatOpen = 0;
    lobbyLostClock = 0.0f;
    if (state == ClientState::Game && sound) sound->PlayEffect("lobby_car", "lobby_car.wav", 0, 0, 1.0f);
}

void CClientManager::ResetRaceClock() {
    frameNumber = 0;
    carStateReportOn = 0;
    if (network) network->SendKeepAlive();
    keepAliveClock = 0.0f;
    stepAdjustment = 0.0f;
    // Puts the generator back to the seed itself, so the draw for the loading picture does not
    // shift the numbers the race starts from.
    randomState = raceSeed;
}

void CClientManager::PlayLobbyBgm() {
    if (sound) {
        sound->PlayBgm("lobby.mp3");
        sound->ResumeBgm(1);
    }
    keepAliveClock = 0.0f;
}

// Sends the time request and then the join request, and only on an open connection. True means
// that both were handed to the network device; no answer is awaited here.
bool CClientManager::ConnectGameServer() {
    if (!network || !network->ConnectGame(network->GameServerHost(), static_cast<int>(network->GameServerPort())))
        return false;
    initialLatency = 0;
    u8 time[4];
    const u32 now = plat::NowMs();
    // Lowest byte first, whatever the machine's own order: 0x01020304 goes out as 04 03 02 01. The
    // room number below is split the same way.
    for (int i = 0; i < 4; ++i) time[i] = static_cast<u8>(now >> (8 * i));
    network->SendToGame(ToByte(GameRequest::TimeRequest), time, sizeof time, 0);
    // GameJoinRequest: the own record's channel, room and slot.
    u8 channel = 0, ownSlot = 0;
    u16 ownRoom = 0xFFFF;
    OwnLocation(channel, ownRoom, ownSlot);
    const u8 join[4] = {channel, static_cast<u8>(ownRoom), static_cast<u8>(ownRoom >> 8), ownSlot};
    network->SendToGame(ToByte(GameRequest::GameJoinRequest), join, sizeof join, 0);
    return true;
}

// An inactive client keeps stepping, because Tick tests this flag only for drawing. Before the
// engine has an input device, just the flag is stored.
void CClientManager::SetActive(u8 a) {
    active = a;
    if (engine && engine->GetInputDevice()) {
        engine->GetInputDevice()->AcquireKeyboard(a);
        engine->GetInputDevice()->AcquireMouse(a);
    }
}

void CClientManager::ToggleScreenMode() {
    settings.windowed = settings.windowed ? 0 : 1;
    if (viewport) viewport->SetWindowed(settings.windowed);
}

bool CClientManager::SaveScreenshot() {
    const std::string dir = plat::GameDirectory() + "\\capture";
    if (!plat::MakeDirectories(dir)) return false;
    char file[1024];
    // Three digits at least: 7 gives sc007.bmp and 1000 gives sc1000.bmp. The number is used up
    // even when the save then fails.
    std::snprintf(file, sizeof file, "%s\\sc%.3d.bmp", dir.c_str(), static_cast<int>(screenshotCounter_++));
    return engine && engine->GetRenderer() && engine->GetRenderer()->SaveScreenshot(file);
}

// Settings are saved first, while the resource manager can still give the path, and only if
// InitSettings ran, so an early exit does not overwrite the player's file with defaults. A second
// call, as from the destructor, finds the pointers null and saves nothing.
void CClientManager::Shutdown() {
    if (resources && settingsRead_) {
        const std::string path = SettingsPath();
        if (!CSettingsFile::Save(path.c_str(), settings)) ReportSettingsNotWritten();
    }
    for (KSprite** archive : {&itemArchive, &uiArchive, &objectArchive, &effectArchive, &loadingArchive,
                              &battleArchive}) {
        delete *archive;
        *archive = nullptr;
    }
    strings.reset();
    history.reset();
    info.reset();
    network.reset();
    input.reset();
    physics.reset();
    title.reset();
    sound.reset();
    scene.reset();
    delete viewport;
    viewport = nullptr;
    resources.reset();
    // Goes after the network, input and sound devices, which were given pointers to its
    // connections and devices.
    engine.reset();
    if (friends) {
        friends->Shutdown();
        friends.reset();
    }
    if (emoticons) {
        emoticons->Clear();
        emoticons.reset();
    }
    if (expelled) {
        expelled->Clear();
        expelled.reset();
    }
    if (devicesCreated_) plat::GetDisplay().ShowCursor(true);
}
