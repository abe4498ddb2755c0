/*
 * Writes word list files into the temporary directory, loads them into a word filter and checks
 * which texts it catches. Loading with a second argument of 0 fills the searched list; loading
 * with the path alone fills another that is not searched. A search also keeps the byte offset of
 * the occurrence it found until a later one replaces it, so the order of searches matters.
 */
#include "engine/text/KWordFilter.h"

#include "tests/fixtures/EngineData.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string WriteList(const std::string& name, const std::string& bytes) {
    std::string path = testing::TempDir() + "/" + name;
    EXPECT_TRUE(fixtures::WriteFile(path, bytes));
    return path;
}

TEST(WordFilter, EmptyListsCatchNothing) {
    KWordFilter f;
    EXPECT_EQ(f.LastMatch(), -1);
    EXPECT_FALSE(f.Contains(""));
    EXPECT_FALSE(f.Contains("anything at all"));
    EXPECT_FALSE(f.Contains(nullptr));
}

TEST(WordFilter, KeyRunsOnAcrossWords) {
    // Words come back in file order and byte for byte; the fixture's last two arguments, 9 and 4,
    // return as the two header fields.
    std::string path = WriteList("words.lst", fixtures::WordListFile({"bad", "\xB0\xA1", "worse"}, 0x37, 0x1D, 9, 4));
    KWordFilter f;
    ASSERT_TRUE(f.Load(path.c_str(), 0));
    ASSERT_EQ(f.FirstList().size(), 3u);
    EXPECT_EQ(f.FirstList()[0], "bad");
    EXPECT_EQ(f.FirstList()[1], "\xB0\xA1");
    EXPECT_EQ(f.FirstList()[2], "worse");
    EXPECT_EQ(f.headerA, 9u);
    EXPECT_EQ(f.wordCount, 3);
    EXPECT_EQ(f.headerB, 4u);
}

TEST(WordFilter, MatchesOnlyAtCharacterStarts) {
    // Two double-byte characters B0 A1 and A1 B0: "A1 B0" occurs at byte 1
    // (inside the first character) and at byte 2.
    std::string word = "\xA1\xB0";
    KWordFilter f;
    ASSERT_TRUE(f.Load(WriteList("w1.lst", fixtures::WordListFile({word}, 1, 2)).c_str(), 0));
    struct Case {
        std::string text;
        bool hit;
        int offset;
    } cases[] = {
        {"\xA1\xB0 at the start", true, 0},
        {"\xB0\xA1\xB0\xA1", false, 1},     // first occurrence inside a character; later ones are not looked at
        {"ab\xA1\xB0", true, 2},
        {"\xB1\xB2\xA1\xB0", true, 2},
        {"plain text", false, 2},            // no occurrence: the last match stays
    };
    // One filter serves the rows in turn: the last row expects the offset 2 left by the row
    // before, and the second shows that a rejected occurrence still moves it.
    for (const auto& c : cases) {
        EXPECT_EQ(f.Contains(c.text.c_str()), c.hit) << c.text;
        EXPECT_EQ(f.LastMatch(), c.offset) << c.text;
    }
}

TEST(WordFilter, OneArgumentLoadFillsTheUnsearchedList) {
    KWordFilter f;
    ASSERT_TRUE(f.Load(WriteList("w2.lst", fixtures::WordListFile({"bad"}, 0, 0)).c_str()));
    EXPECT_EQ(f.SecondList().size(), 1u);
    EXPECT_FALSE(f.Contains("bad"));
}

TEST(WordFilter, DamagedFilesKeepTheWordsBeforeTheDamage) {
    // Load reports failure but keeps what it read: a missing last byte costs only "two", while
    // 0xFF in bytes 20 and 21 spoils the first word's length, so nothing is kept.
    std::string good = fixtures::WordListFile({"one", "two"}, 3, 5);
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t words;
    } cases[] = {
        {"cut inside the second word", good.substr(0, good.size() - 1), 1},
        {"count beyond the words", [&] { std::string b = good; b[4] = 3; return b; }(), 2},
        {"short header", good.substr(0, 10), 0},
        {"negative length", [&] { std::string b = good; b[20] = '\xFF'; b[21] = '\xFF'; return b; }(), 0},
    };
    for (const auto& c : cases) {
        KWordFilter f;
        EXPECT_FALSE(f.Load(WriteList("w3.lst", c.bytes).c_str(), 0)) << c.name;
        EXPECT_EQ(f.FirstList().size(), c.words) << c.name;
    }
    KWordFilter f;
    EXPECT_FALSE(f.Load((testing::TempDir() + "/no-such.lst").c_str(), 0));
}

}  // namespace
