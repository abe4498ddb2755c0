#include "friends/FriendList.h"

#include "friends/CFriendManager.h"

void InstallFriendList() {
    SetFriendFactory([] { return std::unique_ptr<IFriendManager>(std::make_unique<CFriendManager>()); });
}
