#pragma once
// The groups friends are shown under: five records kept for the table's
// whole life. Nothing in this client links a group into the table, so its
// lookups, which walk the list of linked groups, find nothing; a new
// friend therefore gets no group in the tree.
#include "engine/util/CStringHashPool.h"
#include "platform/Types.h"

struct GroupRecord {
    static constexpr int kNameBytes = 16;

    u8 inUse = 0;
    int groupId = 0;
    char name[kNameBytes] = {};  // every record starts as the default group's name
    int treeItem = -1;
    u8 spare = 0;

    void Reset();
    const char* KeyOf() const { return name; }
};

class CFriendGroupTable {
public:
    static constexpr int kCapacity = 5;
    static constexpr int kBuckets = 260;
    static constexpr int kOverflow = 5;

    CFriendGroupTable();
    virtual ~CFriendGroupTable();
    CFriendGroupTable(const CFriendGroupTable&) = delete;
    CFriendGroupTable& operator=(const CFriendGroupTable&) = delete;

    GroupRecord* NthGroup(int n);  // order of addition
    // The name of the first linked group with this id, or null.
    const char* GroupNameById(int id);
    // The id of the first linked group of exactly this name, or -1.
    int GroupIdByName(const char* name);

private:
    CStringHashPoolOf<GroupRecord> pool_;
};
