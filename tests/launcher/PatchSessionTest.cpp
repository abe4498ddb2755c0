#include "LauncherTestSupport.h"

#include "launcher/CPatchSession.h"
#include "platform/FileTimes.h"
#include "platform/Files.h"
#include "platform/Process.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>

namespace {

using launchertest::Packet;
using launchertest::Peer;
using launchertest::U16;
using launchertest::U32;

using launchertest::FakePatch;
using launchertest::Raw;
using launchertest::ReadAll;
using launchertest::Row;
using launchertest::Served;
using launchertest::WriteZip;

class PatchSession : public launchertest::ScratchDir {};

// Connects, loads a list of one file and steps until that file is done or
// has failed: the last step's result (-2 when the list did not load).
int DownloadTheOneFile(CPatchSession& session, int port) {
    // -2 lies outside the step results the tests expect, so a broken setup cannot pass for the -1
    // that a failure test waits for.
    if (session.ConnectServer("127.0.0.1", port) != 0 || session.LoadFileList("filelist") != 1) return -2;
    int r = 0;
    // Ten steps bound the loop, so a file fetched through here must fit in ten packets; the
    // longest one used needs two.
    for (int i = 0; i < 10 && r == 0; ++i) r = session.DownloadStep(1);
    return r;
}

TEST(LauncherNames, ListedAndZipNamesThatStayInside) {
    struct Case {
        const char* name;
        bool listed, zip;
    } cases[] = {
        {".\\a.txt", true, false},          {".\\data\\x\\b.dat", true, false}, {"a.txt", false, true},
        {"dir/sub/f.bin", false, true},      {"dir\\f.bin", false, true},        {"dir/", false, true},
        {".\\..\\x", false, false},          {".\\a\\..\\..\\x", false, false},  {".\\a\\.\\x", false, false},
        {".\\C:\\x", false, false},          {"\\abs", false, false},            {".\\a/b", false, false},
        {".\\a\\\\b", false, false},         {".\\", false, false},              {".\\a\\", false, false},
        {".\\a\x01", false, false},          {"../x", false, false},             {"/etc/x", false, false},
        {"C:\\x", false, false},             {"a//b", false, false},             {"./x", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSafeListedName(c.name), c.listed) << c.name;
        EXPECT_EQ(IsSafeZipEntryName(c.name), c.zip) << c.name;
    }
    int y, mo, d, h, mi, s;
    EXPECT_TRUE(ParseStamp("20240229235959", y, mo, d, h, mi, s));
    // Folds three fields into one number to compare: 2024 * 10000 + 2 * 100 + 29 = 20240229, a
    // leap day.
    EXPECT_EQ(y * 10000 + mo * 100 + d, 20240229);
    // In order: 13 digits, 15 digits, a letter, month 13, day 0, hour 24 and minute 60.
    for (const char* bad : {"2024022923595", "202402292359599", "2024X229235959", "20241301000000", "20240100000000",
                            "20240101240000", "20240101006000"})
        EXPECT_FALSE(ParseStamp(bad, y, mo, d, h, mi, s)) << bad;
}

TEST_F(PatchSession, ReceivePacketRefusesLengthsThatCannotBeTrusted) {
    // A packet's length starts at byte 0, low byte first, and counts the 8-byte header; the
    // command is in bytes 6 and 7. So 11 27 is 0x2711 = 10001, and 0d is 13, which leaves 5
    // payload bytes where the caller takes 4. The last row holds two packets in 19 bytes: length
    // 10 with command 5 and payload "ab", then length 9 with payload "c".
    struct Case {
        std::string bytes;
        int maxPayload;
        int want;
    } cases[] = {
        {std::string("\x07\x00\x00\x00\x00\x00\x00\x00", 8), 100, -1},             // length below the header
        {std::string("\x11\x27\x00\x00\x00\x00\x00\x00", 8), 9992, -1},            // 10001 bytes
        {std::string("\x0d\x00\x00\x00\x00\x00\x00\x00" "abcde", 13), 4, -1},      // more than the caller takes
        {std::string("\x0a\x00\x00\x00\x00\x00\x05\x00" "ab" "\x09\x00\x00\x00\x00\x00\x00\x00" "c", 19), 4, 2},
    };
    for (const Case& c : cases) {
        Peer peer([&](plat::net::TcpSocket& s) {
            std::uint16_t cmd;
            std::string payload;
            // ConnectServer sends a packet and needs this zero reply to return 0; the row's bytes
            // must follow it, or they would be read as the reply.
            launchertest::ReadPacket(s, cmd, payload);
            launchertest::Send(s, Packet(0, U32(0)));
            s.SendAll(c.bytes.data(), c.bytes.size());
            // Keeps the connection open until the session closes it, so that a -1 is not caused by
            // the peer hanging up.
            while (launchertest::ReadPacket(s, cmd, payload)) {}
        });
        CPatchSession session;
        ASSERT_EQ(session.ConnectServer("127.0.0.1", peer.Port()), 0);
        char buf[10000];
        std::uint16_t cmd = 0;
        EXPECT_EQ(session.ReceivePacket(&cmd, buf, c.maxPayload, 2000), c.want);
        if (c.want == 2) {
            EXPECT_EQ(cmd, 5);
            EXPECT_EQ(session.ReceivePacket(&cmd, buf, 4, 2000), 1);  // the second packet stayed in the buffer
            EXPECT_EQ(buf[0], 'c');
        }
        EXPECT_EQ(session.ReceivePacket(nullptr, buf, 9993, 2000), -1);  // no buffer holds that
        session.Socket().Close();
    }
}

// A peer that drips its reply a byte at a time restarts every wait; the
// packet as a whole still has a deadline that grows with its length.
TEST_F(PatchSession, ADrippedPacketFailsWithinItsBound) {
    // With its header the packet is 38 bytes, so a gap of 40 ms stretches it to 38 * 40 = 1520 ms.
    const std::vector<unsigned char> reply = Packet(0, std::string(30, 'x'));
    struct Case {
        int gapMs;
        int want;
    } cases[] = {{0, 30}, {40, -1}};
    for (const Case& c : cases) {
        // Declared before the peer, whose callback reads it by reference from another thread.
        std::atomic<bool> stop{false};
        Peer peer([&](plat::net::TcpSocket& s) {
            for (unsigned char b : reply) {
                if (stop) break;
                s.SendAll(&b, 1);
                std::this_thread::sleep_for(std::chrono::milliseconds(c.gapMs));
            }
            while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        CPatchSession session;
        // Connects the bare socket instead of calling ConnectServer, because this peer starts on
        // its reply at once and reads no greeting.
        ASSERT_TRUE(session.Socket().Connect("127.0.0.1", peer.Port(), patch::kBufferSize, true));
        char buf[100];
        auto start = std::chrono::steady_clock::now();
        // Each byte comes well within the 100 ms wait; the whole would take 1.5 s.
        EXPECT_EQ(session.ReceivePacket(nullptr, buf, sizeof buf, 100), c.want) << c.gapMs;
        // Well under the 1520 ms of the slow row: the failure has to come from the packet's own
        // deadline and not from the end of the data.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000)) << c.gapMs;
        // The callback loops until this is set, so it must come before the peer goes out of scope.
        stop = true;
    }
}

TEST_F(PatchSession, DownloadsTheListWithTimesModesAndEmptyFiles) {
    const std::string stamp = "20230405060708";
    // Fields are separated by the byte 3. The blank line and the two-field row stand between good
    // rows, so skipping them must not lose the row that follows.
    std::string list = Row(".\\sub\\dir\\a.bin", stamp, 10, ".\\sub\\dir\\a.bin") +
                       Row(".\\empty", stamp, 0, ".\\empty") + "\r\n" + "only\x03two\r\n" +
                       Row(".\\tool.exe", stamp, 3, ".\\tool.exe");
    // The list travels in blocks of 7 bytes, which cuts rows and fields across packets and makes
    // the loader join them again.
    FakePatch server({{"filelist", {0, 7, list}},
                      {".\\sub\\dir\\a.bin", {0, 4, "0123456789"}},
                      {".\\empty", {0, 4, ""}},
                      {".\\tool.exe", {0, 9, "elf"}}});
    CPatchSession session;
    ASSERT_EQ(session.ConnectServer("127.0.0.1", server.Port()), 0);
    ASSERT_EQ(session.LoadFileList("filelist"), 3);  // blank and short lines name nothing
    EXPECT_FALSE(plat::FileExists("filelist"));

    std::vector<int> steps;
    int r;
    while ((r = session.DownloadStep(1)) >= 0 && steps.size() < 20) steps.push_back(r);
    // The 10-byte file in blocks of 4 takes three steps, 0, 0, 1; the empty file and the 3-byte
    // tool are done in one step each. The step after the last file is negative, which ends the
    // loop.
    EXPECT_EQ(steps, (std::vector<int>{0, 0, 1, 1, 1}));
    EXPECT_EQ(ReadAll("sub/dir/a.bin"), "0123456789");
    EXPECT_EQ(ReadAll("empty"), "");
    plat::FileTime want;
    // The stamp is read as local time, so the expected value is built through the same conversion
    // and holds in whatever zone the test runs.
    ASSERT_TRUE(plat::LocalTimeToFileTime(2023, 4, 5, 6, 7, 8, want));
    for (const char* p : {"sub/dir/a.bin", "empty", "tool.exe"}) EXPECT_EQ(plat::LookUpFile(p).lastWrite, want) << p;
    EXPECT_EQ(plat::LookUpFile("tool.exe").mode, 0755u);
    PatchFileEntry e;
    // Index -1 asks for the entry whose turn it is, and 1 means that none is left; index 0 still
    // reaches the first entry after the list is done.
    EXPECT_EQ(session.GetEntry(&e, -1), 1);
    EXPECT_EQ(session.GetEntry(&e, 0), 0);
    EXPECT_STREQ(e.downloadPath, ".\\sub\\dir\\a.bin");
}

// Files larger than the receive buffer, with blocks that make packets
// straddle its end, sent in one burst so that a receive takes many packets
// and the next file's reply follows in the same buffer: every file arrives
// byte for byte, one data packet per step.
TEST_F(PatchSession, LargeFilesArriveWholeOnePacketPerStep) {
    const std::string stamp = "20230405060708";
    struct File {
        std::string name;
        std::uint16_t block;
        std::size_t size;
    };
    // 9992 is the largest block taken. Blocks of 7 give packets of 15 bytes, so one receive holds
    // many of them, and the last file is exactly one block long, so its first packet is also its
    // last.
    const File files[] = {{".\\a.bin", 9992, 700001}, {".\\b.bin", 4097, 300000}, {".\\c.bin", 7, 20000},
                          {".\\d.bin", 9991, 9991}};
    std::map<std::string, Served> served;
    std::string list;
    std::map<std::string, std::string> data;
    // A fixed seed makes the same bytes on each run, and the data does not repeat at short
    // distances, so a lost, doubled or misplaced block shows.
    std::uint32_t x = 99;
    for (const File& f : files) {
        std::string d(f.size, '\0');
        for (char& c : d) {
            x = x * 1103515245u + 12345u;
            // Takes bits 23 to 30, because the low bits of this kind of generator repeat after a
            // few values.
            c = static_cast<char>(x >> 23);
        }
        data[f.name] = d;
        std::string raw;
        // Joins the file's packets into one string, which lets the server send them in a burst
        // instead of one by one.
        for (std::size_t i = 0; i < d.size(); i += f.block) raw += Raw(Packet(0, d.substr(i, f.block)));
        Served one(0, f.block, d, raw);
        served[f.name] = one;
        list += Row(f.name, stamp, f.size, f.name);
    }
    served["filelist"] = Served(0, 9992, list);
    FakePatch server(served);
    CPatchSession session;
    ASSERT_EQ(session.ConnectServer("127.0.0.1", server.Port()), 0);
    ASSERT_EQ(session.LoadFileList("filelist"), 4);
    int steps = 0, r;
    while ((r = session.DownloadStep(1)) >= 0 && steps < 100000) {
        ++steps;
        PatchFileEntry e;
        // Stops right after the last file, so that r is still 1 and steps counts data packets
        // alone; another step would return a negative result.
        if (r == 1 && session.GetEntry(&e, -1) == 1) break;
    }
    EXPECT_EQ(r, 1);
    int packets = 0;
    // Rounds up to whole packets: 71 + 74 + 2858 + 1 = 3004 for the four files.
    for (const File& f : files) packets += static_cast<int>((f.size + f.block - 1) / f.block);
    EXPECT_EQ(steps, packets);
    for (const File& f : files) EXPECT_TRUE(ReadAll(f.name.c_str() + 2) == data[f.name]) << f.name;
}

TEST_F(PatchSession, ListWithUnsafeOrOverlongFieldsFails) {
    std::string longName = ".\\" + std::string(300, 'a');
    // One fault per row: a local name that climbs out, a download path with a drive behind a good
    // local name, a name of 302 characters, and a stamp of 13 digits. One bad row fails the whole
    // list instead of being skipped like a short line.
    for (const std::string& list : {Row(".\\..\\x", "20230405060708", 1, ".\\..\\x"),
                                    Row(".\\ok", "20230405060708", 1, "C:\\x"),
                                    Row(longName, "20230405060708", 1, longName),
                                    Row(".\\ok", "2023040506070", 1, ".\\ok")}) {
        FakePatch server({{"filelist", {0, 100, list}}});
        CPatchSession session;
        ASSERT_EQ(session.ConnectServer("127.0.0.1", server.Port()), 0);
        EXPECT_EQ(session.LoadFileList("filelist"), -1) << list;
        // After a failed load there is no entry to work on, so a step fails too instead of
        // reporting a finished file.
        EXPECT_EQ(session.DownloadStep(1), -1);
        session.Socket().Close();
    }
}

// A failed step keeps a plain file's part for the resume; an archive's part
// is never resumed, so nothing of it is left.
TEST_F(PatchSession, StepFailuresAreFailures) {
    const std::string stamp = "20230405060708";
    // A Served gives the server's result, the block size and the data; a fourth value replaces the
    // data packets with raw ones. In "more than the file" the list promises 2 bytes and 3 arrive,
    // which still fits the block of 4, so the file's size alone must stop it. "archive cut"
    // delivers 2 of 4 bytes before an empty packet ends it.
    struct Case {
        const char* name;
        Served file;
        const char* download;
    } cases[] = {
        {"refused", {7, 4, "abcd"}, ".\\f"},
        {"block 0", {0, 0, "abcd"}, ".\\f"},
        {"block 9993", {0, 9993, "abcd"}, ".\\f"},
        {"packet larger than the block", {0, 2, "abcd", Raw(Packet(0, "abc"))}, ".\\f"},
        {"more than the file", {0, 4, "ab", Raw(Packet(0, "abc"))}, ".\\f"},
        {"empty data packet", {0, 4, "ab", Raw(Packet(0, ""))}, ".\\f"},
        {"archive refused", {7, 4, "abcd"}, ".\\f.zip"},
        {"archive cut", {0, 2, "abcd", Raw(Packet(0, "ab")) + Raw(Packet(0, ""))}, ".\\f.zip"},
    };
    for (const Case& c : cases) {
        // The listed size is the length of the row's data, not of its raw packets, which is what
        // makes the raw packets wrong.
        FakePatch server({{"filelist", {0, 100, Row(".\\f", stamp, c.file.data.size(), c.download)}}, {c.download, c.file}});
        CPatchSession session;
        const int r = DownloadTheOneFile(session, server.Port());
        EXPECT_EQ(r, -1) << c.name;
        EXPECT_FALSE(session.UnpackFailed()) << c.name;  // it never came whole
        bool archive = std::strcmp(c.download, ".\\f") != 0;
        // The plain file must exist and the archive must not, in the refused rows as well.
        EXPECT_EQ(plat::FileExists(archive ? "f.zip" : "f"), !archive) << c.name;
        session.Socket().Close();
    }
}

// The copy of a self-updating launcher downloads launcher.exe while the
// launcher that started it may still be ending: the file is written once
// that program has gone, not reported as a broken download.
TEST_F(PatchSession, AFileOfAProgramStillEndingIsWrittenOnceItEnds) {
    std::string sleeper;
    ASSERT_TRUE(plat::ReadWholeFile("/bin/sleep", sleeper));
    ASSERT_TRUE(plat::WriteFileAtomic("launcher.exe", sleeper));
    // The written copy needs the execute bit before it can be started.
    ASSERT_EQ(chmod("launcher.exe", 0755), 0);
    ASSERT_GT(plat::StartProgram("./launcher.exe", {"0.5"}), 0);
    // Linux refuses to open a running program's file for writing. This and the next check prove
    // that the file is busy now; without them the download could pass with nothing to wait for.
    std::FILE* busy = std::fopen("launcher.exe", "r+b");
    ASSERT_EQ(busy, nullptr) << "the program's file is open for writing while it runs";
    ASSERT_TRUE(plat::LastOpenFoundFileBusy());

    const std::string stamp = "20230405060708";
    FakePatch server({{"filelist", {0, 100, Row(".\\launcher.exe", stamp, 6, ".\\launcher.exe")}},
                      {".\\launcher.exe", {0, 4, "newexe"}}});
    CPatchSession session;
    // The helper takes its steps without a pause between them, so the wait for the program's end
    // has to happen inside the session's own calls.
    EXPECT_EQ(DownloadTheOneFile(session, server.Port()), 1);
    EXPECT_EQ(ReadAll("launcher.exe"), "newexe");
}

// A list that does not come whole leaves no piece of itself behind.
TEST_F(PatchSession, AFailedListLeavesNoFile) {
    Peer peer([](plat::net::TcpSocket& s) {
        std::uint16_t cmd;
        std::string payload;
        launchertest::ReadPacket(s, cmd, payload);
        launchertest::Send(s, Packet(0, U32(0)));
        launchertest::ReadPacket(s, cmd, payload);
        // Accepts the list request and announces blocks of 4 bytes. The one block that follows
        // ends after the first field of a row, and the close then cuts the list there.
        launchertest::Send(s, Packet(2, U32(0) + U16(4) + U32(100)));
        launchertest::Send(s, Packet(0, ".\\a\x03"));
        s.Close();
    });
    CPatchSession session;
    ASSERT_EQ(session.ConnectServer("127.0.0.1", peer.Port()), 0);
    EXPECT_EQ(session.LoadFileList("filelist"), -1);
    EXPECT_FALSE(plat::FileExists("filelist"));
}

// The resume rule: only a plain entry named by the record, with the listed
// stamp, a local part of another time and shorter than listed.
TEST_F(PatchSession, ResumeRule) {
    const char* listed = "20230405060708";
    // A record in restfile holds path, offset, size and stamp, separated by the byte 3. Its
    // literals are split after each \x03 because a hex escape swallows the digits behind it:
    // "\x034" would be a single character. Each refused row changes one condition of the "resumed"
    // row.
    struct Case {
        const char* name;
        const char* local;
        const char* download;
        std::string rest;
        std::size_t localSize;
        std::uint32_t listedSize;
        bool localHasListedTime;
        int upToDate;
        std::uint32_t offset;
    } cases[] = {
        {"up to date", ".\\f", ".\\f", "", 10, 10, true, 1, 0},
        {"other size, no record", ".\\f", ".\\f", "", 4, 10, false, 0, 0},
        {"resumed", ".\\f", ".\\f", ".\\f\x03" "4\x03" "10\x03" "20230405060708", 4, 10, false, 0, 4},
        {"record names another path", ".\\f", ".\\f", ".\\g\x03" "4\x03" "10\x03" "20230405060708", 4, 10, false, 0, 0},
        {"record of another stamp", ".\\f", ".\\f", ".\\f\x03" "4\x03" "10\x03" "20230405060709", 4, 10, false, 0, 0},
        {"archive", ".\\f", ".\\f.zip", ".\\f.zip\x03" "4\x03" "10\x03" "20230405060708", 4, 10, false, 0, 0},
        {"local not shorter", ".\\f", ".\\f", ".\\f\x03" "4\x03" "10\x03" "20230405060708", 12, 10, false, 0, 0},
        {"empty local", ".\\f", ".\\f", ".\\f\x03" "0\x03" "10\x03" "20230405060708", 0, 10, false, 0, 0},
    };
    for (const Case& c : cases) {
        // Writing the file anew gives it the current time, so it differs from the listed stamp
        // unless the next step sets that.
        ASSERT_TRUE(plat::WriteFileAtomic("f", std::string(c.localSize, 'x')));
        if (c.localHasListedTime) {
            ASSERT_TRUE(SetTimesFromStamp("f", listed));
        }
        if (!c.rest.empty()) {
            ASSERT_TRUE(plat::WriteFileAtomic("restfile", c.rest));
        }
        CPatchSession session;
        PatchFileEntry e;
        std::strcpy(e.localName, c.local);
        std::strcpy(e.downloadPath, c.download);
        std::strcpy(e.stamp, listed);
        e.size = c.listedSize;
        EXPECT_EQ(session.IsUpToDate(&e, 1), c.upToDate) << c.name;
        EXPECT_EQ(e.resumeOffset, c.offset) << c.name;
        // Flag and offset go together: an offset of 0 means a download from the start, with the
        // flag clear.
        EXPECT_EQ(e.resumeFlag, c.offset ? 1 : 0) << c.name;
        // The record is used up by one check, even when it did not apply, so it cannot reach a
        // later run or the next row.
        EXPECT_FALSE(plat::FileExists("restfile")) << c.name;
    }
}

TEST_F(PatchSession, ResumeWritesFromTheServersOffsetAndCutsTheRest) {
    const std::string stamp = "20230405060708";
    const std::string data = "ABCDEFGHIJ";
    // The part has 6 bytes and the record agrees, but its last two are wrong on purpose. The
    // server starts at 4, so "EFGHIJ" must be written over "xx"; data appended at 6 would give
    // "ABCDxxEFGHIJ".
    ASSERT_TRUE(plat::WriteFileAtomic("f", "ABCDxx"));
    ASSERT_TRUE(plat::WriteFileAtomic("restfile", ".\\f\x03" "6\x03" "10\x03" + stamp));
    Served f{0, 3, data};
    f.startOffset = 4;  // the server goes back over the two doubtful bytes
    FakePatch server({{"filelist", {0, 100, Row(".\\f", stamp, 10, ".\\f")}}, {".\\f", f}});
    CPatchSession session;
    EXPECT_EQ(DownloadTheOneFile(session, server.Port()), 1);
    EXPECT_EQ(ReadAll("f"), data);
    ASSERT_GE(server.Requests().size(), 2u);
    // Request 0 was for the list. The file's request carries 6, the length of the local part,
    // although the server then chose 4.
    EXPECT_EQ(server.Requests()[1], "16:.\\f=6;");
}

TEST_F(PatchSession, ArchivesUnpackInsideTheirDirectoryOrFail) {
    ASSERT_TRUE(plat::MakeDirectory("pack"));
    // There is no entry for d/e/, so the unpacking has to create that directory for inner.txt.
    // Names are taken relative to the archive's directory, pack.
    WriteZip("pack/good.zip", {{"d/", ""}, {"d/e/inner.txt", "inner"}, {"top.exe", "prog"}});
    CPatchSession session;
    EXPECT_EQ(session.ExtractArchive(".\\pack\\good.zip"), 0);
    EXPECT_EQ(ReadAll("pack/d/e/inner.txt"), "inner");
    EXPECT_EQ(plat::LookUpFile("pack/top.exe").mode, 0755u);
    plat::FileTime want;
    // The time WriteZip gives its entries, again compared as local time.
    ASSERT_TRUE(plat::LocalTimeToFileTime(2021, 2, 3, 4, 5, 6, want));
    EXPECT_EQ(plat::LookUpFile("pack/d/e/inner.txt").lastWrite, want);

    WriteZip("pack/crc.zip", {{"bad.txt", "payload"}}, 0);
    EXPECT_EQ(session.ExtractArchive(".\\pack\\crc.zip"), 1);
    EXPECT_FALSE(plat::FileExists("pack/bad.txt"));  // a file whose check failed is not kept

    // A parent step, an absolute path, a drive prefix and a climb hidden behind a directory. The
    // archive is in pack, so "../evil.txt" would land beside pack, which is where the check after
    // the loop looks.
    for (const char* evil : {"../evil.txt", "/tmp/pd_evil_abs.txt", "C:evil.txt", "a/../../evil.txt"}) {
        WriteZip("pack/evil.zip", {{evil, "x"}});
        EXPECT_EQ(session.ExtractArchive(".\\pack\\evil.zip"), 1) << evil;
    }
    EXPECT_FALSE(plat::FileExists("evil.txt"));
    EXPECT_FALSE(plat::FileExists("/tmp/pd_evil_abs.txt"));
    EXPECT_EQ(session.ExtractArchive(".\\pack\\missing.zip"), 1);
}

}  // namespace
