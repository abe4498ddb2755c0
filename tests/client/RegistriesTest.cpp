#include "client/registries/CEmoticonCache.h"
#include "client/registries/CExpelledRoomList.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Images are stand-in addresses; the loader counts loads and frees.
struct FakeImages {
    char storage[16];
    std::map<std::string, int> loads;
    int frees = 0;
    bool fail = false;
    EmoticonLoader Loader() {
        return {[this](const char* name) -> KSprite* {
                    if (fail) return nullptr;
                    int n = loads[name]++;
                    return reinterpret_cast<KSprite*>(&storage[n % 16]);
                },
                [this](KSprite*) { ++frees; }};
    }
};

TEST(EmoticonCache, CountsUsersAndLoadsOnce) {
    FakeImages images;
    CEmoticonCache cache(images.Loader());
    EXPECT_EQ(g_emoticonCache, &cache);
    KSprite* a = cache.Acquire("emot0007.nri", 7, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(cache.Acquire("emot0007.nri", 7, 0), a);
    EXPECT_EQ(images.loads["emot0007.nri"], 1);
    EXPECT_EQ(cache.Find(7)->references, 2);
    EXPECT_FALSE(cache.Release(7));
    EXPECT_EQ(images.frees, 0);
    EXPECT_TRUE(cache.Release(7));
    EXPECT_EQ(images.frees, 1);
    EXPECT_EQ(cache.Find(7), nullptr);
    EXPECT_FALSE(cache.Release(7));
    EXPECT_EQ(cache.Acquire(nullptr, 1, 0), nullptr);
}

TEST(EmoticonCache, PurgeKeepsOnlyKeptPicturesWithOneUser) {
    FakeImages images;
    CEmoticonCache cache(images.Loader());
    cache.Acquire("a", 1, 1);
    cache.Acquire("a", 1, 0);  // the last call decides the keep mark
    EXPECT_EQ(cache.Find(1)->keep, 0);
    cache.Acquire("b", 2, 1);
    cache.Acquire("b", 2, 1);
    cache.Acquire("b", 2, 1);
    cache.Purge();
    EXPECT_EQ(cache.Find(1), nullptr);
    ASSERT_NE(cache.Find(2), nullptr);
    EXPECT_EQ(cache.Find(2)->references, 1);
    EXPECT_TRUE(cache.Release(2));
    EXPECT_EQ(images.frees, 2);
}

TEST(EmoticonCache, AFailedLoadMakesNoEntrySoTheNextTryLoadsAgain) {
    FakeImages images;
    images.fail = true;
    CEmoticonCache cache(images.Loader());
    EXPECT_EQ(cache.Acquire("c", 3, 0), nullptr);
    EXPECT_EQ(cache.Count(), 0u);
    images.fail = false;
    EXPECT_NE(cache.Acquire("c", 3, 0), nullptr);
    cache.Clear();
    EXPECT_EQ(images.frees, 1);
}

TEST(ExpelledRooms, ARecreatedRoomWithANewSerialCanBeJoined) {
    CExpelledRoomList list;
    EXPECT_EQ(g_expelledRooms, &list);
    list.Add(2, 15, 1000);
    EXPECT_NE(list.Find(2, 15, 1000), nullptr);
    EXPECT_EQ(list.Find(2, 15, 1001), nullptr);
    EXPECT_EQ(list.Find(3, 15, 1000), nullptr);
    list.Clear();
    EXPECT_EQ(list.Find(2, 15, 1000), nullptr);
}

}  // namespace
