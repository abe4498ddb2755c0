/*
 * Releases the members ahead of destruction; the base destructor's repeat then finds null
 * pointers.
 */
#include "friends/CFriendManager.h"

void CFriendManager::Shutdown() {
    ReleaseMembers();
    flag_ = 0;
}
