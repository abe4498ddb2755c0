#include "client/registries/CEmoticonCache.h"
#include "client/registries/CExpelledRoomList.h"
#include "engine/graphics/KSprite.h"
#include "engine/resources/KResourceManager.h"
#include "platform/Cp949.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "tests/fixtures/FileWrite.h"
#include "tests/fixtures/SpriteWrite.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Images are stand-in addresses; the loader counts loads and frees. A
// failed load shows a box unless it is quiet.
struct FakeImages {
    char storage[16];
    std::map<std::string, int> loads, calls;
    std::vector<bool> quiet;  // of each load, in order
    int frees = 0;
    bool fail = false;
    EmoticonLoader Loader() {
        return {[this](const char* name, bool quietly, bool* boxShown) -> KSprite* {
                    ++calls[name];
                    quiet.push_back(quietly);
                    if (fail) {
                        if (!quietly) *boxShown = true;
                        return nullptr;
                    }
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

// A failed load shows the loader's box: the file is tried once a session,
// not at every acquisition (a room of players wearing a missing emoticon,
// or a lobby naming it again and again, gave one box each time).
TEST(EmoticonCache, AFailedLoadIsTriedOncePerFile) {
    FakeImages images;
    images.fail = true;
    CEmoticonCache cache(images.Loader());
    for (int i = 0; i < 10; ++i) EXPECT_EQ(cache.Acquire("c", 3, 0), nullptr);
    EXPECT_EQ(images.calls["c"], 1);
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_EQ(cache.FailedCount(), 1u);
    images.fail = false;
    EXPECT_EQ(cache.Acquire("c", 3, 0), nullptr);  // still remembered, after Purge too
    cache.Purge();
    EXPECT_EQ(cache.Acquire("c", 3, 0), nullptr);
    EXPECT_EQ(images.calls["c"], 1);
    EXPECT_NE(cache.Acquire("d", 4, 0), nullptr);  // other files load
    cache.Clear();
    EXPECT_EQ(images.frees, 1);
}

// The acquisitions of one room entry share one box: after the first failed
// load the others of the set load quietly. A picture that loads, or one
// known to be missing (nothing is tried), leaves the box to the next failure.
TEST(EmoticonCache, TheFailedLoadsOfOneEntryShareOneBox) {
    FakeImages images;
    CEmoticonCache cache(images.Loader());
    images.fail = true;
    cache.Acquire("known", 1, 0);
    images.quiet.clear();
    bool boxShown = false;
    EXPECT_EQ(cache.Acquire("known", 1, 0, &boxShown), nullptr);
    images.fail = false;
    EXPECT_NE(cache.Acquire("here", 2, 0, &boxShown), nullptr);
    EXPECT_FALSE(boxShown);
    images.fail = true;
    for (const char* name : {"a", "b", "c"}) EXPECT_EQ(cache.Acquire(name, 3, 0, &boxShown), nullptr);
    EXPECT_TRUE(boxShown);
    EXPECT_EQ(images.quiet, (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(cache.FailedCount(), 4u);
    // Without a set every file asks on its own, once.
    EXPECT_EQ(cache.Acquire("d", 4, 0), nullptr);
    EXPECT_FALSE(images.quiet.back());
}

// The emoticon pictures as the client loads them: from the resource
// manager's files.
EmoticonLoader LoaderOf(KResourceManager& res) {
    return {[&res](const char* name, bool quiet, bool* boxShown) {
                return res.LoadEmoticonSprite(name, 0, quiet, boxShown);
            },
            [](KSprite* image) { delete image; }};
}

TEST(EmoticonCache, AMissingPictureShowsOneBoxPerFile) {
    const std::string dir = ::testing::TempDir() + "/emotcache";
    ASSERT_TRUE(plat::MakeDirectories(dir + "/local/austr/sprite/emot"));
    KResourceManager res;
    res.SetBaseDir(dir.c_str());
    CEmoticonCache cache(LoaderOf(res));
    plat::ClearRecordedBoxes();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(cache.Acquire("emot0009.nri", 9, 0), nullptr);
        EXPECT_EQ(cache.Acquire("emot0010.nri", 10, 1), nullptr);
    }
    const auto boxes = plat::RecordedBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find("Does not exist nri file("), std::string::npos);
    EXPECT_NE(boxes[0].text.find("emot0009.nri"), std::string::npos);
    EXPECT_NE(boxes[1].text.find("emot0010.nri"), std::string::npos);
    plat::ClearRecordedBoxes();
}

// The entry's one box is the first one shown: a damaged archive, refused
// with a line in the debugger output and no box, leaves it to a missing
// picture that comes later, and a picture that loads with a warning box
// takes it.
TEST(EmoticonCache, AnEntryShowsItsFirstBoxWhateverFailedBeforeIt) {
    const std::string dir = ::testing::TempDir() + "/emotentry";
    const std::string emot = dir + "/local/austr/spr/emot/";
    fixtures::NriArchive picture;
    picture.frames = {fixtures::MarkedImage(8, 8, 2, 3, 1)};
    picture.animations = {{"idle", {fixtures::NriAnimFrame{100, {{0, 0, 0, 0}}, {}, ""}}}};
    fixtures::NriArchive warned = picture;
    warned.ranges = 1;
    ASSERT_TRUE(plat::MakeDirectories(emot));
    ASSERT_TRUE(fixtures::WriteFile(emot + "emot0001.nri", "NORI, but nothing of an archive after it"));
    ASSERT_TRUE(fixtures::WriteFile(emot + "emot0002.nri", fixtures::NriFile(picture)));
    ASSERT_TRUE(fixtures::WriteFile(emot + "emot0003.nri", fixtures::NriFile(warned)));
    const std::string missing = "emot0004.nri";
    const std::string warning = plat::KR("팔레트범위지정기능은 사용되지 않습니다.");
    struct Case {
        const char* what;
        std::vector<int> ids;  // 1 damaged, 2 loads, 3 loads with a warning, 4 and 5 missing
        std::string box;       // a text of the one box; empty: no box
    } cases[] = {
        {"damaged first", {1, 4, 5}, missing},
        {"damaged between", {4, 1, 5}, missing},
        {"loaded and damaged first", {2, 1, 4, 5}, missing},
        {"damaged alone", {1}, ""},
        {"a warning first", {3, 4, 5}, warning},
    };
    for (const auto& c : cases) {
        KResourceManager res;
        res.SetBaseDir(dir.c_str());
        CEmoticonCache cache(LoaderOf(res));
        plat::ClearRecordedBoxes();
        bool boxShown = false;
        for (int id : c.ids) {
            char name[16];
            std::snprintf(name, sizeof name, "emot%04d.nri", id);
            cache.Acquire(name, id, 0, &boxShown);
        }
        const auto boxes = plat::RecordedBoxes();
        EXPECT_EQ(boxShown, !c.box.empty()) << c.what;
        ASSERT_EQ(boxes.size(), c.box.empty() ? 0u : 1u) << c.what;
        if (!c.box.empty()) {
            EXPECT_NE(boxes[0].text.find(c.box), std::string::npos) << c.what << ": " << boxes[0].text;
        }
    }
    plat::ClearRecordedBoxes();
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
