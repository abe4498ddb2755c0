// The main frame's hooks in the running client: the client manager's
// devices, looked up at each call (some are created after the frame).
#include "client/frame/ClientFrameHooks.h"

#include "client/app/CClientApp.h"
#include "client/manager/CClientManager.h"
#include "client/net/CNetworkDevice.h"
#include "client/services/FriendServices.h"
#include "client/title/CTitleManager.h"
#include "engine/resources/KResourceManager.h"
#include "engine/sound/KSoundManager.h"
#include "engine/text/KStringTable.h"

// None of the lambdas captures anything, so the hooks can be built before the manager exists. A
// missing manager or device turns an action into nothing, a question into false and a text into an
// empty string.
FrameHooks ClientFrameHooks() {
    FrameHooks h;
    h.closeGame = [] {
        if (CClientManager* m = g_clientManager; m && m->network) m->network->CloseGame();
    };
    h.closeLobby = [] {
        if (CClientManager* m = g_clientManager; m && m->network) m->network->CloseLobby();
    };
    h.inGame = [] { return g_clientManager && g_clientManager->state == CClientManager::kGame; };
    h.inTitle = [] { return g_clientManager && g_clientManager->state == CClientManager::kTitle; };
    h.getString = [](const char* key) {
        CClientManager* m = g_clientManager;
        // Returned as its own std::string, so the caller's text stays valid after the string table
        // is gone.
        return std::string(m && m->strings ? m->strings->GetString(key) : "");
    };
    h.titleDir = [] {
        CClientManager* m = g_clientManager;
        return std::string(m && m->resources ? m->resources->GetTitleDir() : "");
    };
    h.playEffect = [](const char* name, const char* fileName) {
        if (CClientManager* m = g_clientManager; m && m->sound) m->sound->PlayEffect(name, fileName, 0, 0, 1.0f);
    };
    h.saveScreenshot = [] {
        if (g_clientManager) g_clientManager->SaveScreenshot();
    };
    h.toggleScreenMode = [] {
        if (g_clientManager) g_clientManager->ToggleScreenMode();
    };
    h.advanceAnimation = [] {
        if (g_clientApp) g_clientApp->AdvanceAnimationFrame();
    };
    h.connectLobby = [] {
        CClientManager* m = g_clientManager;
        // The address comes from the title manager, so both devices are tested first; without
        // either the answer is false and no connection is tried.
        return m && m->network && m->title && m->network->ConnectLobby(m->title->LobbyHost(), m->title->LobbyPort());
    };
    h.sendLoginRequest = [] {
        CClientManager* m = g_clientManager;
        if (m && m->network && m->title)
            m->network->SendLoginRequest(m->title->LoginTicket(), m->settings.whisperRefusal, m->settings.inviteRefusal,
                                         0);
    };
    h.friendCommand = [](int id) {
        CClientManager* m = g_clientManager;
        // Asked as the framework's command message (WM_COMMAND) with the
        // control id in its first parameter.
        constexpr u32 kCommandMessage = 0x0111;
        // The id passes through u32 so that a negative one is not sign-extended: -1 arrives as
        // 0xFFFFFFFF where pointers have 64 bits too.
        return m && m->friends &&
               m->friends->ProcessCommand(kCommandMessage, static_cast<std::uintptr_t>(static_cast<u32>(id)), 0) != 0;
    };
    h.clientParts = [] {
        FrameClientParts p;
        CClientManager* m = g_clientManager;
        // Without a manager the caller gets the parts as they are default-made.
        if (!m) return p;
        // The pointers are borrowed: the manager's unique_ptrs keep the ownership and Shutdown
        // resets them. Ask for the parts again at each use instead of keeping them.
        p.title = m->title.get();
        p.network = m->network.get();
        p.resources = m->resources.get();
        p.observer = m->observer != 0 || m->observerPresent != 0;
        p.teamMode = m->teamMode != 0;
        p.gameMode = m->gameMode;
        if (g_clientApp) p.animationFrame = g_clientApp->AnimationFrame();
        p.scene = m->scene.get();
        p.raceChatOpen = m->raceChatOpen != 0;
        return p;
    };
    return h;
}
