// The messenger's frames, byte for byte, as a peer on the loopback reads
// them; and the quiet failure on the socket nobody connected.
#include "friends/CMessengerConnection.h"
#include "friends/CMessengerPacketBuilder.h"
#include "platform/Net.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<u8>;

// Both numbers go low byte first, and total counts these 8 bytes as well as the body: a 16-byte
// name makes 24. Header(130, 403) gives 0x82, 0, 0, 0, 0x93, 0x01, 0, 0.
Bytes Header(u16 total, u16 op) {
    return {u8(total), u8(total >> 8), 0, 0, u8(op), u8(op >> 8), 0, 0};
}
// Text shorter than n is padded with zeros and longer text is cut. Text that fills the field
// leaves no room for a terminating zero.
Bytes Field(const std::string& s, std::size_t n) {
    Bytes b(n, 0);
    for (std::size_t i = 0; i < s.size() && i < n; ++i) b[i] = u8(s[i]);
    return b;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Each test gets a new connection over real TCP. Only socket 1 is connected; the refusal test
// depends on socket 0 staying closed.
class MessengerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Port 0 lets the system pick a free port, so Connect has to ask the listener for it
        // afterwards. A failed ASSERT here keeps the test body from running.
        ASSERT_TRUE(listener.Listen(0));
        ASSERT_TRUE(messenger.Socket(1)->Connect("127.0.0.1", listener.Port(), 10000, 0));
        peer = listener.Accept(2000);
        ASSERT_TRUE(peer.IsOpen());
    }
    // TCP may deliver one frame in several pieces, so this reads on until n bytes are in. A
    // silent, closed or failed connection ends the loop, and the short result then fails the
    // caller's comparison instead of hanging.
    Bytes Received(std::size_t n) {
        Bytes out(n);
        std::size_t got = 0;
        while (got < n && peer.WaitReadable(2000)) {
            const long r = peer.Recv(out.data() + got, n - got);
            if (r <= 0) break;
            got += static_cast<std::size_t>(r);
        }
        out.resize(got);
        return out;
    }

    plat::net::TcpListener listener;
    CMessengerConnection messenger;
    plat::net::TcpSocket peer;
};

TEST_F(MessengerTest, EverySenderWritesItsFrame) {
    CMessengerPacketBuilder& b = messenger.Builder();
    const std::string n30(30, 'x');
    const std::string n20(20, 'y');
    // The sends are lambdas so that each frame is written just before it is read back. Five
    // invited names make 8 + 2 + 5 * 24 = 130 bytes; the u16 before them counts the names written,
    // so "a,,b,c" gives 3.
    struct Case {
        const char* what;
        std::function<bool()> send;
        Bytes expected;
    } cases[] = {
        {"group create", [&] { return b.SendGroupCreateRequest("grp"); }, Cat({Header(24, 202), Field("grp", 16)})},
        {"group create, 16 bytes fill the field",
         [&] { return b.SendGroupCreateRequest("0123456789abcdefXY"); },
         Cat({Header(24, 202), Field("0123456789abcdef", 16)})},
        {"group delete", [&] { return b.SendGroupDeleteRequest(0x1234, "g"); },
         Cat({Header(26, 206), {0x34, 0x12}, Field("g", 16)})},
        {"friend add, 30 bytes go as the first 24", [&] { return b.SendFriendAddRequest(n30.c_str()); },
         Cat({Header(32, 304), Field(n30, 24)})},
        {"friend add answer", [&] { return b.SendFriendAddAnswer("amy", 1); },
         Cat({Header(33, 307), {1}, Field("amy", 24)})},
        {"friend delete", [&] { return b.SendFriendDeleteRequest(n20.c_str()); },
         Cat({Header(32, 310), Field(n20, 24)})},
        {"friend move", [&] { return b.SendFriendMoveRequest(7, "bob"); },
         Cat({Header(34, 312), {7, 0}, Field("bob", 24)})},
        {"friend locate", [&] { return b.SendFriendLocateRequest("cid"); },
         Cat({Header(32, 315), Field("cid", 24)})},
        {"chat invite, an empty field between names",
         [&] { return b.SendChatInviteRequest("a,,b,c"); },
         Cat({Header(82, 403), {3, 0}, Field("a", 24), Field("b", 24), Field("c", 24)})},
        {"chat invite, no names", [&] { return b.SendChatInviteRequest(""); }, Cat({Header(10, 403), {0, 0}})},
        {"chat invite, long names cut and at most five",
         [&] { return b.SendChatInviteRequest((n30 + ",2,3,4,5,6,7").c_str()); },
         Cat({Header(130, 403), {5, 0}, Field(n30, 24), Field("2", 24), Field("3", 24), Field("4", 24),
              Field("5", 24)})},
        {"chat invite answer", [&] { return b.SendChatInviteAnswer(1, "dan", 0xBEEF); },
         Cat({Header(35, 406), {1}, Field("dan", 24), {0xEF, 0xBE}})},
        {"state report", [&] { return b.SendMessengerStateReport(1); }, Cat({Header(12, 410), {1, 0, 0, 0}})},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.send()) << c.what;
        // Exactly the expected length is read, so surplus bytes of one frame would stay in the
        // stream and upset the next case.
        EXPECT_EQ(Received(c.expected.size()), c.expected) << c.what;
    }
}

TEST_F(MessengerTest, OnlySocketsZeroAndOneAndFramesThatFitAreSent) {
    CMessengerPacketBuilder& b = messenger.Builder();
    const u8 payload[4] = {1, 2, 3, 4};
    EXPECT_FALSE(b.Send(2, 410, payload, 4));
    EXPECT_FALSE(b.Send(-1, 410, payload, 4));
    EXPECT_FALSE(b.Send(0, 410, payload, 4));  // socket 0 was never connected
    // With the 8-byte header, 1016 bytes of payload fill a frame of 1024, the largest accepted;
    // 1017 is one too many.
    std::vector<u8> big(1017);
    EXPECT_FALSE(b.Send(1, 410, big.data(), 1017));
    EXPECT_TRUE(b.Send(1, 410, big.data(), 1016));
    EXPECT_EQ(Received(1024).size(), 1024u);
}

// Without the fixture neither socket is connected. Socket(1) still returns an object to ask, while
// an index past the last socket returns null.
TEST(Messenger, ASendOnTheNeverConnectedSocketFailsQuietly) {
    CMessengerConnection messenger;
    EXPECT_FALSE(messenger.Builder().SendFriendAddRequest("amy"));
    EXPECT_FALSE(messenger.Builder().SendMessengerStateReport(1));
    EXPECT_FALSE(messenger.Socket(1)->IsOpen());
    EXPECT_EQ(messenger.Socket(2), nullptr);
}

}  // namespace
