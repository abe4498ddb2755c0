/*
 * Checks file copies, timestamps and permission bits against real files in a scratch directory
 * under /tmp. The fixture makes a new directory for each test and removes it afterwards, so the
 * tests share no files. Within a test the order matters, since later checks reuse the files and
 * modes left by earlier ones.
 */
#include "platform/FileTimes.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

class FileTimesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array rather
        // than a pointer to a literal.
        char tmpl[] = "/tmp/pdtimes.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    std::string P(const char* name) const { return dir_ + "/" + name; }
    std::string dir_;
};

TEST_F(FileTimesTest, CopyKeepsNanosecondsAndModeAndHonoursFailIfExists) {
    ASSERT_TRUE(plat::WriteFileAtomic(P("a.exe"), "program"));
    ASSERT_EQ(chmod(P("a.exe").c_str(), 0751), 0);
    // The odd nanoseconds expose a copy that rounds: microsecond precision would give 123456000.
    plat::FileTime t{1700000000, 123456789};
    ASSERT_TRUE(plat::SetFileTimes(P("a.exe"), t));

    ASSERT_TRUE(plat::CopyFileKeepTimes(P("a.exe"), P("b.exe"), true));
    plat::FileInfo b = plat::LookUpFile(P("b.exe"));
    ASSERT_TRUE(b.exists);
    EXPECT_EQ(b.lastWrite, t);
    EXPECT_EQ(b.mode, 0751u);
    EXPECT_EQ(b.size, 7u);
    EXPECT_FALSE(plat::CopyFileKeepTimes(P("a.exe"), P("b.exe"), true));  // target exists

    // Replacing goes through a file beside the target and leaves no trace.
    ASSERT_TRUE(plat::WriteFileAtomic(P("c.exe"), "older and longer"));
    // The old text has 16 bytes and the new one 7, so a leftover tail would show.
    ASSERT_TRUE(plat::CopyFileKeepTimes(P("a.exe"), P("c.exe"), false));
    std::string text;
    ASSERT_TRUE(plat::ReadWholeFile(P("c.exe"), text));
    EXPECT_EQ(text, "program");
    EXPECT_EQ(plat::LookUpFile(P("c.exe")).lastWrite, t);
    EXPECT_FALSE(plat::FileExists(P("c.exe.copy")));
    EXPECT_FALSE(plat::CopyFileKeepTimes(P("missing"), P("d"), false));

    // One nanosecond apart is a different time.
    ASSERT_TRUE(plat::SetFileTimes(P("b.exe"), {t.seconds, t.nanoseconds + 1}));
    EXPECT_FALSE(plat::LookUpFile(P("a.exe")).lastWrite == plat::LookUpFile(P("b.exe")).lastWrite);
}

TEST_F(FileTimesTest, LocalStampsRoundTripAndModesChange) {
    plat::FileTime t;
    ASSERT_TRUE(plat::LocalTimeToFileTime(2024, 3, 15, 12, 34, 56, t));
    EXPECT_EQ(plat::FormatLocalStamp(t), "20240315123456");
    // Single-digit and zero fields must come out padded to two digits.
    ASSERT_TRUE(plat::LocalTimeToFileTime(2000, 1, 1, 0, 0, 0, t));
    EXPECT_EQ(plat::FormatLocalStamp(t), "20000101000000");

    ASSERT_TRUE(plat::WriteFileAtomic(P("ro"), "x"));
    ASSERT_EQ(chmod(P("ro").c_str(), 0444), 0);
    ASSERT_TRUE(plat::ClearReadOnly(P("ro")));
    // 0444 plus the owner's write bit, 0200, gives 0644; group and others gain nothing.
    EXPECT_EQ(plat::LookUpFile(P("ro")).mode, 0644u);
    ASSERT_TRUE(plat::SetExecutable(P("ro")));
    // Execute is added for all three classes: 0644 | 0111 = 0755.
    EXPECT_EQ(plat::LookUpFile(P("ro")).mode, 0755u);
    EXPECT_FALSE(plat::LookUpFile(P("none")).exists);
    EXPECT_FALSE(plat::LookUpFile(dir_).exists);  // a directory is no file
}

}  // namespace
