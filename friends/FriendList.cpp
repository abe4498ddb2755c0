/*
 * Supplies a factory that makes a new manager per call, ignoring its argument.
 */
#include "friends/FriendList.h"

#include "friends/CFriendManager.h"

FriendFactory FriendListFactory() {
    return [](CClientManager&) { return std::unique_ptr<IFriendManager>(std::make_unique<CFriendManager>()); };
}
