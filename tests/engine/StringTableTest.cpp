/*
 * Checks the string table and its text tokenizer through their public calls. Small tables of key,
 * tab and text lines are loaded from a temporary file or straight from memory, then read back by
 * key, where an empty string stands for "not found". Further tests push past the key, text, line
 * and record limits, and the last one drives the tokenizer alone, following its return value and
 * position.
 */
#include "engine/text/KStringTable.h"
#include "engine/text/KTextStream.h"

#include "platform/Files.h"
#include "tests/fixtures/EngineData.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* name;
    std::string file;
    const char* key;
    std::string expected;
};

TEST(StringTable, LinesAndLookups) {
    const Case cases[] = {
        {"plain", "PD_OK\tOK\n", "PD_OK", "OK"},
        {"escape", "K\tA\\nB\n", "K", "A\nB"},
        {"leading and doubled tabs", "\tK\t\tV\tmore\n", "K", "V"},
        {"doubled backslash", "K\tA\\\\nB\n", "K", "A\\\nB"},
        {"backslash first on the line", "\\n\tV\n", "\\n", "V"},
        {"no tab", "K\n", "K", ""},
        {"last line without a line feed", "A\t1\nK\tlast", "K", "last"},
        {"0xFF ends loading", "A\t1\nK\tV\xFFZ\tW\n", "A", "1"},
        {"0xFF drops its line", "A\t1\nK\tV\xFFZ\tW\n", "K", ""},
        {"first key wins", "X\t1\nY\t2\nK\tthree\nY\t4\nZ\t5\nW\t6\nV\t7\nU\t8\nK\tnine\n", "K", "three"},
        {"case-sensitive", "Key\tV\n", "KEY", ""},
        {"missing key in a used bucket", "aXa\tV\n", "aYa", ""},
        {"empty file", "", "K", ""},
        {"CR LF read as LF", "K\tV\r\n", "K", "V"},
    };
    for (const auto& c : cases) {
        // A fresh table per case keeps records from one case out of the next, since the cases
        // share keys such as K and reuse one path.
        KStringTable table;
        // Through a real file, so the text-mode reading is part of the case.
        std::string path = testing::TempDir() + "/stringtable_case.dat";
        ASSERT_TRUE(fixtures::WriteFile(path, c.file));
        ASSERT_TRUE(table.Load(path)) << c.name;
        EXPECT_EQ(std::string(table.GetString(c.key)), c.expected) << c.name;
    }
}

TEST(StringTable, MissingFileGivesFalseAndEmptyTexts) {
    KStringTable table;
    EXPECT_FALSE(table.Load(testing::TempDir() + "/no-such-stringtable.dat"));
    EXPECT_STREQ(table.GetString("PD_OK"), "");
    EXPECT_STREQ(table.GetString(nullptr), "");
}

TEST(StringTable, TextsAreCutToTheirFields) {
    std::string longKey(60, 'K');
    std::string korean;
    for (int i = 0; i < 100; ++i) korean += "\xB0\xA1";  // 200 bytes of double-byte characters
    // H's text is 201 bytes: one x and 100 pairs. The odd leading byte puts byte 150 in the middle
    // of a pair, so the cut falls back to 1 + 74 * 2 = 149.
    std::string text = longKey + "\tshort\n" + "H\t" + "x" + korean + "\n";
    KStringTable table;
    table.LoadText(text);
    EXPECT_STREQ(table.GetString(longKey.substr(0, 40).c_str()), "short");
    std::string value = table.GetString("H");
    EXPECT_EQ(value.size(), 149u);  // 150 would split a character
    EXPECT_EQ(value.substr(0, 3), "x\xB0\xA1");
}

TEST(StringTable, LoadingStopsAt2048Records) {
    std::string text;
    for (int i = 0; i < 2100; ++i) text += "KEY" + std::to_string(i) + "\tV" + std::to_string(i) + "\n";
    KStringTable table;
    table.LoadText(text);
    EXPECT_EQ(table.RecordCount(), 2048);
    // Keys count from 0, so KEY2047 is the 2048th and last record kept.
    EXPECT_STREQ(table.GetString("KEY2047"), "V2047");
    EXPECT_STREQ(table.GetString("KEY2048"), "");
    // Empty lines take records too.
    KStringTable blanks;
    blanks.LoadText(std::string(3000, '\n') + "K\tV\n");
    EXPECT_EQ(blanks.RecordCount(), 2048);
    EXPECT_STREQ(blanks.GetString("K"), "");
}

TEST(StringTable, LongLinesStayInTheLineBuffer) {
    std::string text = "K\t" + std::string(5000, 'v') + "\nN\tnext\n";
    KStringTable table;
    table.LoadText(text);
    // Single-byte text fills all 150 bytes, unlike the double-byte case that stops at 149.
    EXPECT_EQ(std::string(table.GetString("K")), std::string(150, 'v'));
    EXPECT_STREQ(table.GetString("N"), "next");
}

TEST(TextStream, TokensAndPositions) {
    KMemoryTextStream s;
    char out[16];
    // out is uninitialised here, so the empty string checked next must have been written by this
    // call.
    EXPECT_EQ(s.NextToken(out, sizeof out, "\t", 1), 0);  // no buffer
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(s.SetBuffer(nullptr, 3));
    EXPECT_FALSE(s.SetBuffer("abc", 0));
    const char text[] = "ab\tcd,ef";
    ASSERT_TRUE(s.SetBuffer(text, 8));
    EXPECT_EQ(s.NextToken(out, sizeof out, "\t,", 2), 1);
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(s.Position(), 3);
    EXPECT_EQ(s.NextToken(out, sizeof out, "\t,", 2), 1);
    EXPECT_STREQ(out, "cd");
    // 0 means that no delimiter ended the token, not that there is no token: "ef" is still
    // delivered.
    EXPECT_EQ(s.NextToken(out, sizeof out, "\t,", 2), 0);
    EXPECT_STREQ(out, "ef");
    EXPECT_EQ(s.Position(), 8);
    char small[3];
    ASSERT_TRUE(s.SetBuffer(text, 8));
    // Two characters and the terminator fit, but the whole token "ab\tcd" is consumed, so the
    // position moves past the comma at index 5 to 6.
    EXPECT_EQ(s.NextToken(small, sizeof small, ",", 1), 1);
    EXPECT_STREQ(small, "ab");
    EXPECT_EQ(s.Position(), 6);
}

}  // namespace
