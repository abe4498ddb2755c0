// The title manager's services in the running client, over g_clientManager.
#include "client/manager/CClientManager.h"
#include "client/net/CNetworkDevice.h"
#include "client/registries/CEmoticonCache.h"
#include "client/registries/CExpelledRoomList.h"
#include "client/title/LobbyServices.h"
#include "client/title/TitleServices.h"
#include "engine/graphics/KSprite.h"
#include "engine/resources/KResourceManager.h"

namespace {

// Builds the TitleServices the title manager works through, tied to the running client. Frame and
// request calls are forwarded by two stateless static objects that look up g_clientManager each
// time and do nothing, or answer zero or false, when the target is absent. The info database,
// string table and resource manager are instead copied as plain pointers when ClientTitleServices
// runs, so the manager has to exist by then. AddClientLobbyServices fills in the remaining
// services at the end.
class ClientFrame final : public ITitleFrame {
public:
    u32 CurrentPage() const override { return Frame() ? Frame()->CurrentPage() : 0; }
    void SetPage(u32 page) override {
        if (IMainFrame* f = Frame()) f->SetPage(page);
    }
    bool StartLoginTimeout() override { return Frame() && Frame()->StartLoginTimeout(); }
    void StopLoginTimeout() override {
        if (IMainFrame* f = Frame()) f->StopLoginTimeout();
    }
    bool IsMessageBoxShown() const override { return Frame() && Frame()->IsMessageBoxShown(); }
    void ShowMessageBox(const char* text, int kind) override {
        if (IMainFrame* f = Frame()) f->ShowMessageBox(text, kind);
    }
    void Close() override {
        if (IMainFrame* f = Frame()) f->Close();
    }

private:
    static IMainFrame* Frame() { return g_clientManager ? g_clientManager->frame : nullptr; }
};

class ClientRequests final : public ITitleRequests {
public:
    // Adds the player's whisper and invite refusal settings to the request. OnLoginResult passes
    // force 1 after the player answers Yes to the repeated-user question; the first login passes
    // 0. Reading the settings needs no check of its own, since a network device implies a manager.
    void SendLoginRequest(const char* ticket, u8 force) override {
        if (CNetworkDevice* n = Network())
            n->SendLoginRequest(ticket, g_clientManager->settings.whisperRefusal, g_clientManager->settings.inviteRefusal,
                                force);
    }
    void SendChannelListRequest(u8 zero, u8 value) override {
        if (CNetworkDevice* n = Network()) n->SendChannelListRequest(zero, value);
    }
    void SendRoomListRequest(u8 channel, u16 first, u16 count) override {
        if (CNetworkDevice* n = Network()) n->SendRoomListRequest(channel, first, count);
    }
    void SendUserListRequest(u8 channel, u16 room, u16 first, u16 count) override {
        if (CNetworkDevice* n = Network()) n->SendUserListRequest(channel, room, first, count);
    }
    void SendPartsListRequest(u16 first) override {
        if (CNetworkDevice* n = Network()) n->SendPartsListRequest(first);
    }
    void SendEmoticonListRequest(u16 first) override {
        if (CNetworkDevice* n = Network()) n->SendEmoticonListRequest(first);
    }
    void SendToLobby(u8 type, const void* payload, std::size_t length) override {
        if (CNetworkDevice* n = Network()) n->SendToLobby(type, payload, length, 0);
    }

private:
    static CNetworkDevice* Network() { return g_clientManager ? g_clientManager->network.get() : nullptr; }
};

}  // namespace

TitleServices ClientTitleServices() {
    static ClientFrame frame;
    static ClientRequests requests;
    TitleServices s;
    s.frame = &frame;
    s.requests = &requests;
    if (CClientManager* m = g_clientManager) {
        // Borrowed pointers: the manager keeps ownership, and they are not refreshed if it
        // replaces these objects.
        s.info = m->info.get();
        s.strings = m->strings.get();
        s.resources = m->resources.get();
    }
    // Null when the manager or its resources are missing, so callers must be ready for no sprite.
    // A sprite that was loaded is given back through free below, which deletes it.
    s.sprites.load = [](const char* fileName) -> KSprite* {
        CClientManager* m = g_clientManager;
        return m && m->resources ? m->resources->LoadSprite(fileName, 0) : nullptr;
    };
    s.sprites.changePalette = [](KSprite* sprite, int palette) {
        CClientManager* m = g_clientManager;
        // The sprite must not be null, as only the manager and its resources are tested. The
        // palette number is narrowed to s8, so it has to lie within -128 to 127.
        return m && m->resources && sprite->ChangePalette(static_cast<s8>(palette), m->resources.get(), 1);
    };
    s.sprites.free = [](KSprite* sprite) { delete sprite; };
    s.acquireEmoticon = [](const char* fileName, s32 id, u8 keep) {
        CClientManager* m = g_clientManager;
        // A missing cache counts as a failed acquire, and OnEmoticonList closes the frame on a
        // failure.
        return m && m->emoticons && m->emoticons->Acquire(fileName, id, keep) != nullptr;
    };
    s.isExpelled = [](u8 channel, u16 room, u32 serial) {
        CClientManager* m = g_clientManager;
        // The s16 cast has to match the one in AddExpelledRoom, or rooms above 32767 would not be
        // found again.
        return m && m->expelled && m->expelled->Find(channel, static_cast<s16>(room), serial) != nullptr;
    };
    s.observer = [] { return g_clientManager && g_clientManager->observer != 0; };
    AddClientLobbyServices(s);
    return s;
}
