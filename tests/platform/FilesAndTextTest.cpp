#include "platform/Cp949.h"
#include "platform/FileTimes.h"
#include "platform/Files.h"
#include "tests/fixtures/FileWrite.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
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

// What a path below dir resolves to, without dir.
std::string Found(const std::string& dir, const std::string& asked) {
    std::string p = plat::ResolvePath(dir + "/" + asked);
    return p.rfind(dir + "/", 0) == 0 ? p.substr(dir.size() + 1) : "outside: " + p;
}

int Shell(const std::string& dir, const std::string& command) {
    return std::system(("cd '" + dir + "' && " + command).c_str());
}

// Lookups keep what they learnt of a folder; every change made since, by
// this program or by another process, is seen by the next lookup all the
// same. Each step changes the folder, then asks for a name in another case.
TEST(FilesLookup, SeesEveryChangeSinceTheFolderWasRead) {
    fixtures::ScratchDir scratch("pdtest");
    const std::string dir = scratch.path() + "/data";
    ASSERT_TRUE(plat::MakeDirectory(dir));
    Touch(dir + "/Kept.txt", "k");
    struct Step {
        const char* change;
        std::function<bool()> make;
        const char* asked;
        const char* found;
    } steps[] = {
        {"read", [] { return true; }, "KEPT.TXT", "Kept.txt"},
        {"nothing matches", [] { return true; }, "NEW.TXT", "NEW.TXT"},
        {"OpenFile creates",
         [&] {
             std::FILE* f = plat::OpenFile(dir + "/new.txt", "wb");
             return f && std::fclose(f) == 0;
         },
         "NEW.TXT", "new.txt"},
        {"atomic write", [&] { return plat::WriteFileAtomic(dir + "/Saved.ini", "x"); }, "saved.INI", "Saved.ini"},
        {"its temporary is gone", [] { return true; }, "SAVED.INI.TMP", "SAVED.INI.TMP"},
        {"copy", [&] { return plat::CopyFileKeepTimes(dir + "/saved.ini", dir + "/Copy.ini", true); }, "COPY.ini",
         "Copy.ini"},
        {"directory made", [&] { return plat::MakeDirectory(dir + "/Sub"); }, "SUB/x.txt", "Sub/x.txt"},
        {"renamed away",
         [&] { return std::rename((dir + "/new.txt").c_str(), (dir + "/Renamed.txt").c_str()) == 0; }, "NEW.TXT",
         "NEW.TXT"},
        {"renamed to", [] { return true; }, "renamed.TXT", "Renamed.txt"},
        {"removed", [&] { return plat::RemoveFile(dir + "/RENAMED.txt"); }, "renamed.txt", "renamed.txt"},
        {"another process creates", [&] { return Shell(dir, "touch Other.txt") == 0; }, "OTHER.TXT", "Other.txt"},
        {"another process renames", [&] { return Shell(dir, "mv Other.txt Moved.txt") == 0; }, "moved.txt",
         "Moved.txt"},
        {"another process removes", [&] { return Shell(dir, "rm Moved.txt") == 0; }, "moved.txt", "moved.txt"},
        {"another process replaces the folder",
         [&] { return Shell(dir, "cd .. && rm -r data && mkdir data && touch data/Fresh.txt") == 0; }, "FRESH.TXT",
         "Fresh.txt"},
        {"the old folder's names are gone", [] { return true; }, "KEPT.TXT", "KEPT.TXT"},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(step.make()) << step.change;
        EXPECT_EQ(Found(dir, step.asked), step.found) << step.change;
    }
}

// Several entries that differ in case only: the first in byte order wins,
// as the entries come and go; a double-byte character's trail byte is never
// folded.
TEST(FilesLookup, TheFirstOfSeveralCaseVariantsInByteOrder) {
    fixtures::ScratchDir scratch("pdtest");
    const std::string& dir = scratch.path();
    struct Step {
        const char* touch;
        const char* remove;
        const char* asked;
        const char* found;
    } steps[] = {
        {"aBC", nullptr, "abc", "aBC"},
        {"Abc", nullptr, "abc", "Abc"},
        {"ABC", nullptr, "abc", "ABC"},
        {nullptr, "ABC", "abc", "Abc"},
        {nullptr, "Abc", "abc", "aBC"},
        {nullptr, "aBC", "abc", "abc"},
        {"\xB0\x41x.txt", nullptr, "\xB0\x41X.TXT", "\xB0\x41x.txt"},
        {nullptr, nullptr, "\xB0\x61x.txt", "\xB0\x61x.txt"},
    };
    for (const Step& step : steps) {
        if (step.touch) Touch(dir + "/" + step.touch, "");
        if (step.remove) {
            ASSERT_TRUE(plat::RemoveFile(dir + "/" + step.remove));
        }
        EXPECT_EQ(Found(dir, step.asked), step.found) << step.asked << " after " << (step.touch ? step.touch : "")
                                                      << (step.remove ? step.remove : "");
    }
}

// A relative name is looked up in the current directory of the moment.
TEST(FilesLookup, RelativeNamesFollowTheCurrentDirectory) {
    fixtures::ScratchDir scratch("pdtest");
    const std::string& root = scratch.path();
    ASSERT_TRUE(plat::MakeDirectory(root + "/a"));
    ASSERT_TRUE(plat::MakeDirectory(root + "/b"));
    Touch(root + "/a/File.txt", "a");
    Touch(root + "/b/FILE.txt", "b");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir((root + "/a").c_str()), 0);
    EXPECT_EQ(plat::ResolvePath("file.txt"), "File.txt");
    ASSERT_EQ(chdir((root + "/b").c_str()), 0);
    EXPECT_EQ(plat::ResolvePath("file.txt"), "FILE.txt");
    ASSERT_EQ(chdir(cwd), 0);
}

// A forked process looks up names of its own: it takes none of the changes
// its parent was yet to hear of.
TEST(FilesLookup, AForkedProcessLeavesItsParentsChangesAlone) {
    fixtures::ScratchDir scratch("pdtest");
    const std::string& dir = scratch.path();
    ASSERT_EQ(Found(dir, "CHILD.TXT"), "CHILD.TXT");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int fd = open((dir + "/Child.txt").c_str(), O_CREAT | O_WRONLY, 0644);
        bool seen = fd >= 0 && close(fd) == 0 && Found(dir, "child.txt") == "Child.txt";
        _exit(seen ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Found(dir, "CHILD.TXT"), "Child.txt");
}

// More changes than the kernel queues for a reader that does not look: the
// folder is read again.
TEST(FilesLookup, ChangesPastTheQueuedOnesAreSeen) {
    std::FILE* limit = std::fopen("/proc/sys/fs/inotify/max_queued_events", "r");
    int queued = 0;
    if (limit) {
        if (std::fscanf(limit, "%d", &queued) != 1) queued = 0;
        std::fclose(limit);
    }
    if (queued <= 0 || queued > 100000) GTEST_SKIP() << "the queue's length is not known here";
    fixtures::ScratchDir scratch("pdtest");
    const std::string& dir = scratch.path();
    ASSERT_EQ(Found(dir, "F0.TXT"), "F0.TXT");
    const int count = queued + 10;
    for (int i = 0; i < count; ++i) {
        int fd = open((dir + "/f" + std::to_string(i) + ".txt").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    EXPECT_EQ(Found(dir, "F0.TXT"), "f0.txt");
    EXPECT_EQ(Found(dir, "F" + std::to_string(count - 1) + ".TXT"), "f" + std::to_string(count - 1) + ".txt");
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
