/*
 * Checks ScanKey, which finds a key in a starred text and fills the caller's outputs as a format
 * directs. The first test reads a typical line with its keys out of order, the second runs a table
 * of parsing edge cases, and the third covers narrow outputs and a null text. A call reports
 * whether the key was found, not whether values followed it.
 */
#include "engine/util/ScanKey.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ScanKey, ReadsTheValuesBehindAKey) {
    const char* text = "*name car01 *id 3 *pos 1.5 2 -3 *gamemode 2";
    char name[32] = "none";
    s32 id = -1;
    float x = 0, y = 0, z = 0;
    // The id is asked for before the name, though it stands later: a call searches the whole text
    // again, so order does not matter.
    EXPECT_TRUE(ScanKey(&text, "*id", "%d", &id));
    EXPECT_TRUE(ScanKey(&text, "*name", "%s", name));
    EXPECT_TRUE(ScanKey(&text, "*pos", "%f %f %f", &x, &y, &z));
    EXPECT_EQ(id, 3);
    EXPECT_STREQ(name, "car01");
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(y, 2.0f);
    EXPECT_EQ(z, -3.0f);
    const char* signs = "*v --5 +-5 -+5 +.5";
    float a = 9, b = 9, c = 9, d = 9;
    EXPECT_TRUE(ScanKey(&signs, "*v", "%f %f %f %f", &a, &b, &c, &d));
    EXPECT_EQ(a, 0.0f);  // atof: one sign, then digits
    EXPECT_EQ(b, 0.0f);
    EXPECT_EQ(c, 0.0f);
    EXPECT_EQ(d, 0.5f);
    EXPECT_STREQ(text, "*name car01 *id 3 *pos 1.5 2 -3 *gamemode 2");  // the text is not moved

    float radius = 7.0f;
    EXPECT_FALSE(ScanKey(&text, "*radius", "%f", &radius));
    EXPECT_EQ(radius, 7.0f);  // absent: the caller's default stays
    // An empty format takes no outputs and only tests that the key is present.
    EXPECT_TRUE(ScanKey(&text, "*gamemode", ""));
}

TEST(ScanKey, TokenRules) {
    struct Case {
        const char* text;
        const char* key;
        const char* format;
        // The first integer output, compared for formats other than "%s"; expectText is compared
        // for "%s" alone.
        s32 expectInt;
        const char* expectText;
    };
    const Case cases[] = {
        {"*name abc*id 4", "*name", "%s", 0, "abc"},      // a star ends the value
        {"*name abc*id 4", "*id", "%d", 4, ""},
        {"*idle 9 *id 4", "*id", "%d", 0, ""},            // found inside the longer key
        {"*v \t 12 *w", "*v", "%d", 12, ""},              // blanks and tabs before a value
        {"*v 5 6", "*v", "%x %d", 6, ""},                 // an unknown letter drops its token
        {"*v -7", "*v", "%d", -7, ""},
        {"*v 99999999999", "*v", "%d", 2147483647, ""},   // saturates rather than overflowing
        {"*v 12abc", "*v", "%d", 12, ""},
        {"*s *t 1", "*s", "%s", 0, ""},                   // a key without values
        {"*v", "*v", "%d %d %s", 0, ""},                  // values past the end are empty
        {"*v 3", "*v", "%d %d %s", 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.key + " / " + c.format);
        const char* text = c.text;
        // Start values no case expects, so an output the call left untouched fails the comparison.
        s32 n = -99, m = -99;
        char s[16] = "old";
        std::string format = c.format;
        bool ok;
        // The outputs passed must match the format. "%x %d" falls to the last branch with one
        // output, because the unknown letter takes none: of 5 and 6, n gets 6.
        if (format == "%s") ok = ScanKey(&text, c.key, c.format, s);
        else if (format == "%d %d %s") ok = ScanKey(&text, c.key, c.format, &n, &m, s);
        else ok = ScanKey(&text, c.key, c.format, &n);
        EXPECT_TRUE(ok);
        if (format == "%s") {
            EXPECT_STREQ(s, c.expectText);
        } else {
            EXPECT_EQ(n, c.expectInt);
        }
        if (format == "%d %d %s") {
            EXPECT_EQ(m, 0);
            EXPECT_STREQ(s, "");
        }
    }
}

TEST(ScanKey, CopiesAreBoundedByTheirOutputs) {
    const std::string longName(100, 'q');
    const std::string source = "*name " + longName + " *id 300 *u -1";
    const char* text = source.c_str();
    char name[32];
    u8 id = 0;
    u32 u = 0;
    EXPECT_TRUE(ScanKey(&text, "*name", "%s", name));
    // A 32-byte array holds 31 letters and the terminator; the other 69 are dropped.
    EXPECT_EQ(std::string(name), std::string(31, 'q'));
    EXPECT_TRUE(ScanKey(&text, "*id", "%d", &id));
    // The value is cut to the output's width: 300 leaves 44 in one byte.
    EXPECT_EQ(id, 300 % 256);
    EXPECT_TRUE(ScanKey(&text, "*u", "%u", &u));
    EXPECT_EQ(u, 0xFFFFFFFFu);

    const char* null = nullptr;
    // A null text counts as one without the key.
    EXPECT_FALSE(ScanKey(&null, "*id", "%d", &u));
}

}  // namespace
