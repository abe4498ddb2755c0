/*
 * Writes a generated data tree into a temporary directory and reads it back through the engine's
 * loaders, to show that its files fit together. The string table is loaded first, because the
 * later checks look up in it the name keys of cars, parts and items and the titles of the map
 * list. Message boxes are recorded during the run, and the test ends by requiring that none came
 * up.
 */
#include "engine/info/KInfoDatabase.h"
#include "engine/resources/KResourceManager.h"
#include "engine/text/KStringTable.h"

#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "tests/fixtures/DataTree.h"
#include "tests/fixtures/EngineData.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

TEST(EngineDataTree, GeneratedTreeLoadsWithoutABox) {
    std::string game = testing::TempDir() + "/engine_tree_game";
    ASSERT_TRUE(fixtures::WriteDataTree(game));
    // Boxes recorded earlier in the same process would otherwise fail the last check.
    plat::ClearRecordedBoxes();

    KResourceManager rm;
    rm.SetBaseDir((game + "\\data").c_str());
    for (const char* (KResourceManager::*dir)() :
         {&KResourceManager::GetSpriteDir, &KResourceManager::GetMapDir, &KResourceManager::GetSoundDir,
          &KResourceManager::GetBgmDir, &KResourceManager::GetTitleDir, &KResourceManager::GetInfoDir})
        EXPECT_TRUE(plat::IsDirectory((rm.*dir)())) << (rm.*dir)();

    KStringTable table;
    std::string infoDir = rm.GetInfoDir();
    ASSERT_TRUE(table.Load(infoDir + "\\stringtable.dat"));
    auto texts = fixtures::EngineTreeTexts();
    ASSERT_LE(texts.size(), 2048u);
    for (const auto& [key, text] : texts) {
        EXPECT_LE(key.size(), 40u) << key;
        EXPECT_LE(text.size(), 150u) << key;
        EXPECT_EQ(table.GetString(key.c_str()), text) << key;
    }
    // The loop above only compares the table with the fixture's own list, so a key missing from
    // both would pass there; these are asked for by name.
    for (const char* key : {"PANEL_FOUND_NOT_LOBBY_SERVER", "PD_FONT", "SYSTEM_INSULT_FILTER", "PD_ROOM_NAME_19",
                            "SYSTEM_START_HELP_3"})
        EXPECT_STRNE(table.GetString(key), "") << key;

    KInfoDatabase db;
    ASSERT_TRUE(db.LoadCarInfo("CarInfo.cri", &rm));
    ASSERT_TRUE(db.LoadItemInfo("ItemInfo.cri"));
    ASSERT_TRUE(db.LoadEmoticonInfo("EmotInfo.cre"));
    EXPECT_GE(db.CarCount(), 4);
    for (int c = 0; c < 4; ++c) EXPECT_GE(db.GetCarClassCount(c), 1) << c;
    EXPECT_GT(db.ItemCount(), 0);
    EXPECT_GT(db.EmoticonSetCount(), 0);
    for (int i = 0; i < db.CarCount(); ++i) {
        KCarInfo* car = db.CarAt(i);
        EXPECT_STRNE(table.GetString(car->nameKey), "") << car->nameKey;
        std::string sprite = car->spriteFile;
        // The parts file shares the sprite file's name: the last four characters, a dot and three
        // letters, are replaced by ".cri".
        std::string parts = sprite.substr(0, sprite.size() - 4) + ".cri";
        // Clears the previous car's parts, so that the loop below sees those of this car.
        db.ResetParts();
        EXPECT_TRUE(db.LoadPartInfo(parts.c_str())) << parts;
        for (int p = 0; p < db.PartCount(); ++p) EXPECT_STRNE(table.GetString(db.PartSlot(p)->nameKey), "");
    }
    for (int i = 0; i < db.ItemCount(); ++i) EXPECT_STRNE(table.GetString(db.GetItemAt(i)->nameKey), "");

    // The map list: "*num n", then n "*map" lines whose title keys are in the table.
    std::string maplist;
    ASSERT_TRUE(plat::ReadWholeFile(std::string(rm.GetMapDir()) + "\\maplist.dat", maplist));
    std::istringstream lines(maplist);
    std::string word;
    int count = 0;
    lines >> word >> count;
    EXPECT_EQ(word, "*num");
    int modes[3] = {0, 0, 0};
    for (int i = 0; i < count; ++i) {
        // Set anew for each line: if the list ends early, the failed reads leave mode at -1 and
        // the range check below stops the test.
        int id = 0, mode = -1;
        std::string file, title, subtitle, marker;
        lines >> word >> id >> file >> title >> subtitle >> mode >> marker;
        EXPECT_EQ(word, "*map");
        EXPECT_STRNE(table.GetString(title.c_str()), "") << title;
        EXPECT_STRNE(table.GetString(subtitle.c_str()), "") << subtitle;
        // An ASSERT, since mode is the index into modes on the next line.
        ASSERT_TRUE(mode >= 0 && mode <= 2);
        ++modes[mode];
    }
    // Two maps for each of the three modes, so a list that is empty or has an unreadable count
    // fails here even though the loop never ran.
    for (int m : modes) EXPECT_GE(m, 2);

    EXPECT_TRUE(plat::RecordedBoxes().empty());
}

}  // namespace
