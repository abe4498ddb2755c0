// The helpers of TitleMessagesInternal.h and what every lobby-message file
// of the title manager asks of it: the client state and whether the player
// sits in a room.
#include "client/title/CTitleManager.h"
#include "client/title/TitleMessagesInternal.h"

#include <algorithm>

namespace {

class NullRequests final : public IRoomRequests {
public:
    void SendJoinChannelRequest(u8, u16) override {}
    void SendLeaveChannelRequest() override {}
    void SendRoomDetailsRequest(u8, u16) override {}
    void SendSelectMapRequest(u8, u16, u16) override {}
    void SendChatRequest(u8, const char*) override {}
    void SendWhisperRequest(const char*, const char*) override {}
    void SendPlayerStateRequest(u8) override {}
    void SendCarListRequest() override {}
    void SendEnterChannelListRequest() override {}
};

// The answers returned here steer the callers: no block and no filter hit let chat run normally,
// while the failed connection makes OnRaceStart show its notice instead of opening the race page.
class NullClient final : public ILobbyClient {
public:
    void SetGameServer(const char*, u32) override {}
    bool ConnectGameServer() override { return false; }
    void CloseGame() override {}
    void SetState(ClientState) override {}
    void RestoreFullScreen() override {}
    void ShowMainWindow() override {}
    bool ChatBlocked() override { return false; }
    void StartChatBlock(u32) override {}
    void PlayEffect(const char*) override {}
    void ReleaseEmoticon(s32) override {}
    void PurgeEmoticons() override {}
    void AddExpelledRoom(u8, u16, u32) override {}
    bool FilterCatches(const char*) override { return false; }
};

}  // namespace

namespace lobbymsg {
IRoomRequests& RequestsOr(IRoomRequests* r) {
    // One shared object, built on the first call and kept until the program ends, so the returned
    // reference stays valid. It holds no state, so callers cannot disturb one another.
    static NullRequests none;
    return r ? *r : none;
}
ILobbyClient& ClientOr(ILobbyClient* c) {
    static NullClient none;
    return c ? *c : none;
}
void SortParts(KPartInfo* first, KPartInfo* last) {
    // The range is half open: last points one past the final part. Parts that compare equal keep
    // the order they had.
    std::stable_sort(first, last, [](const KPartInfo& a, const KPartInfo& b) { return ComparePartOrder(&a, &b) < 0; });
}
}  // namespace lobbymsg

// Title is also the answer when there is no session, so PostRaceLine drops its lines then.
ClientState CTitleManager::State() const { return services_.session ? services_.session->State() : ClientState::Title; }

bool CTitleManager::InRoom() const {
    // The room field holds either a room number or one of two marks, so both marks must be ruled
    // out. Without player data the answer is no.
    return ownInfo && ownInfo->room != PlayerInfo::kRoomInLobby && ownInfo->room != PlayerInfo::kRoomNone;
}
