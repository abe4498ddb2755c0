// The least forms of the race and friend-list objects, made where no factory
// of those libraries is given: they create nothing and report success where
// the client core asks for it.
#include "client/services/FriendServices.h"
#include "client/services/RaceServices.h"

#include "engine/network/KPacketListener.h"

namespace {

// The scene is its own packet listener, so the game connection still gets a non-null one. Having
// no display makes PostRaceLine return before it builds a line.
class LeastScene final : public IGameScene, public KPacketListener {
public:
    KPacketListener* Listener() override { return this; }
    void Update(float) override {}
    void Render(KViewport*) override {}
    void Reset() override {}
    void ComputeRanks() override {}
    void OnPlayerLeft(u8, const char*) override {}
    bool HasDisplay() const override { return false; }
    int DisplayLineCount() const override { return 0; }
    void AddChatLine(const ChatLine&) override {}
};

// No frame is ever held, so GetCarEntry returns false and leaves the caller's entry as it was.
class LeastHistory final : public IHistoryBuffer {
public:
    bool SetListener(IGameScene*) override { return true; }
    void Reset() override {}
    void Advance(u32) override {}
    bool GetCarEntry(u32, u8, HistoryCarEntry&) const override { return false; }
};

// Init succeeds without touching the device, so start-up can go on with no race input.
class LeastInput final : public IInputController {
public:
    bool Init(KDirectInput*) override { return true; }
    void Poll(u32) override {}
    void Reset() override {}
};

class LeastPhysics final : public ICarPhysics {};

class LeastFriends final : public IFriendManager {
public:
    void Shutdown() override {}
    void SetInGame(bool) override {}
    // Zero means not consumed, so every command passes on to the frame's own handling.
    int ProcessCommand(u32, std::uintptr_t, std::intptr_t) override { return 0; }
    bool PromptAddFriend(const char*) override { return false; }
};

}  // namespace

// Each maker is filled on its own: a factory that sets only makeScene keeps it and gets the least
// history, input and physics. Callers can then invoke all four without testing for an empty
// function, which would throw.
RaceFactory WithLeastRace(RaceFactory f) {
    if (!f.makeScene) f.makeScene = [](CClientManager&) { return std::make_unique<LeastScene>(); };
    if (!f.makeHistory) f.makeHistory = [](CClientManager&) { return std::make_unique<LeastHistory>(); };
    if (!f.makeInput) f.makeInput = [](CClientManager&) { return std::make_unique<LeastInput>(); };
    if (!f.makePhysics) f.makePhysics = [](CClientManager&) { return std::make_unique<LeastPhysics>(); };
    return f;
}

// A given factory is returned unchanged; only an empty one is replaced.
FriendFactory WithLeastFriends(FriendFactory f) {
    if (!f) f = [](CClientManager&) { return std::unique_ptr<IFriendManager>(std::make_unique<LeastFriends>()); };
    return f;
}
