// The narrow interfaces the client manager offers the parts it drives (the
// main frame, the network device, the lobby side): each operation forwards
// to the device that does it, looked up at the call, since some are created
// after the parts that hold the interface.
#include "client/manager/CClientManager.h"

#include "client/registries/CEmoticonCache.h"
#include "client/registries/CExpelledRoomList.h"
#include "client/title/CTitleManager.h"
#include "engine/graphics/KSprite.h"
#include "engine/graphics/KViewport.h"
#include "engine/resources/KResourceManager.h"
#include "engine/sound/KSoundManager.h"
#include "engine/text/KStringTable.h"
#include "platform/EventLoop.h"

#include <string>

namespace {
// The chat block's window timer: a fixed id, not the clock's value.
constexpr std::uint32_t kChatBlockTimerId = 4101;
// Commands are offered to the friend manager as the framework's command
// message (WM_COMMAND) with the control id in its first parameter.
constexpr u32 kCommandMessage = 0x0111;
}  // namespace

// ---- IFrameHost ----

void CClientManager::CloseGame() {
    if (network) network->CloseGame();
}

void CClientManager::CloseLobby() {
    if (network) network->CloseLobby();
}

std::string CClientManager::GetString(const char* key) const { return Text(key); }

void CClientManager::PlayEffect(const char* name, const char* fileName) {
    if (sound) sound->PlayEffect(name, fileName, 0, 0, 1.0f);
}

bool CClientManager::FriendCommand(int id) {
    return friends &&
           friends->ProcessCommand(kCommandMessage, static_cast<std::uintptr_t>(static_cast<u32>(id)), 0) != 0;
}

void CClientManager::WindowMoved(const plat::Rect& clientOnDesktop) {
    // The display presents into its own window wherever that lies, so the
    // renderer needs no target of its own.
    windowRect = clientOnDesktop;
    clientScreenRect = clientOnDesktop;
    clientRect = plat::Rect::FromSize(0, 0, clientOnDesktop.right - clientOnDesktop.left,
                                      clientOnDesktop.bottom - clientOnDesktop.top);
}

// ---- INetworkOwner ----

void CClientManager::OwnLocation(u8& channel, u16& ownRoom, u8& slot) const {
    const PlayerInfo* own = title ? title->ownInfo : nullptr;
    if (!own) return;
    channel = own->channel;
    ownRoom = own->room;
    slot = static_cast<u8>(own->number);
}

bool CClientManager::FilterCatches(const char* text) { return text && wordFilter.Contains(text); }

const char* CClientManager::Text(const char* key) const { return strings ? strings->GetString(key) : ""; }

// ---- ILobbyClient ----

void CClientManager::SetGameServer(const char* host, u32 port) {
    if (!network) return;
    network->SetGameServerAddress(host);
    network->SetGameServerPort(port);
}

void CClientManager::RestoreFullScreen() {
    if (viewport) viewport->SetWindowed(0);
}

void CClientManager::StartChatBlock(u32 ms) {
    chatBlocked_ = true;
    plat::MainLoop().SetTimer(this, kChatBlockTimerId, ms, [this] {
        plat::MainLoop().KillTimer(this, kChatBlockTimerId);
        chatBlocked_ = false;
    });
}

void CClientManager::PlayEffect(const char* name) {
    const std::string file = std::string(name) + ".wav";
    PlayEffect(name, file.c_str());
}

void CClientManager::ReleaseEmoticon(s32 id) {
    if (emoticons) emoticons->Release(id);
}

void CClientManager::PurgeEmoticons() {
    if (emoticons) emoticons->Purge();
}

void CClientManager::AddExpelledRoom(u8 channel, u16 expelledRoom, u32 serial) {
    if (expelled) expelled->Add(channel, static_cast<s16>(expelledRoom), serial);
}

// ---- the title manager's services ----

TitleServices CClientManager::TitleServicesOf() {
    TitleServices s;
    s.frame = frame;
    s.requests = &lobbyRequests_;
    s.roomRequests = &lobbyRequests_;
    s.client = this;
    s.session = this;
    s.settings = &settings;
    s.info = info.get();
    s.strings = strings.get();
    s.resources = resources.get();
    KResourceManager* res = resources.get();
    s.sprites.load = [res](const char* fileName) { return res->LoadSprite(fileName, 0); };
    s.sprites.changePalette = [res](KSprite* sprite, int palette) {
        return sprite->ChangePalette(static_cast<s8>(palette), res, 1);
    };
    s.sprites.free = [](KSprite* sprite) { delete sprite; };
    s.acquireEmoticon = [this](const char* fileName, s32 id, u8 keep, bool* boxShown) {
        return emoticons && emoticons->Acquire(fileName, id, keep, boxShown) != nullptr;
    };
    s.isExpelled = [this](u8 channel, u16 expelledRoom, u32 serial) {
        return expelled && expelled->Find(channel, static_cast<s16>(expelledRoom), serial) != nullptr;
    };
    return s;
}
