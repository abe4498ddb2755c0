#pragma once
// The friend manager as the client core holds it (client/services'
// IFriendManager): created at start-up, told the GAME state, offered every
// frame command first, shut down and deleted at exit.
#include "client/services/FriendServices.h"
#include "friends/CFriendManagerBase.h"

class CFriendManager final : public CFriendManagerBase, public IFriendManager {
public:
    // The framework's command message, the only one the frame offers.
    static constexpr u32 kCommandMessage = 0x0111;

    CFriendManager() = default;
    ~CFriendManager() override = default;

    // Deletes the members (the notices first, the friend table last); the
    // manager itself is deleted by its owner afterwards.
    void Shutdown() override;
    void SetInGame(bool inGame) override { inGame_ = inGame ? 1 : 0; }
    int ProcessCommand(u32 message, std::uintptr_t wparam, std::intptr_t lparam) override {
        return OnCommand(message, wparam, lparam);
    }
    // Queues the add-friend prompt about name; false, which the caller ignores.
    bool PromptAddFriend(const char* name) override {
        PostPrompt(name);
        return false;
    }

    u8 Flag() const { return flag_; }

private:
    u8 flag_ = 0;
};
