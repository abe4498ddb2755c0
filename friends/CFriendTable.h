#pragma once
// The player's friends: at most 50 records in a string-keyed pool, kept in
// the order they were added. The key is the friend's full name (up to 259
// bytes); the shown name is its first 24 bytes.
//
// In this client a friend is only ever added with relation 30 (a request
// sent, group 0) and removed when the player withdraws that request; nothing
// changes a stored friend's presence, relation or group. A duplicate name or
// a full table makes AddFriend do nothing, silently: the friend manager
// checks the count itself and tells the player.
#include "engine/util/CStringHashPool.h"
#include "platform/Types.h"

struct FriendRecord {
    static constexpr int kNameBytes = 24;
    static constexpr int kKeyBytes = 260;

    u8 inUse = 0;
    char name[kNameBytes + 1] = {};
    s16 presence = -1;  // -1 offline, 0 and 1 the two named places, 2 to 4 a place without name
    int relation = 0;   // 0 friend, 1 the other side asked to delete, 30 our request waits
    int groupId = -1;
    u8 spare = 0;
    int treeItem = -1;  // the friend's tree item; -1 none
    char key[kKeyBytes] = {};

    void Reset() { *this = FriendRecord{}; }
    const char* KeyOf() const { return key; }
};

class CFriendTable {
public:
    static constexpr int kCapacity = 50;
    static constexpr int kBuckets = 260;
    static constexpr int kOverflow = 50;
    // Relations.
    static constexpr int kFriend = 0;
    static constexpr int kDeleteAsked = 1;
    static constexpr int kRequestSent = 30;

    CFriendTable();
    virtual ~CFriendTable();
    CFriendTable(const CFriendTable&) = delete;
    CFriendTable& operator=(const CFriendTable&) = delete;

    void AddFriend(const char* name, s16 presence, int relation, int groupId, int treeItem);
    // Removes the friend stored under exactly this name, if any.
    void RemoveFriend(const char* name);
    // Needs the whole name (case-sensitive).
    FriendRecord* FindFriend(const char* name);
    FriendRecord* NthFriend(int n);  // order of addition
    int Count() const;

private:
    CStringHashPoolOf<FriendRecord> pool_;
};
