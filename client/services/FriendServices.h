#pragma once
// What the client core uses of the friend list. The friend library implements
// it and hands its FriendFactory to the client's composition root
// (programs/pdrome_main.cpp); without one the client holds the least form
// (nothing is consumed, no prompt is queued).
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

class CClientManager;

// How the client manager makes its friend manager, in InitSettings: the maker
// gets the client manager that owns it until shutdown (its main frame is
// manager.frame, attached before).
using FriendFactory = std::function<std::unique_ptr<IFriendManager>(CClientManager&)>;
// The factory, or the least form's when it is empty.
FriendFactory WithLeastFriends(FriendFactory factory);
