/*
 * Follows the settings file through the life of a CClientManager: InitSettings reads it or creates
 * it, and the destructor writes the current values back. Each test sets up a TempGame first and
 * ends the manager while that directory is still the game directory, then looks at the file or the
 * recorded boxes.
 */
#include "ClientTestSupport.h"

#include "client/title/CTitleManager.h"

#include "platform/Files.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Switches the process to a game directory of its own and back again. It creates the info
// directory but no files, so a test starts without settings and without game data.
struct TempGame {
    std::string dir;
    std::string old;
    TempGame() {
        char tmpl[] = "/tmp/pdstart.XXXXXX";
        dir = mkdtemp(tmpl);
        old = plat::GameDirectory();
        plat::SetGameDirectory(dir);
        plat::MakeDirectories(dir + "/data/local/austr/info");
    }
    ~TempGame() {
        plat::SetGameDirectory(old);
        std::string cmd = "rm -rf '" + dir + "'";
        if (std::system(cmd.c_str()) != 0) {}
    }
    std::string Ini() const { return dir + "/data/local/austr/info/drome.ini"; }
};

const char* kDefaults =
    "WHISPER_FLAG = 0\r\nINVITE_FLAG  = 0\r\nWINDOW_SCREEN = 1\r\nBGM = 1\r\nSFX = 1\r\nAUTO_READY = 0\r\n";

TEST(Startup, AMissingSettingsFileIsWrittenWithTheDefaults) {
    TempGame game;
    {
        CClientManager m;
        m.InitSettings();
        std::string text;
        ASSERT_TRUE(plat::ReadWholeFile(game.Ini(), text));
        EXPECT_EQ(text, kDefaults);
        // Changed after the defaults were checked, so the BGM = 0 found below can only come from
        // the write at the end of this block.
        m.settings.musicOn = 0;
    }
    std::string text;
    ASSERT_TRUE(plat::ReadWholeFile(game.Ini(), text));
    EXPECT_NE(text.find("BGM = 0\r\n"), std::string::npos);
}

TEST(Startup, SettingsAreReadAtStartAndWrittenBackAtTheEnd) {
    TempGame game;
    ASSERT_TRUE(plat::WriteFileAtomic(game.Ini(), "SFX = 0\r\nBGM   =   5\r\n"));
    {
        CClientManager m;
        m.InitSettings();
        EXPECT_EQ(m.settings.effectsOn, 0);
        EXPECT_EQ(m.settings.musicOn, 1);
        EXPECT_EQ(m.settings.windowed, 1);
    }
    std::string text;
    ASSERT_TRUE(plat::ReadWholeFile(game.Ini(), text));
    EXPECT_EQ(text, "WHISPER_FLAG = 0\r\nINVITE_FLAG  = 0\r\nWINDOW_SCREEN = 1\r\nBGM = 1\r\nSFX = 0\r\nAUTO_READY = 0\r\n");
}

TEST(Startup, AFailedDeviceShowsItsBoxAndTheSettingsAreStillWritten) {
    TempGame game;
    plat::ClearRecordedBoxes();
    // On the heap, so that the test chooses the moment of destruction: after the checks on the
    // manager and before the one on the file.
    auto* m = new CClientManager();
    m->InitSettings();
    // InitSettings has already written a file; with that one removed, the file found after the
    // delete is the destructor's work.
    plat::RemoveFile(game.Ini());
    EXPECT_FALSE(m->CreateDevices());  // the data tree has no car information
    bool carBox = false;
    for (const auto& b : plat::RecordedBoxes())
        carBox |= b.caption == "Plinkerdrome" && b.text == "Car infomation file load failed!!";
    EXPECT_TRUE(carBox);
    // Nothing after the failing step was made or initialised.
    EXPECT_EQ(m->scene, nullptr);
    EXPECT_EQ(m->history, nullptr);
    EXPECT_EQ(m->title->ownInfo, nullptr);
    delete m;
    std::string text;
    ASSERT_TRUE(plat::ReadWholeFile(game.Ini(), text));
    EXPECT_EQ(text, kDefaults);
}

TEST(Startup, AnUnwritableSettingsFileIsReportedAndTheProgramGoesOn) {
    TempGame game;
    plat::ClearRecordedBoxes();
    {
        CClientManager m;
        m.InitSettings();
        // The info directory is gone: the rewrite at the end cannot happen.
        std::string cmd = "rm -rf '" + game.dir + "/data'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    bool reported = false;
    // The write fails inside the destructor, which has no result to return, so the test looks for
    // the report among the boxes.
    for (const auto& b : plat::RecordedBoxes()) reported |= b.text == "drome.ini could not be written.";
    EXPECT_TRUE(reported);
}

}  // namespace
