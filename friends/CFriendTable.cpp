#include "friends/CFriendTable.h"

#include <cstring>

CFriendTable::CFriendTable() { pool_.Init(kCapacity, kBuckets, kOverflow); }

CFriendTable::~CFriendTable() { pool_.Release(); }

void CFriendTable::AddFriend(const char* name, s16 presence, int relation, int groupId, int treeItem) {
    FriendRecord work;
    if (name) std::strncpy(work.name, name, FriendRecord::kNameBytes);
    work.presence = presence;
    work.relation = relation;
    work.groupId = groupId;
    work.treeItem = treeItem;
    CStringHashPool::CopyKey(work.key, name, FriendRecord::kKeyBytes);

    if (pool_.Find(work.key) || Count() >= kCapacity) return;
    // The key as it is stored, so that a name longer than the key field
    // hashes to the bucket its record is found in.
    const int r = pool_.Insert(work.key);
    if (r < 0) return;
    work.inUse = 1;
    *pool_.At(r) = work;
}

void CFriendTable::RemoveFriend(const char* name) {
    const int r = pool_.FindIndex(name);
    if (r < 0) return;
    // The erase walks the chain of the record's own key, so the record is
    // cleared only after it left the index.
    if (pool_.Erase(r)) pool_.At(r)->Reset();
}

FriendRecord* CFriendTable::FindFriend(const char* name) { return pool_.Find(name); }

FriendRecord* CFriendTable::NthFriend(int n) { return pool_.NthInList(n); }

int CFriendTable::Count() const { return pool_.Count(); }
