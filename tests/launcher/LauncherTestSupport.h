/*
 * Gives launcher tests a private working directory and a server side that speaks the launcher's
 * packet protocol over loopback. Packet, U32 and U16 build messages and ReadPacket takes them
 * apart; Peer runs a script on one accepted connection in its own thread, and FakePatch is such a
 * script, answering requests from a map of files. Row and WriteZip make the list entries and
 * archives that it serves. Destroying a Peer waits for its script, so the client must close its
 * end or the script must finish by itself.
 */
#pragma once
// Shared pieces of the launcher's unit tests: a scratch game directory that
// is the current directory for the test, a loopback peer run by a script, a
// patch server serving files by name, and zip archives.
#include "platform/Files.h"
#include "platform/Net.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace launchertest {

class ScratchDir : public ::testing::Test {
protected:
    void SetUp() override {
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        old_ = cwd;
        char tmpl[] = "/tmp/pdlaunch.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    void TearDown() override {
        // Leaves the directory before deleting it; a test may also have moved deeper into it.
        ASSERT_EQ(chdir(old_.c_str()), 0);
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    std::string dir_, old_;
};

// The header is 8 bytes: the total length in bytes 0 and 1, zeros in 2 to 5, the command in 6 and
// 7, low byte first. Packet(2, U32(0)) is 12 bytes long and starts 0C 00 00 00 00 00 02 00. The
// length has 16 bits, so a payload may hold at most 65527 bytes.
inline std::vector<unsigned char> Packet(std::uint16_t command, const std::string& payload) {
    std::size_t n = payload.size() + 8;
    std::vector<unsigned char> p(8 + payload.size(), 0);
    p[0] = static_cast<unsigned char>(n & 0xFF);
    p[1] = static_cast<unsigned char>(n >> 8);
    p[6] = static_cast<unsigned char>(command & 0xFF);
    p[7] = static_cast<unsigned char>(command >> 8);
    for (std::size_t i = 0; i < payload.size(); ++i) p[8 + i] = static_cast<unsigned char>(payload[i]);
    return p;
}

inline std::string U32(std::uint32_t v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
}
inline std::string U16(std::uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

// Reads one whole packet from a blocking socket; false at the end.
inline bool ReadPacket(plat::net::TcpSocket& s, std::uint16_t& command, std::string& payload) {
    unsigned char h[8];
    std::size_t got = 0;
    while (got < 8) {
        long n = s.Recv(h + got, 8 - got);
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    // The length counts the header, so it must be at least 8; exactly 8 means an empty payload,
    // and the loop below reads nothing.
    std::size_t len = static_cast<std::size_t>(h[0] | (h[1] << 8));
    command = static_cast<std::uint16_t>(h[6] | (h[7] << 8));
    payload.assign(len - 8, '\0');
    got = 0;
    while (got < payload.size()) {
        long n = s.Recv(&payload[got], payload.size() - got);
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// A loopback peer: accepts one connection and runs the script on it.
class Peer {
public:
    explicit Peer(std::function<void(plat::net::TcpSocket&)> script, const char* address = "127.0.0.1",
                  std::uint16_t port = 0) {
        // Listening starts before the thread does, so Port() is valid and a client can connect as
        // soon as the constructor returns. If nobody connects, Accept gives up and the thread ends
        // without running the script.
        EXPECT_TRUE(listener_.Listen(port, address));
        thread_ = std::thread([this, script] {
            plat::net::TcpSocket s = listener_.Accept(5000);
            if (s.IsOpen()) script(s);
        });
    }
    ~Peer() { thread_.join(); }
    int Port() const { return listener_.Port(); }

private:
    plat::net::TcpListener listener_;
    std::thread thread_;
};

inline void Send(plat::net::TcpSocket& s, const std::vector<unsigned char>& bytes) { s.SendAll(bytes.data(), bytes.size()); }

// How FakePatch answers for one name. Status 0 sends the content, another status only the reply;
// block is the most bytes put in one data packet.
struct Served {
    Served(std::uint32_t s = 0, std::uint16_t b = 4, std::string d = {}, std::string raw = {})
        : status(s), block(b), data(std::move(d)), rawData(std::move(raw)) {}
    std::uint32_t status;
    std::uint16_t block;
    std::string data;
    std::string rawData;    // sent instead of data packets when set
    long startOffset = -1;  // resume replies: the offset named (default: the one asked)
};

inline std::string Raw(const std::vector<unsigned char>& p) { return std::string(p.begin(), p.end()); }

// A patch server over one connection: hello, then files by name.
class FakePatch {
public:
    explicit FakePatch(std::map<std::string, Served> files)
        : files_(std::move(files)), peer_([this](plat::net::TcpSocket& s) { Serve(s); }) {}
    int Port() const { return peer_.Port(); }
    const std::vector<std::string>& Requests() const { return requests_; }

private:
    void Serve(plat::net::TcpSocket& s) {
        std::uint16_t cmd;
        std::string payload;
        while (ReadPacket(s, cmd, payload)) {
            if (cmd == 0) {
                Send(s, Packet(0, U32(0)));
                continue;
            }
            std::string path = payload;
            std::uint32_t offset = 0;
            if (cmd == 16) {
                // A resume request is the name, = and an offset: .\big=15000 asks for .\big from
                // byte 15000. The last = is taken, so a name may contain one itself.
                std::size_t eq = payload.rfind('=');
                path = payload.substr(0, eq);
                offset = static_cast<std::uint32_t>(std::stoul(payload.substr(eq + 1)));
            }
            requests_.push_back(std::to_string(cmd) + ":" + payload);
            auto it = files_.find(path);
            Served f = it == files_.end() ? Served(2) : it->second;
            std::uint32_t start = f.startOffset >= 0 ? static_cast<std::uint32_t>(f.startOffset) : offset;
            // The size is that of the whole file, even when a resume sends only the rest of it.
            std::string reply = U32(f.status) + U16(f.block) + U32(static_cast<std::uint32_t>(f.data.size()));
            if (cmd == 16) reply += U32(start);
            Send(s, Packet(cmd, reply));
            if (f.status != 0) continue;
            if (!f.rawData.empty()) {
                s.SendAll(f.rawData.data(), f.rawData.size());
                continue;
            }
            std::size_t from = cmd == 16 ? start : 0;
            // With a block of 0 the loop below would never advance.
            if (f.block == 0) continue;
            for (std::size_t i = from; i < f.data.size(); i += f.block)
                Send(s, Packet(0, f.data.substr(i, f.block)));
        }
    }
    std::map<std::string, Served> files_;
    std::vector<std::string> requests_;
    // Declared last on purpose: its thread calls Serve, which uses files_ and requests_, so both
    // must exist before it starts and stay until its destructor has joined the thread.
    Peer peer_;
};

inline std::string Row(const std::string& local, const std::string& stamp, std::size_t size, const std::string& download) {
    return local + "\x03" + stamp + "\x03" + std::to_string(size) + "\x03" + "0\x03" + download + "\r\n";
}

inline std::string ReadAll(const char* path) {
    std::string s;
    plat::ReadWholeFile(path, s);
    return s;
}

// Writes a zip with minizip's writer; a wrong CRC can be given for an entry.
inline void WriteZip(const char* path, const std::vector<std::pair<std::string, std::string>>& entries, int badCrcEntry = -1) {
    zipFile z = zipOpen(path, 0);
    ASSERT_NE(z, nullptr);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        zip_fileinfo info{};
        info.tmz_date = {6, 5, 4, 3, 1, 2021};  // 2021-02-03 04:05:06
        // A raw entry lets the caller name the CRC at closing. The method is 0, stored, so the
        // bytes are still valid content and only the check value 12345 is wrong. The default of -1
        // matches no entry.
        bool raw = static_cast<int>(i) == badCrcEntry;
        ASSERT_EQ(zipOpenNewFileInZip2(z, entries[i].first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0,
                                       raw ? 1 : 0),
                  ZIP_OK);
        zipWriteInFileInZip(z, entries[i].second.data(), static_cast<unsigned>(entries[i].second.size()));
        if (raw) zipCloseFileInZipRaw(z, entries[i].second.size(), 12345);
        else zipCloseFileInZip(z);
    }
    zipClose(z, nullptr);
}

}  // namespace launchertest
