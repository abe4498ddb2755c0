#include "platform/Cp949.h"
#include "platform/FileTimes.h"
#include "platform/Files.h"
#include "tests/fixtures/FileWrite.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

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

// renameat2(a, b, RENAME_EXCHANGE) by its system call, which every C library
// reaches: 0, or the errno it failed with.
int SwapNames(const std::string& a, const std::string& b) {
    constexpr unsigned kRenameExchange = 1u << 1;  // RENAME_EXCHANGE
    return syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), kRenameExchange) == 0 ? 0 : errno;
}

// The same swap made by another process.
int SwapNamesElsewhere(const std::string& a, const std::string& b) {
    pid_t pid = fork();
    if (pid < 0) return errno;
    if (pid == 0) _exit(SwapNames(a, b));
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string Content(const std::string& path) {
    std::string s;
    return plat::ReadWholeFile(path, s) ? s : "(unread)";
}

// Two names swapped in one call (renameat2's RENAME_EXCHANGE, as an atomic
// swap of "data.new" with "data" makes): the kernel tells of it as
// moved-from a, moved-to b, moved-from b, moved-to a, and both names are
// still there: of files in one folder or in two, of folders, by this process
// or by another.
TEST(FilesLookup, NamesSwappedInOneCallAreBothKept) {
    fixtures::ScratchDir scratch("pdtest");
    const std::string& root = scratch.path();
    const std::string dir = root + "/data";
    const std::string other = root + "/other";
    ASSERT_TRUE(plat::MakeDirectory(dir));
    ASSERT_TRUE(plat::MakeDirectory(other));
    Touch(dir + "/alpha.dat", "a");
    Touch(dir + "/beta.dat", "b");
    Touch(other + "/gamma.dat", "g");
    ASSERT_EQ(Found(dir, "ALPHA.DAT"), "alpha.dat");  // both folders are kept from here on
    ASSERT_EQ(Found(other, "GAMMA.DAT"), "gamma.dat");
    int swapped = SwapNames(dir + "/alpha.dat", dir + "/beta.dat");
    if (swapped == EINVAL || swapped == ENOSYS) GTEST_SKIP() << "this filesystem does not swap names";
    ASSERT_EQ(swapped, 0);
    ASSERT_EQ(Content(dir + "/beta.dat"), "a");
    EXPECT_EQ(Found(dir, "BETA.DAT"), "beta.dat") << "files swapped in one folder";
    EXPECT_EQ(Found(dir, "ALPHA.DAT"), "alpha.dat") << "files swapped in one folder";

    ASSERT_EQ(SwapNamesElsewhere(dir + "/beta.dat", dir + "/alpha.dat"), 0);
    ASSERT_EQ(Content(dir + "/alpha.dat"), "a");
    EXPECT_EQ(Found(dir, "ALPHA.DAT"), "alpha.dat") << "files swapped in one folder by another process";
    EXPECT_EQ(Found(dir, "BETA.DAT"), "beta.dat") << "files swapped in one folder by another process";

    ASSERT_EQ(SwapNames(dir + "/alpha.dat", other + "/gamma.dat"), 0);
    ASSERT_EQ(Content(other + "/gamma.dat"), "a");
    EXPECT_EQ(Found(dir, "ALPHA.DAT"), "alpha.dat") << "files swapped across folders";
    EXPECT_EQ(Found(other, "GAMMA.DAT"), "gamma.dat") << "files swapped across folders";

    // Folders: each keeps its own names under the name it has now, and
    // their parent keeps both names.
    ASSERT_TRUE(plat::MakeDirectory(root + "/data.new"));
    Touch(root + "/data.new/x.dat", "x");
    ASSERT_EQ(Found(root, "DATA.NEW/X.DAT"), "data.new/x.dat");
    ASSERT_EQ(Found(root, "DATA/BETA.DAT"), "data/beta.dat");
    ASSERT_EQ(SwapNames(root + "/data.new", root + "/data"), 0);
    EXPECT_EQ(Found(root, "DATA/X.DAT"), "data/x.dat") << "folders swapped";
    EXPECT_EQ(Found(root, "DATA.NEW/BETA.DAT"), "data.new/beta.dat") << "folders swapped";
    EXPECT_EQ(Found(root, "DATA.NEW/X.DAT"), "data.new/X.DAT") << "folders swapped";
    EXPECT_EQ(Found(root, "DATA/BETA.DAT"), "data/BETA.DAT") << "folders swapped";

    ASSERT_EQ(SwapNamesElsewhere(root + "/data", root + "/data.new"), 0);
    EXPECT_EQ(Found(root, "DATA.NEW/X.DAT"), "data.new/x.dat") << "folders swapped back by another process";
    EXPECT_EQ(Found(root, "DATA/BETA.DAT"), "data/beta.dat") << "folders swapped back by another process";
    EXPECT_EQ(Found(root, "DATA/X.DAT"), "data/X.DAT") << "folders swapped back by another process";

    // A folder swapped with a file.
    ASSERT_EQ(SwapNames(root + "/data.new", other + "/gamma.dat"), 0);
    EXPECT_EQ(Found(root, "DATA.NEW"), "data.new") << "a folder swapped with a file";
    EXPECT_EQ(Found(root, "OTHER/GAMMA.DAT/X.DAT"), "other/gamma.dat/x.dat") << "a folder swapped with a file";
}

// What ResolvePath gives for dir/asked when every folder on the way is
// listed afresh: an entry there by the name asked, else the first of the
// folder's names in byte order that equals it ignoring case, each part in
// turn, and from the first part missing on, the rest as asked.
std::string FreshlyFound(const std::string& dir, const std::string& asked) {
    struct stat st;
    if (lstat((dir + "/" + asked).c_str(), &st) == 0) return asked;
    std::string out;
    bool missing = false;
    for (std::size_t at = 0; at <= asked.size();) {
        std::size_t slash = asked.find('/', at);
        if (slash == std::string::npos) slash = asked.size();
        std::string part = asked.substr(at, slash - at);
        at = slash + 1;
        std::string candidate = out.empty() ? part : out + "/" + part;
        if (!missing && lstat((dir + "/" + candidate).c_str(), &st) != 0) {
            std::string folder = out.empty() ? dir : dir + "/" + out;
            std::string found;
            if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                for (const std::string& n : plat::ListDirectory(folder))
                    if (plat::Cp949CaseEqual(n, part)) {
                        found = n;
                        break;
                    }
            if (found.empty()) missing = true;
            else candidate = out.empty() ? found : out + "/" + found;
        }
        out = candidate;
    }
    return out;
}

// Every entry below dir to depth levels, by its path below dir, folders
// first listed as they are.
void Entries(const std::string& dir, const std::string& below, int depth, std::vector<std::string>& files,
             std::vector<std::string>& folders) {
    for (const std::string& n : plat::ListDirectory(below.empty() ? dir : dir + "/" + below)) {
        std::string path = below.empty() ? n : below + "/" + n;
        struct stat st;
        if (lstat((dir + "/" + path).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            folders.push_back(path);
            if (depth > 1) Entries(dir, path, depth - 1, files, folders);
        } else {
            files.push_back(path);
        }
    }
}

// Random changes to a small tree of names that differ in case, names
// swapped in one call among them, each few followed by lookups in random
// case: every lookup finds what a fresh listing of each folder on the way
// would.
TEST(FilesLookup, AsAFreshListingThroughRandomChangesAndSwaps) {
    int probe = 0;
    {
        fixtures::ScratchDir scratch("pdtest");
        Touch(scratch.path() + "/p", "");
        Touch(scratch.path() + "/q", "");
        probe = SwapNames(scratch.path() + "/p", scratch.path() + "/q");
    }
    const bool swaps = probe == 0;
    static const char* const kNames[] = {"a", "A", "b", "B", "ab", "aB", "Ab", "ba"};
    constexpr int kNameCount = sizeof kNames / sizeof kNames[0];
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        fixtures::ScratchDir scratch("pdtest");
        const std::string& dir = scratch.path();
        std::mt19937 rng(seed);
        auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        auto name = [&] { return std::string(kNames[pick(kNameCount)]); };
        auto anyCase = [&](std::string s) {
            for (char& c : s)
                if (pick(2)) c = static_cast<char>(c ^ 0x20);
            return s;
        };
        std::vector<std::string> log;  // the changes so far, for a failure's message
        for (int step = 0; step < 1000; ++step) {
            std::vector<std::string> files, folders;
            Entries(dir, "", 4, files, folders);
            std::vector<std::string> all = files;
            all.insert(all.end(), folders.begin(), folders.end());
            std::vector<std::string> shallow{""};  // folders to put new names in
            for (const std::string& f : folders)
                if (std::count(f.begin(), f.end(), '/') < 1) shallow.push_back(f);
            auto in = [&](const std::string& folder, const std::string& n) {
                return folder.empty() ? n : folder + "/" + n;
            };
            std::string change;
            int kind = pick(swaps ? 10 : 6);
            if (kind == 0 || all.empty()) {
                std::string p = in(shallow[pick(static_cast<int>(shallow.size()))], name());
                int fd = open((dir + "/" + p).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);  // fails on a folder
                if (fd >= 0) close(fd);
                change = "touch " + p;
            } else if (kind == 1) {
                std::string p = in(shallow[pick(static_cast<int>(shallow.size()))], name());
                mkdir((dir + "/" + p).c_str(), 0755);
                change = "mkdir " + p;
            } else if (kind == 2) {
                std::string p = all[pick(static_cast<int>(all.size()))];
                std::error_code ec;
                std::filesystem::remove_all(dir + "/" + p, ec);
                change = "rm -r " + p;
            } else if (kind < 6) {
                std::string from = all[pick(static_cast<int>(all.size()))];
                std::string to = in(shallow[pick(static_cast<int>(shallow.size()))], name());
                std::rename((dir + "/" + from).c_str(), (dir + "/" + to).c_str());
                change = "mv " + from + " " + to;
            } else {
                std::string a = all[pick(static_cast<int>(all.size()))];
                std::string b = pick(3) ? all[pick(static_cast<int>(all.size()))]
                                        : in(shallow[pick(static_cast<int>(shallow.size()))], name());
                SwapNames(dir + "/" + a, dir + "/" + b);
                change = "swap " + a + " " + b;
            }
            log.push_back(change);
            if (pick(3) == 0) continue;  // a few changes before the next lookups
            for (int ask = 0; ask < 6; ++ask) {
                std::string asked;
                for (int parts = 1 + pick(3); parts > 0; --parts) asked += (asked.empty() ? "" : "/") + anyCase(name());
                std::string expected = FreshlyFound(dir, asked);
                std::string found = Found(dir, asked);
                if (found != expected) {
                    std::string recent;
                    for (std::size_t i = log.size() > 12 ? log.size() - 12 : 0; i < log.size(); ++i)
                        recent += "\n  " + log[i];
                    FAIL() << "seed " << seed << ", step " << step << ": " << asked << " found " << found
                           << ", a fresh listing finds " << expected << "; the last changes:" << recent;
                }
            }
        }
    }
    if (!swaps) GTEST_SKIP() << "this filesystem does not swap names: the changes ran without swaps";
}

// Another process swaps names while lookups go on, so that the notices of
// one swap may be taken in two reads, a lookup between them: once it has
// ended, every lookup finds what a fresh listing finds.
TEST(FilesLookup, SwapsWhileLookupsGoOnAreAllHeard) {
    fixtures::ScratchDir scratch("pdtest");
    const std::string& root = scratch.path();
    ASSERT_TRUE(plat::MakeDirectory(root + "/one"));
    ASSERT_TRUE(plat::MakeDirectory(root + "/Two"));
    for (const char* f : {"/a", "/B", "/one/x", "/one/Y", "/Two/x", "/Two/Y"}) Touch(root + f, f);
    if (SwapNames(root + "/a", root + "/B") != 0) GTEST_SKIP() << "names are not swapped in one call here";
    const std::pair<const char*, const char*> swaps[] = {{"a", "B"}, {"one", "Two"}, {"one/x", "Two/Y"}};
    const char* asked[] = {"A", "b", "ONE/X", "two/y", "ONE/Y", "TWO/X"};
    for (const char* name : asked) Found(root, name);  // every folder read before the swaps begin
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        for (int i = 0; i < 3000; ++i)
            for (const auto& s : swaps)
                if (SwapNames(root + "/" + s.first, root + "/" + s.second) != 0) _exit(1);
        _exit(0);
    }
    int status = 0, rounds = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        for (const char* name : asked) Found(root, name);  // whatever the swaps' moment gives
        ++rounds;
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const char* name : asked)
        EXPECT_EQ(Found(root, name), FreshlyFound(root, name)) << "after " << rounds << " rounds of lookups";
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
