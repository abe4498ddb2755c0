/*
 * Checks how the client reads its text inputs: the settings file, the launch line and the two web
 * addresses of the server ini. The settings tests feed text to CSettingsFile in memory through
 * Read, then run Save, Open and ReadInto in a temporary directory and compare the file's exact
 * bytes. The launch tests run CLaunchParams::Split alone for the field limits, then Parse, which
 * asks its question through a message box. The box recorder and answerer outlive a test, so that
 * test clears the record first and takes its answerer out again.
 */
#include "client/settings/CLaunchParams.h"
#include "client/settings/CSettingsFile.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/ServerIni.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <string>

namespace {

// mkdtemp rewrites the six X characters in place, so the template has to be a writable local
// array. A failure gives an empty string; the caller removes the directory itself.
std::string TempDir() {
    char tmpl[] = "/tmp/pdsettings.XXXXXX";
    const char* d = mkdtemp(tmpl);
    return d ? d : "";
}

// The settings start from their defaults and ReadInto changes them only where a key converts, so
// one result shows both what was read and what was left alone.
ClientSettings Read(const std::string& text) {
    CSettingsFile f;
    f.SetText(text);
    ClientSettings s;
    f.ReadInto(s);
    return s;
}

TEST(SettingsFile, ReadsKeysAsTheFileWritesThem) {
    struct Case {
        const char* text;
        u8 bgm, sfx, windowed;
        u32 invite;
    } cases[] = {
        {"BGM       =     0\r\n", 0, 1, 1, 0},           // blanks around "=" are skipped
        {"BGM = 5\r\n", 1, 1, 1, 0},                     // any non-zero reads as 1
        {"SFX = 0\r\n", 1, 0, 1, 0},                     // absent keys keep their defaults
        {"BGM=0\r\n", 1, 1, 1, 0},                       // the key is the whole first word
        {"bgm = 0\r\n", 1, 1, 1, 0},                     // case-sensitive
        {"INVITE_FLAG  = 1\r\nWINDOW_SCREEN = 0", 1, 1, 0, 1},  // last line without an end
        {"\r\n\r\nBGM = 0\nBGM = 1\n", 0, 1, 1, 0},      // blank lines passed over; the first match wins
        {"BGM = x\r\n", 0, 1, 1, 0},                     // atoi of a non-number is 0
        {"BGM =\r\nSFX = 0\r\n", 1, 0, 1, 0},            // an empty value converts nothing
    };
    for (const auto& c : cases) {
        ClientSettings s = Read(c.text);
        EXPECT_EQ(s.musicOn, c.bgm) << c.text;
        EXPECT_EQ(s.effectsOn, c.sfx) << c.text;
        EXPECT_EQ(s.windowed, c.windowed) << c.text;
        EXPECT_EQ(s.inviteRefusal, c.invite) << c.text;
    }
}

TEST(SettingsFile, GetValueConvertsByTheFormatIntoBoundedOutputs) {
    CSettingsFile f;
    f.SetText("NUMS = 12 -ff 2.5 averyveryverylongword tail\r\nNEXT = 1\r\n");
    int a = 0;
    u32 h = 0;
    float g = 0.0f;
    char word[8];
    EXPECT_EQ(f.GetValue("NUMS", "%d %x %f %s", &a, &h, &g, word), 4);
    EXPECT_EQ(a, 12);
    // %x accepts a sign: -ff is 0 minus 255, which wraps in 32 bits to 0xFFFFFF01.
    EXPECT_EQ(h, 0u - 0xFFu);
    EXPECT_FLOAT_EQ(g, 2.5f);
    // The array has eight bytes, so seven characters and the terminating zero fit and the rest of
    // the long word is dropped.
    EXPECT_STREQ(word, "averyve");
    EXPECT_EQ(f.GetValue("MISSING", "%d", &a), 0);
    // The preset text makes it visible that a missing key leaves the caller's buffer as it was.
    char value[CSettingsFile::kValueBytes] = "untouched";
    EXPECT_FALSE(f.FindValue("MISSING", value));
    EXPECT_STREQ(value, "untouched");
    EXPECT_TRUE(f.FindValue("NEXT", value));
    EXPECT_STREQ(value, "1");
}

TEST(SettingsFile, SaveWritesTheSixLinesAndReplacesTheFileWhole) {
    const std::string dir = TempDir();
    const std::string path = dir + "/drome.ini";
    ClientSettings s;
    ASSERT_TRUE(CSettingsFile::Save(path.c_str(), s));
    std::string text;
    ASSERT_TRUE(plat::ReadWholeFile(path, text));
    EXPECT_EQ(text,
              "WHISPER_FLAG = 0\r\nINVITE_FLAG  = 0\r\nWINDOW_SCREEN = 1\r\nBGM = 1\r\nSFX = 1\r\nAUTO_READY = 0\r\n");
    // A value of 5 read as 1 goes back as 1; a file of only SFX grows to six lines.
    ASSERT_TRUE(plat::WriteFileAtomic(path, "SFX = 0\r\nBGM = 5\r\n"));
    CSettingsFile f;
    ASSERT_TRUE(f.Open(path.c_str()));
    ClientSettings read;
    // Reading normalises before the next Save: BGM goes from 5 to 1, SFX stays 0, and the four
    // absent keys come from the defaults.
    f.ReadInto(read);
    f.Close();
    ASSERT_TRUE(CSettingsFile::Save(path.c_str(), read));
    ASSERT_TRUE(plat::ReadWholeFile(path, text));
    EXPECT_EQ(text,
              "WHISPER_FLAG = 0\r\nINVITE_FLAG  = 0\r\nWINDOW_SCREEN = 1\r\nBGM = 1\r\nSFX = 0\r\nAUTO_READY = 0\r\n");
    // The side file must be gone once the real one is in place.
    EXPECT_FALSE(plat::FileExists(path + ".tmp"));
    // A directory that cannot take the file: reported, the old file untouched.
    EXPECT_FALSE(CSettingsFile::Save((dir + "/missing/drome.ini").c_str(), s));
    EXPECT_FALSE(CSettingsFile().Open((dir + "/none.ini").c_str()));
    // rmdir removes only an empty directory, so the file goes first.
    plat::RemoveFile(path);
    rmdir(dir.c_str());
}

TEST(LaunchParams, AcceptsOnlyThreeFieldsWithinTheirSizes) {
    // Lengths on both sides of each limit: 31 host characters pass and 32 fail, 2047 ticket
    // characters pass and 2048 fail, as in fields of 32 and 2048 bytes with a terminating zero.
    const std::string host31(31, 'h'), host32(32, 'h'), ticket2047(2047, 't'), ticket2048(2048, 't');
    struct Case {
        std::string line;
        bool ok;
        int port;
    } cases[] = {
        {"TK,127.0.0.1,9000", true, 9000},
        {"TK,lobby.example,80abc", true, 80},  // text behind the digits is ignored
        {"TK," + host31 + ",1", true, 1},
        {ticket2047 + ",h,65535", true, 65535},
        {"", false, 0},
        {"TK", false, 0},
        {"TK,host", false, 0},
        {"TK,host,1,extra", false, 0},
        {"TK,host,0", false, 0},
        {"TK,host,65536", false, 0},
        {"TK,host,-5", false, 0},
        {"TK,host,abc", false, 0},
        {"TK,host,99999999999999999999", false, 0},
        {",host,1", false, 0},
        {"TK,,1", false, 0},
        {"TK," + host32 + ",1", false, 0},
        {ticket2048 + ",h,1", false, 0},
    };
    for (const auto& c : cases) {
        CLaunchParams p;
        EXPECT_EQ(p.Split(c.line.c_str()), c.ok) << c.line.substr(0, 40);
        // A refused line promises no port, so the 0 in those cases is only a filler.
        if (c.ok) {
            EXPECT_EQ(p.GetLobbyPort(), c.port);
        }
    }
    CLaunchParams p;
    ASSERT_TRUE(p.Split(("TK," + host31 + ",7").c_str()));
    EXPECT_EQ(std::string(p.GetLobbyHost()), host31);
    EXPECT_STREQ(p.GetTicket(), "TK");
    EXPECT_FALSE(p.Split(nullptr));
}

TEST(LaunchParams, AnUnusableLineAsksThePortalQuestion) {
    plat::ClearRecordedBoxes();
    plat::SetBoxAnswerer([](const plat::BoxRecord&) { return plat::BoxAnswer::No; });
    for (const char* line : {"", "TK,host", "TK,host,0"}) {
        CLaunchParams p;
        EXPECT_FALSE(p.Parse(line));
    }
    CLaunchParams ok;
    EXPECT_TRUE(ok.Parse("TK,127.0.0.1,9000"));
    // Taken out before the assertions, because a failing ASSERT_EQ leaves the function at once and
    // would skip a later reset.
    plat::SetBoxAnswerer(nullptr);
    auto boxes = plat::RecordedBoxes();
    // Three unusable lines give three boxes, so the accepted fourth line asked nothing. The ASSERT
    // also guards the indexing below.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].kind, plat::BoxKind::YesNo);
    EXPECT_EQ(boxes[0].caption, "Plinkerdrome");
    EXPECT_EQ(boxes[0].text, "This program runs properly only in Lumenport web.\n Would you like to move to Lumenport web? ");
}

TEST(ServerIniPortal, TheOptionalPortalAndWebShopAddressesAreWebAddresses) {
    // The same key line stands in front of each text in this test. It parses by itself in the
    // first check, so a later refusal comes from the added address line.
    std::string keys = "PACKET_KEYS =";
    for (int i = 0; i < 100; ++i) keys += " 1";
    keys += "\n";
    plat::ServerSettings s;
    std::string error;
    ASSERT_TRUE(plat::ParseServerIni(keys, s, error)) << error;
    EXPECT_EQ(s.portalUrl, plat::kDefaultPortalUrl);
    EXPECT_EQ(s.webShopUrl, plat::kDefaultWebShopUrl);
    EXPECT_FALSE(s.hasPortalUrl);
    EXPECT_FALSE(s.hasWebShopUrl);
    ASSERT_TRUE(plat::ParseServerIni(keys + "PORTAL_URL = https://web.example/start?a=1\n"
                                            "WEBSHOP_URL = http://shop.example/goods\n", s, error));
    EXPECT_EQ(s.portalUrl, "https://web.example/start?a=1");
    EXPECT_EQ(s.webShopUrl, "http://shop.example/goods");
    for (const char* key : {"PORTAL_URL", "WEBSHOP_URL"})
        for (const char* bad : {"file:///etc/passwd", "http://a b", "", "--help", "javascript:alert(1)"}) {
            const std::string line = std::string(key) + " = " + bad + "\n";
            EXPECT_FALSE(plat::ParseServerIni(keys + line, s, error)) << line;
            // The message has to name the key at fault without repeating its value; "passwd" from
            // the file address would show a copied value.
            EXPECT_NE(error.find(key), std::string::npos) << error;
            EXPECT_EQ(error.find("passwd"), std::string::npos);
        }
}

}  // namespace
