// The lobby messages' services in the running client, over g_clientManager.
#include "client/manager/CClientManager.h"
#include "client/net/CNetworkDevice.h"
#include "client/registries/CEmoticonCache.h"
#include "client/registries/CExpelledRoomList.h"
#include "client/title/CTitleManager.h"
#include "client/title/LobbyServices.h"
#include "client/title/TitleServices.h"

#include "engine/graphics/KViewport.h"
#include "engine/sound/KSoundManager.h"
#include "platform/EventLoop.h"
#include "platform/MessageBox.h"
#include "platform/Trace.h"

#include <string>

namespace {

// Carries the calls of the lobby message handlers into the running client. Requests go to the
// network device, while client actions go to the manager and its viewport, sound, emoticon cache
// and expelled-room list. Screen calls end as trace events or do nothing. Manager and Network read
// g_clientManager afresh on each call, so the service objects hold no pointer to it and a call
// made while it is null is dropped or answers false. AddClientLobbyServices hands out one static
// instance of each service; the only state kept here is the chat block flag.
CClientManager* Manager() { return g_clientManager; }
CNetworkDevice* Network() { return g_clientManager ? g_clientManager->network.get() : nullptr; }

// Typed requests are encoded by the network device; those with no payload, or just one byte, go
// straight to SendToLobby under their message number. Without a device a request is dropped
// silently and the caller is not told.
class ClientRoomRequests final : public IRoomRequests {
public:
    void SendJoinChannelRequest(u8 channel, u16 car) override {
        if (CNetworkDevice* n = Network()) n->SendJoinChannelRequest(channel, car);
    }
    void SendLeaveChannelRequest() override {
        if (CNetworkDevice* n = Network()) n->SendToLobby(4, nullptr, 0, 0);
    }
    void SendRoomDetailsRequest(u8 channel, u16 room) override {
        if (CNetworkDevice* n = Network()) n->SendRoomDetailsRequest(channel, room);
    }
    void SendSelectMapRequest(u8 channel, u16 room, u16 map) override {
        if (CNetworkDevice* n = Network()) n->SendSelectMapRequest(channel, room, map);
    }
    void SendChatRequest(u8 kind, const char* text) override {
        if (CNetworkDevice* n = Network()) n->SendChatRequest(kind, text);
    }
    void SendWhisperRequest(const char* target, const char* text) override {
        if (CNetworkDevice* n = Network()) n->SendWhisperRequest(target, text);
    }
    void SendPlayerStateRequest(u8 state) override {
        // The payload is the parameter itself, one byte long, so the pointer is good only until
        // this call returns.
        if (CNetworkDevice* n = Network()) n->SendToLobby(18, &state, 1, 0);
    }
    void SendCarListRequest() override {
        // Message 52 has no payload here; CTitleManager::OnCarList handles the incoming message of
        // the same number.
        if (CNetworkDevice* n = Network()) n->SendToLobby(52, nullptr, 0, 0);
    }
    void SendEnterChannelListRequest() override {
        if (CNetworkDevice* n = Network()) n->SendToLobby(21, nullptr, 0, 0);
    }
};

class ClientLobby final : public ILobbyClient {
public:
    // The timer is identified by this object together with this id, so SetTimer and KillTimer have
    // to name the same pair.
    static constexpr std::uint32_t kChatBlockTimerId = 4101;

    // ConnectGameServer takes no address, so host and port are handed to the network device here
    // beforehand.
    void SetGameServer(const char* host, u32 port) override {
        if (CNetworkDevice* n = Network()) {
            n->SetGameServerAddress(host);
            n->SetGameServerPort(port);
        }
    }
    // False without a manager or a network device; otherwise the answer is that of the manager's
    // own connect.
    bool ConnectGameServer() override {
        CClientManager* m = Manager();
        if (!m || !m->network) return false;
        // GameJoinRequest carries where the player sits: the own record.
        if (!m->network->ownLocation) {
            // Installed once, when no callback is set yet. It captures nothing and looks up the
            // title manager and its own record when it runs, so a later connect reports the
            // channel, room and slot of that moment. With no own record the three outputs stay as
            // the caller set them.
            m->network->ownLocation = [](u8& channel, u16& room, u8& slot) {
                const CTitleManager* t = g_clientManager ? g_clientManager->title.get() : nullptr;
                if (!t || !t->ownInfo) return;
                channel = t->ownInfo->channel;
                room = t->ownInfo->room;
                // The slot is the low byte of the own record's number.
                slot = static_cast<u8>(t->ownInfo->number);
            };
        }
        return m->ConnectGameServer();
    }
    void CloseGame() override {
        if (CNetworkDevice* n = Network()) n->CloseGame();
    }
    void SetState(u32 state) override {
        if (CClientManager* m = Manager()) m->SetState(state);
    }
    void RestoreFullScreen() override {
        CClientManager* m = Manager();
        if (m && m->viewport) m->viewport->SetWindowed(0);
    }
    void ShowMainWindow() override {}
    bool ChatBlocked() override { return blocked_; }
    // Raises the flag at once and lowers it from a timer after ms milliseconds; with
    // CTitleManager::kChatBlockMs, 120000, that is two minutes. The callback captures this, which
    // stays valid because the one instance is a static of AddClientLobbyServices.
    void StartChatBlock(u32 ms) override {
        blocked_ = true;
        plat::MainLoop().SetTimer(this, kChatBlockTimerId, ms, [this] {
            // The callback removes its own timer, so it cannot fire again and cut short a block
            // started later.
            plat::MainLoop().KillTimer(this, kChatBlockTimerId);
            blocked_ = false;
        });
    }
    bool RunModalBox(const char* text) override {
        // Traced before the box opens, because the next call returns only with the player's
        // answer. A null text is traced and shown as an empty one.
        plat::trace::Box("cmb0", "", text ? text : "");
        return plat::ShowMessageBox(plat::BoxKind::Ok, "", text ? text : "", true) == plat::BoxAnswer::Ok;
    }
    // The sound is known by its bare name and its file is that name plus the extension: "click"
    // would play "click.wav". The name must not be null, since a std::string is built from it.
    void PlayEffect(const char* name) override {
        CClientManager* m = Manager();
        if (!m || !m->sound) return;
        std::string file = std::string(name) + ".wav";
        m->sound->PlayEffect(name, file.c_str(), 0, 0, 1.0f);
    }
    void ReleaseEmoticon(s32 id) override {
        CClientManager* m = Manager();
        if (m && m->emoticons) m->emoticons->Release(id);
    }
    void PurgeEmoticons() override {
        CClientManager* m = Manager();
        if (m && m->emoticons) m->emoticons->Purge();
    }
    void AddExpelledRoom(u8 channel, u16 room, u32 serial) override {
        CClientManager* m = Manager();
        // The room number is narrowed to s16 exactly as the isExpelled lookup in
        // ClientTitleServices does it. Room 40000 becomes -25536 in both places, so the entry is
        // still found; change one cast only together with the other.
        if (m && m->expelled) m->expelled->Add(channel, static_cast<s16>(room), serial);
    }
    bool FilterCatches(const char* text) override {
        CNetworkDevice* n = Network();
        // False as well when there is no network device, no filter installed or no text, so such a
        // line counts as not caught.
        return n && n->filterCatches && text && n->filterCatches(text);
    }

private:
    bool blocked_ = false;
};

// Until the lobby screens exist: every call is one "screen" trace event.
class TracedScreens final : public IRoomScreens {
public:
    // The flag becomes a word in the event: page 3, text "hi" and own set give the fields chat, 3,
    // hi, own. Texts passed to the tracing methods must not be null, because each is turned into a
    // std::string.
    void ChatAddLine(u32 page, const char* text, bool own) override {
        Trace("chat", page, {text, own ? "own" : "other"});
    }
    void ChatAddTeamLine(u32 page, const char* text, bool) override { Trace("team", page, {text}); }
    void ChatAddWhisperLine(u32 page, const char*, const char* sender, const char* target, const char* text) override {
        Trace("whisper", page, {sender, target, text});
    }
    void ChatAddSystemLine(u32 page, const char* text) override { Trace("system", page, {text}); }
    void LobbyAddRoomRow(const RoomInfo& room) override { Trace("lobby.addRoom", 3, {std::to_string(room.number)}); }
    void LobbyUpdateRoom(const RoomInfo& room) override { Trace("lobby.updateRoom", 3, {std::to_string(room.number)}); }
    void LobbyRemoveRoomRow(u16 room) override { Trace("lobby.removeRoom", 3, {std::to_string(room)}); }
    void LobbyAddUser(const LobbyUserInfo& user) override { Trace("lobby.addUser", 3, {user.name}); }
    void LobbyRemoveUser(const char* name) override { Trace("lobby.removeUser", 3, {name}); }
    void LobbyJoinRoom(int index) override { Trace("lobby.joinRoom", 3, {std::to_string(index)}); }
    void LobbyPostMakeRoom() override { Trace("lobby.makeRoom", 3, {}); }
    const char* ChannelFindText() override { return ""; }
    const char* LobbyFindText() override { return ""; }
    void RoomLoadMapPreview(int map) override { Trace("room.map", 4, {std::to_string(map)}); }
    void RoomEnter(int reload, int slot) override {
        Trace("room.enter", 4, {std::to_string(reload), std::to_string(slot)});
    }
    // Methods with an empty body, like this one, leave no event, so the trace does not show that
    // they were called.
    void RoomRefreshPlayer(int) override {}
    void RoomSetPlayer(const PlayerInfo& player, int) override {
        Trace("room.setPlayer", 4, {std::to_string(player.number), player.nickname});
    }
    void RoomRemovePlayer(int slot, int newMaster) override {
        Trace("room.removePlayer", 4, {std::to_string(slot), std::to_string(newMaster)});
    }
    void RoomUpdateRoleButtons() override {}
    void RoomSetSlotState(int slot, int state) override {
        Trace("room.slotState", 4, {std::to_string(slot), std::to_string(state)});
    }
    void RoomApplyPlayerLimit() override {}
    void RoomRefreshSlotColours() override {}
    void RoomRefreshMasterSlots(int, int) override {}
    void RoomRefreshOwnCar() override {}
    void ItemShopRefreshMyItems(int, int) override {}
    void CarShopEnable() override {}
    void CarShopEnter(int) override {}
    void GarageFilterCarsByClass() override {}
    void GarageRefreshPartsList() override {}
    void EmoticonShopEnable() override {}
    int FirstCarSelectedCar() override { return -1; }
    int FirstCarSelectedColour() override { return 0; }
    // No popup exists yet: each counts as shown, so none is filled.
    bool InvitationShown() override { return true; }
    void ShowInvitation(u16, const char*, const char*) override {}
    bool InviteRefusedShown() override { return true; }
    void ShowInviteRefused(const char*, const char*) override {}
    bool KickVoteShown() override { return true; }
    void ShowKickVote(const char*, const char*) override {}
    bool InviteListShown() override { return true; }
    void InviteListSetUser(u16, const LobbyUserInfo&) override {}
    void ShowInviteList() override {}
    void ShowProfile(const PlayerInfo&, bool, bool) override {}
    void HideMapList() override {}

private:
    // Each event starts with the operation and the page number, followed by the fields in the
    // order given.
    static void Trace(const char* op, u32 page, std::initializer_list<std::string> fields) {
        std::string kind = op;
        std::string pageText = std::to_string(page);
        // The number of fields is known only at run time, while each Event call spells out its
        // list, hence one case per length.
        switch (fields.size()) {
            case 0: plat::trace::Event("screen", {kind, pageText}); break;
            case 1: plat::trace::Event("screen", {kind, pageText, fields.begin()[0]}); break;
            case 2: plat::trace::Event("screen", {kind, pageText, fields.begin()[0], fields.begin()[1]}); break;
            // Meant for three fields, the most a caller here passes (the whisper line). A fourth
            // would be dropped without notice, so a longer event needs its own case.
            default:
                plat::trace::Event("screen", {kind, pageText, fields.begin()[0], fields.begin()[1], fields.begin()[2]});
                break;
        }
    }
};

}  // namespace

// The services are function statics, so the pointers stay valid after the call, and a second call
// hands out the same objects, a running chat block included.
void AddClientLobbyServices(TitleServices& s) {
    static ClientRoomRequests requests;
    static ClientLobby client;
    static TracedScreens screens;
    s.roomRequests = &requests;
    s.client = &client;
    s.roomScreens = &screens;
    // Copied now rather than looked up per call as the services do, so g_clientManager has to be
    // set before this runs or the field stays null.
    s.manager = g_clientManager;
}
