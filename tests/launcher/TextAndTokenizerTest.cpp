/*
 * Checks the launcher's text helpers on their edge cases: number parsing with a fallback, trimming
 * in place, and splitting into fields by delimiter bytes. The tokenizers work from a given length,
 * not a terminator, and keep their position between reads, so the order of the calls matters.
 */
#include "launcher/CTokenizer.h"
#include "launcher/TextUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

TEST(LauncherText, ParseIntCases) {
    // Numbers wrap at 32 bits: 4294967297 is 2^32 + 1 and gives 1. A lone minus counts as a
    // number, 0, while other malformed text gives the fallback 99.
    struct Case {
        const char* text;
        int want;
    } cases[] = {{"007", 7}, {"-12", -12}, {"12a", 99}, {"+5", 99}, {"", 99}, {"-", 0}, {" 1", 99},
                 {"4294967297", 1}, {"2147483648", INT_MIN}};
    for (const Case& c : cases) EXPECT_EQ(ParseInt(c.text, 99), c.want) << c.text;
    EXPECT_EQ(ParseInt(nullptr, 5), 5);
}

TEST(LauncherText, TrimRemovesBlanksButNeverHangulBytes) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"  a b \r\n", "a b"}, {"\t\x01", ""}, {"", ""},
        // "가" in CP949 is B0 A1: both bytes are text, at either end.
        {"\xB0\xA1 x \xB0\xA1", "\xB0\xA1 x \xB0\xA1"},
        {std::string("\0a", 2), ""},
    };
    for (const Case& c : cases) {
        // Zero-filled, so the copied text is terminated; TrimText needs a writable buffer. As a
        // signed char B0 is -80, less than a blank, so a plain signed comparison would strip it.
        char buf[64] = {};
        c.in.copy(buf, c.in.size());
        EXPECT_EQ(std::string(TrimText(buf)), c.out);
    }
}

TEST(LauncherTokenizer, FieldsSkipEmptiesCountAndStayBounded) {
    CRefTokenizer t;
    // Has no terminator, so the length 4 alone ends the data. The two delimiters in a row yield no
    // empty field.
    const char data[] = {'a', 3, 3, 'b'};
    ASSERT_TRUE(t.SetData(data, 4));
    char out[8] = "zz";
    const char delim = 3;
    EXPECT_EQ(t.ReadNextToken(out, sizeof out, &delim, 1), 1);
    EXPECT_STREQ(out, "a");
    EXPECT_EQ(t.ReadNextToken(out, sizeof out, &delim, 1), 1);
    EXPECT_STREQ(out, "b");
    EXPECT_EQ(t.ReadNextToken(out, sizeof out, &delim, 1), 0);
    EXPECT_STREQ(out, "b");  // untouched at the end

    CRefTokenizer c;
    ASSERT_TRUE(c.SetData("x\\y\\z", 5));
    EXPECT_EQ(c.CountFields(0, '\\'), 3);
    ASSERT_TRUE(c.SetData("xyz\\", 4));
    // A trailing delimiter adds no field, and counting from the end of the data gives 0.
    EXPECT_EQ(c.CountFields(0, '\\'), 1);
    EXPECT_EQ(c.CountFields(4, '\\'), 0);
    EXPECT_FALSE(c.SetData(nullptr, 3));

    // An over-long field is cut to the buffer and the rest skipped.
    CCopyTokenizer k;
    EXPECT_FALSE(k.Assign("abc", 0));
    ASSERT_TRUE(k.Assign("0123456789,z", 12));
    char small[4];
    // The result is the field's full length, 10, although three characters and the terminator are
    // all that fit, so a caller can notice the cut.
    EXPECT_EQ(k.ReadToken(small, sizeof small, ",", 1), 10);
    EXPECT_STREQ(small, "012");
    EXPECT_EQ(k.ReadToken(small, sizeof small, ",", 1), 1);
    EXPECT_STREQ(small, "z");
    ASSERT_TRUE(k.Assign("q", 1));  // a shorter assignment reuses the buffer
    EXPECT_EQ(k.ReadToken(small, sizeof small, ",", 1), 1);
    EXPECT_STREQ(small, "q");
}

}  // namespace
