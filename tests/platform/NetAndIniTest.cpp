/*
 * Checks the socket wrappers over real loopback connections, then the server settings parser on
 * text and on files. One thread holds both ends of a connection, so a receive has to follow the
 * send or close that readies it. The settings tests check the returned bool before they read the
 * filled ServerSettings.
 */
#include "platform/Files.h"
#include "platform/Net.h"
#include "platform/ServerIni.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Net, LoopbackSendAndReceiveTellWouldBlockFromClose) {
    plat::net::TcpListener listener;
    ASSERT_TRUE(listener.Listen());
    plat::net::TcpSocket client;
    ASSERT_TRUE(client.Connect("127.0.0.1", listener.Port()));
    plat::net::TcpSocket peer = listener.Accept();
    ASSERT_TRUE(peer.IsOpen());
    // A blocking Recv would hang the test below, as the peer has sent nothing yet.
    ASSERT_TRUE(client.SetNonBlocking(true));

    char buf[16];
    EXPECT_EQ(client.Recv(buf, sizeof buf), -1);
    EXPECT_EQ(plat::net::LastError(), plat::net::Error::WouldBlock);

    ASSERT_TRUE(peer.SendAll("abc", 3));
    ASSERT_TRUE(client.WaitReadable(1000));
    EXPECT_EQ(client.Recv(buf, sizeof buf), 3);

    // A close also makes the client readable; Recv then gives 0, where the idle open connection
    // gave -1.
    peer.Close();
    ASSERT_TRUE(client.WaitReadable(1000));
    EXPECT_EQ(client.Recv(buf, sizeof buf), 0);
    // Sending to a closed peer fails instead of killing the process.
    for (int i = 0; i < 100 && client.Send("x", 1) >= 0; ++i) {}
    EXPECT_NE(plat::net::LastError(), plat::net::Error::WouldBlock);
}

TEST(Net, RefusedAndUnresolvableConnectsFail) {
    plat::net::TcpListener listener;
    ASSERT_TRUE(listener.Listen());
    // Taken while the listener is open; after Close nothing listens there, so the connect is
    // refused.
    std::uint16_t port = listener.Port();
    listener.Close();
    plat::net::TcpSocket s;
    EXPECT_FALSE(s.Connect("127.0.0.1", port));
    EXPECT_FALSE(s.Connect("no-such-host.invalid", 80));
    EXPECT_EQ(plat::net::LastError(), plat::net::Error::Lookup);
}

TEST(ServerIni, ShippedDefaultParses) {
    plat::ServerSettings s;
    std::string error;
    ASSERT_TRUE(plat::LoadServerIni(s, error, PD_SOURCE_DIR "/config")) << error;
    EXPECT_TRUE(s.hasPacketKeys && s.hasInvitationPass && s.hasPatchHost);
    EXPECT_EQ(s.packetKeys[0], 0u);
}

TEST(ServerIni, MalformedFilesAreErrorsThatNeverShowTheValues) {
    std::string keys = "PACKET_KEYS =";
    // The count must be exactly 100: the case that appends 44 makes 101 and fails.
    for (int i = 0; i < 100; ++i) keys += " 1F";
    struct Case {
        std::string text;
        bool ok;
    } cases[] = {
        {keys + "\nINVITATION_PASS = 0A0B0C0D\nPATCH_HOST = patch.example\n", true},
        {"PACKET_KEYS = 1 2 3\n", false},
        {keys + " 44\n", false},
        {"INVITATION_PASS = 0A0B0C\n", false},
        {"INVITATION_PASS = 0A0B0CZZ\n", false},
        {"PATCH_HOST = a;rm -rf\n", false},
        {"just words\n", false},
        {"SECRET = 1\n", false},
    };
    for (auto& c : cases) {
        plat::ServerSettings s;
        std::string error;
        EXPECT_EQ(plat::ParseServerIni(c.text, s, error), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            // Both bad INVITATION_PASS values begin with 0A0B, so an error that quoted them would
            // be caught here.
            EXPECT_EQ(error.find("0A0B"), std::string::npos);
        }
    }
    plat::ServerSettings s;
    std::string error;
    ASSERT_TRUE(plat::ParseServerIni(cases[0].text, s, error));
    EXPECT_EQ(s.invitationPass[0], 0x0A);
    EXPECT_EQ(s.invitationPass[3], 0x0D);
    EXPECT_EQ(s.packetKeys[99], 0x1Fu);
    EXPECT_FALSE(plat::LoadServerIni(s, error, "/nonexistent"));
}

}  // namespace
