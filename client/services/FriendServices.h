#pragma once
// What the client core uses of the friend list. The friend library implements
// it; until then the client holds the least form (nothing is consumed, no
// prompt is queued).
#include "platform/Types.h"

#include <functional>
#include <memory>

class IFriendManager {
public:
    virtual ~IFriendManager() = default;
    virtual void Shutdown() = 0;
    virtual void SetInGame(bool inGame) = 0;
    // Offered every frame command first; non-zero when consumed.
    virtual int ProcessCommand(u32 command, std::uintptr_t wparam, std::intptr_t lparam) = 0;
    virtual bool PromptAddFriend(const char* name) = 0;
};

void SetFriendFactory(std::function<std::unique_ptr<IFriendManager>()> factory);
std::unique_ptr<IFriendManager> MakeFriendManager();
