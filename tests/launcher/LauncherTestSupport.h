#pragma once
// Shared pieces of the launcher's unit tests: a scratch game directory that
// is the current directory for the test, and a loopback peer run by a script.
#include "platform/Net.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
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
        ASSERT_EQ(chdir(old_.c_str()), 0);
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    std::string dir_, old_;
};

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

}  // namespace launchertest
