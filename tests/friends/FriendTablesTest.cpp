// The friend and group tables over the hash pool.
#include "friends/CFriendGroupTable.h"
#include "friends/CFriendTable.h"
#include "platform/Cp949.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FriendTable, ALongNameIsShownCutWhileItsKeyKeepsTheWholeName) {
    CFriendTable t;
    const std::string name(30, 'n');
    // The 30 characters exceed the 24 that the shown name keeps. Lookups go by the key, so code
    // that holds just the shown name of a long entry cannot find its record.
    t.AddFriend(name.c_str(), -1, CFriendTable::kRequestSent, 0, -1);
    ASSERT_EQ(t.Count(), 1);
    const FriendRecord* f = t.FindFriend(name.c_str());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::string(f->name), name.substr(0, 24));
    EXPECT_EQ(std::string(f->key), name);
    EXPECT_EQ(f->inUse, 1);
    EXPECT_EQ(f->relation, 30);
    EXPECT_EQ(f->groupId, 0);
    EXPECT_EQ(f->treeItem, -1);
    // The shown name is no key.
    EXPECT_EQ(t.FindFriend(name.substr(0, 24).c_str()), nullptr);
}

TEST(FriendTable, ANameLongerThanTheKeyFieldIsFoundByItsStoredKey) {
    CFriendTable t;
    const std::string name(300, 'k');
    t.AddFriend(name.c_str(), -1, 30, 0, -1);
    ASSERT_EQ(t.Count(), 1);
    // Of the 300 characters the key keeps the first 259, and both lookup and removal accept that
    // cut form.
    EXPECT_NE(t.FindFriend(name.substr(0, 259).c_str()), nullptr);
    t.RemoveFriend(name.substr(0, 259).c_str());
    EXPECT_EQ(t.Count(), 0);
}

TEST(FriendTable, DuplicatesAndTheFiftyFirstFriendLeaveTheTableUnchanged) {
    CFriendTable t;
    for (int i = 0; i < 50; ++i) t.AddFriend(("f" + std::to_string(i)).c_str(), -1, 30, 0, i);
    // Each value differs from those stored for f7, so an overwrite would show: treeItem must stay
    // 7, not become 99.
    t.AddFriend("f7", 3, 0, 2, 99);
    EXPECT_EQ(t.FindFriend("f7")->treeItem, 7);
    t.AddFriend("f50", -1, 30, 0, -1);
    EXPECT_EQ(t.Count(), 50);
    EXPECT_EQ(t.FindFriend("f50"), nullptr);
    EXPECT_EQ(std::string(t.NthFriend(49)->name), "f49");
}

TEST(FriendTable, RemovingKeepsTheOthersFindableAndInOrderOfAddition) {
    CFriendTable t;
    // "ab", "cb" and "ad" are one length and share a chain of the index.
    for (const char* n : {"ab", "cb", "ad", "zz"}) t.AddFriend(n, -1, 30, 0, -1);
    // Takes out the first entry of both the list and the shared chain's names; the other names on
    // that chain must stay reachable.
    t.RemoveFriend("ab");
    t.RemoveFriend("nobody");
    EXPECT_EQ(t.Count(), 3);
    for (const char* n : {"cb", "ad", "zz"}) EXPECT_NE(t.FindFriend(n), nullptr) << n;
    EXPECT_EQ(t.FindFriend("ab"), nullptr);
    // A name added again goes to the end, not back to its old place: the order is now cb, ad, zz,
    // ab.
    t.AddFriend("ab", -1, 30, 0, -1);
    EXPECT_EQ(std::string(t.NthFriend(0)->name), "cb");
    EXPECT_EQ(std::string(t.NthFriend(3)->name), "ab");
    EXPECT_EQ(t.NthFriend(4), nullptr);
    // A removed record is fresh again.
    t.RemoveFriend("zz");
    t.RemoveFriend("cb");
    t.RemoveFriend("ad");
    t.RemoveFriend("ab");
    EXPECT_EQ(t.Count(), 0);
    EXPECT_EQ(t.NthFriend(0), nullptr);
}

TEST(FriendTable, ANullNameIsStoredEmpty) {
    CFriendTable t;
    t.AddFriend(nullptr, -1, 30, 0, -1);
    // The null name is also keyed as the empty string, so it can be looked up like any other
    // entry.
    ASSERT_NE(t.FindFriend(""), nullptr);
    EXPECT_STREQ(t.FindFriend("")->name, "");
}

TEST(FriendGroupTable, NoGroupIsEverLinkedSoLookupsFindNothing) {
    CFriendGroupTable g;
    EXPECT_EQ(g.NthGroup(0), nullptr);
    EXPECT_EQ(g.GroupNameById(0), nullptr);
    // The id lookup reports a miss as -1, for an unknown name and for null alike, while the
    // lookups that return pointers give null.
    EXPECT_EQ(g.GroupIdByName(plat::KR("친구").c_str()), -1);
    EXPECT_EQ(g.GroupIdByName(nullptr), -1);
}

}  // namespace
