#include "platform/Cp949.h"
#include "platform/Files.h"
#include "tests/fixtures/FileWrite.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {


void Touch(const std::string& path, const std::string& content) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
}

TEST(Files, BackslashPathsResolveIgnoringCase) {
    fixtures::ScratchDir scratch("pdtest");
    const std::string& root = scratch.path();
    ASSERT_TRUE(plat::MakeDirectories(root + "/data/Sound"));
    Touch(root + "/data/Sound/Bomb_Drop.wav", "RIFF");

    EXPECT_EQ(plat::ResolvePath(root + "\\data\\sound\\bomb_drop.WAV"), root + "/data/Sound/Bomb_Drop.wav");
    std::FILE* f = plat::OpenFile(root + "\\data\\sound\\bomb_drop.WAV", "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);

    // A new file keeps its name as written under the existing directories.
    EXPECT_EQ(plat::ResolvePath(root + "\\DATA\\sound\\new.wav"), root + "/data/Sound/new.wav");
}

TEST(Files, CaseFoldingLeavesDoubleByteCharactersAlone) {
    fixtures::ScratchDir scratch("pdtest");
    const std::string& root = scratch.path();
    // 0xB0 0x41 is one CP949 character whose trail byte looks like 'A'.
    std::string name = "\xB0\x41x.txt";
    Touch(root + "/" + name, "1");
    EXPECT_EQ(plat::ResolvePath(root + "/\xB0\x41X.TXT"), root + "/" + name);
    EXPECT_NE(plat::ResolvePath(root + "/\xB0\x61x.txt"), root + "/" + name);
}

TEST(Files, TextModeTurnsCrLfIntoLfAndStopsAtCtrlZ) {
    EXPECT_EQ(plat::TextModeFilter(std::string("a\r\nb\x1A" "c", 6)), "a\nb");
    EXPECT_EQ(plat::TextModeFilter("lone\rcr"), "lone\rcr");
    fixtures::ScratchDir scratch("pdtest");
    const std::string& root = scratch.path();
    Touch(root + "/t.txt", std::string("a\r\nb\x1A" "c", 6));
    std::string text;
    ASSERT_TRUE(plat::ReadTextFile(root + "/t.txt", text));
    EXPECT_EQ(text, "a\nb");
}

TEST(Files, AtomicWriteReplacesTheWholeFile) {
    fixtures::ScratchDir scratch("pdtest");
    const std::string& root = scratch.path();
    ASSERT_TRUE(plat::WriteFileAtomic(root + "/drome.ini", "first"));
    ASSERT_TRUE(plat::WriteFileAtomic(root + "/drome.ini", "second"));
    std::string back;
    ASSERT_TRUE(plat::ReadWholeFile(root + "/drome.ini", back));
    EXPECT_EQ(back, "second");
    EXPECT_FALSE(plat::FileExists(root + "/drome.ini.tmp"));
    EXPECT_FALSE(plat::WriteFileAtomic(root + "/missing-dir/x", "y"));
}

TEST(Cp949, CutsNeverSplitACharacter) {
    const std::string& hangul = plat::KR("가나다");  // three two-byte characters
    ASSERT_EQ(hangul.size(), 6u);
    struct Case {
        std::string text;
        std::size_t limit;
        std::size_t expected;
    } cases[] = {
        {"a" + hangul, 2, 1}, {"a" + hangul, 3, 3}, {"a" + hangul, 4, 3},
        {hangul, 5, 4},       {hangul, 6, 6},       {"abc", 2, 2},
        {"\xB0", 1, 1},  // a lone lead byte at the end counts as one byte
    };
    for (auto& c : cases) EXPECT_EQ(plat::Cp949FitLength(c.text, c.limit), c.expected) << c.limit;
    EXPECT_EQ(plat::Cp949Count("a" + hangul), 4u);
}

TEST(Cp949, RoundTripsThroughUtf8) {
    std::string cp = plat::Utf8ToCp949("한글 text");
    EXPECT_EQ(cp.substr(0, 4), "\xC7\xD1\xB1\xDB");
    EXPECT_EQ(plat::Cp949ToUtf8(cp), "한글 text");
    // A byte that is not CP949 becomes '?' and the rest survives.
    EXPECT_EQ(plat::Cp949ToUtf8("a\xFF" "b"), "a?b");
    // A character CP949 lacks becomes one '?', not one per UTF-8 byte.
    EXPECT_EQ(plat::Utf8ToCp949("a\xF0\x9F\x98\x80" "b"), "a?b");
}

// glibc's converter takes some invalid pairs whole before it reports them
// (A2 E8): the text on either side survives, and nothing reads past the end
// (a lobby's whisper name of these bytes crashed the client).
TEST(Cp949, EveryPairOfBytesConvertsWithinTheText) {
    EXPECT_EQ(plat::Cp949ToUtf8("\xA2\xE8"), "?");
    EXPECT_EQ(plat::Cp949ToUtf8("x\xA2\xE8yz"), "x?yz");
    EXPECT_EQ(plat::Cp949ToUtf8("\xC7\xD1\xA2\xE8\xB1\xDB"), "한?글");
    int bad = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0; trail <= 0xFF; ++trail) {
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            const std::string u = plat::Cp949ToUtf8("a" + pair + "b");
            ASSERT_TRUE(u.size() >= 3 && u.front() == 'a' && u.back() == 'b') << lead << " " << trail;
            bad += u.find('?') != std::string::npos;
        }
    }
    EXPECT_GT(bad, 0);
}

TEST(Cp949, AsciiCaseFoldingSkipsTrailBytes) {
    EXPECT_EQ(plat::Cp949AsciiLower("AbC\xB0\x41Z"), "abc\xB0\x41z");
    EXPECT_TRUE(plat::Cp949CaseEqual("PDrome.EXE", "pdrome.exe"));
}

}  // namespace
