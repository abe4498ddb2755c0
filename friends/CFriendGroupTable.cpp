/*
 * Gives a fresh group record its default name and looks groups up by id or name, comparing from
 * the head of the pool's list.
 */
#include "friends/CFriendGroupTable.h"

#include "friends/FriendTexts.h"

#include <cstring>

void GroupRecord::Reset() {
    *this = GroupRecord{};
    // At most 15 bytes are copied, so the last of the 16 bytes zeroed above stays as the
    // terminator.
    std::strncpy(name, friendtext::DefaultGroup(), kNameBytes - 1);
}

CFriendGroupTable::CFriendGroupTable() { pool_.Init(kCapacity, kBuckets, kOverflow); }

CFriendGroupTable::~CFriendGroupTable() { pool_.Release(); }

GroupRecord* CFriendGroupTable::NthGroup(int n) { return pool_.NthInList(n); }

// The lookups compare along the list; the pool's index is never used.
const char* CFriendGroupTable::GroupNameById(int id) {
    for (int i = 0; GroupRecord* g = pool_.NthInList(i); ++i)
        if (g->groupId == id) return g->name;
    return nullptr;
}

int CFriendGroupTable::GroupIdByName(const char* name) {
    if (!name) return -1;
    for (int i = 0; GroupRecord* g = pool_.NthInList(i); ++i)
        if (std::strcmp(g->name, name) == 0) return g->groupId;
    return -1;
}
