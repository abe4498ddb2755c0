/*
 * Checks the resource paths built from a base directory. The getters and FormatPath return the
 * manager's one buffer, so a result lasts only until the next call, and overlong text is cut to
 * fit.
 */
#include "engine/resources/KResourceManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ResourceManager, GettersBuildBackslashPathsInOneBuffer) {
    KResourceManager rm;
    EXPECT_STREQ(rm.Root(), "");
    EXPECT_TRUE(rm.Init(nullptr, nullptr));
    rm.SetBaseDir("D");
    struct {
        const char* (KResourceManager::*getter)();
        const char* expected;
    } cases[] = {
        {&KResourceManager::GetSpriteDir, "D\\local\\austr\\spr"},
        {&KResourceManager::GetMapDir, "D\\local\\austr\\map"},
        {&KResourceManager::GetSoundDir, "D\\local\\austr\\sound"},
        {&KResourceManager::GetBgmDir, "D\\local\\austr\\sound\\bgm"},
        {&KResourceManager::GetTitleDir, "D\\local\\austr\\title"},
        {&KResourceManager::GetInfoDir, "D\\local\\austr\\info"},
    };
    // Each result is compared before the next getter overwrites it.
    for (const auto& c : cases) EXPECT_STREQ((rm.*c.getter)(), c.expected);

    const char* first = rm.GetSpriteDir();
    const char* second = rm.GetMapDir();
    EXPECT_EQ(first, second);  // one buffer: the first text is gone
    EXPECT_STREQ(first, "D\\local\\austr\\map");
}

TEST(ResourceManager, FormatPathTakesTheBufferItselfAndStaysBounded) {
    KResourceManager rm;
    rm.SetBaseDir("D");
    // The argument points into the buffer being written, so FormatPath must not overwrite it
    // before it has been read.
    EXPECT_STREQ(rm.FormatPath("%s\\%s", rm.GetInfoDir(), "CarInfo.cri"), "D\\local\\austr\\info\\CarInfo.cri");
    std::string huge(3000, 'd');
    rm.SetBaseDir(huge.c_str());
    // 1023 characters and the terminator make 1024 bytes.
    EXPECT_EQ(std::string(rm.Root()).size(), 1023u);
    EXPECT_EQ(std::string(rm.GetBgmDir()).size(), 1023u);
}

}  // namespace
