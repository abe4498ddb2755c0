/*
 * Checks how CTcpSocket reports a closed peer, a timeout and an abort, and how CServerLocator asks
 * a server for a host and port. The locator opens a connection, sends command 229, polls for
 * command 228 and says goodbye with 230; Locate does this in one call, while the poll test makes
 * the calls itself. Peers answer from their own threads. Long waits run on a VirtualClock, so the
 * limits can be checked without spending that time.
 */
#include "LauncherTestSupport.h"

#include "launcher/CServerLocator.h"
#include "launcher/CTcpSocket.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using launchertest::Packet;
using launchertest::Peer;

TEST(LauncherSocket, ReceiveTellsClosedTimeoutAndAbortApart) {
    {
        Peer peer([](plat::net::TcpSocket& s) { s.Close(); });
        CTcpSocket c;
        ASSERT_TRUE(c.Connect("127.0.0.1", peer.Port(), 10000, true));
        char buf[8];
        EXPECT_EQ(c.Receive(buf, sizeof buf, 5000), 0);  // at once when the peer has closed
    }
    {
        // Keeps the peer connected but silent, so a receive can end by timeout or abort and not by
        // a close.
        std::atomic<bool> done{false};
        Peer peer([&](plat::net::TcpSocket&) {
            while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        CTcpSocket c;
        ASSERT_TRUE(c.Connect("127.0.0.1", peer.Port(), 10000, true));
        char buf[8];
        EXPECT_EQ(c.Receive(buf, sizeof buf, 0), -1);  // nothing there
        {
            // The block limits the virtual clock to this wait; the abort below depends on real
            // time between two threads.
            plat::VirtualClock clock;
            plat::ScopedClock scoped(clock);
            EXPECT_EQ(c.Receive(buf, sizeof buf, 9900), -1);
            EXPECT_GE(clock.TickCount(), 9900u);
        }
        // Abort from another thread: the blocked owner's wait fails.
        std::thread aborter([&] {
            // Gives the owner time to enter its wait. An abort that comes earlier passes as well,
            // since a receive after it fails too.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            c.Abort();
        });
        EXPECT_LE(c.Receive(buf, sizeof buf, 20000), 0);
        aborter.join();
        // An abort lasts: later receives and sends on this socket fail as well.
        EXPECT_LT(c.Receive(buf, sizeof buf, 100), 0);
        EXPECT_FALSE(c.SendAll("x", 1));
        done = true;
    }
    CTcpSocket never;
    EXPECT_FALSE(never.SendAll("x", 1));
    EXPECT_FALSE(never.Close());
    // Ports 0 and 65536 are the first values outside the valid range on either side.
    EXPECT_FALSE(never.Connect("127.0.0.1", 0, 10000, true));
    EXPECT_FALSE(never.Connect("127.0.0.1", 65536, 10000, true));
}

// A server whose queue is full answers no connect, as a host that is gone:
// the launcher gives up after its wait, or at once when its wait hook aborts.
TEST(LauncherSocket, ConnectGivesUpOnAServerThatNeverAnswers) {
    plat::net::TcpListener full;
    ASSERT_TRUE(full.Listen(0, "127.0.0.1", 0));
    std::vector<plat::net::TcpSocket> fillers;
    bool pending = false;
    // The system may admit a few connections beyond the queue's length, so this connects until one
    // is still pending after 200 ms.
    for (int i = 0; i < 8 && !pending; ++i) {
        plat::net::TcpSocket s;
        ASSERT_TRUE(s.ConnectStart("127.0.0.1", full.Port()));
        pending = s.WaitConnected(200) == 0;
        // The sockets must stay open, because closing one could free a place in the queue.
        fillers.push_back(std::move(s));
    }
    ASSERT_TRUE(pending) << "the listener's queue never filled";
    {
        plat::VirtualClock clock;
        plat::ScopedClock scoped(clock);
        CTcpSocket c;
        EXPECT_FALSE(c.Connect("127.0.0.1", full.Port(), 10000, true));
        EXPECT_GE(clock.TickCount(), CTcpSocket::kWaitMs);
    }
    CTcpSocket c;
    int waits = 0;
    c.SetWaitHook([&] {
        // The hook runs again and again during the wait. A final count of exactly 5 shows that the
        // connect stops at the abort without another round.
        if (++waits == 5) c.Abort();
    });
    EXPECT_FALSE(c.Connect("127.0.0.1", full.Port(), 10000, true));
    EXPECT_EQ(waits, 5);
}

// One answer of the locator and what the launcher takes from it.
struct LocatorCase {
    const char* name;
    std::vector<unsigned char> reply;
    // When false, the host stays empty and the port 0: an unusable answer leaves no half-read
    // values behind.
    bool answered;
    const char* host;
    int port;
};

TEST(LauncherLocator, PollReplyTakesOnlyUsableAnswers) {
    // A usable answer is command 228 with host, tab and a port from 1 to 65535. In the third row
    // the leading tabs and the blank before 777 are skipped and the number ends at the comma. The
    // length 7 in the zero-byte row keeps the bytes behind the zero in the packet, to show that
    // they are not read.
    const LocatorCase cases[] = {
        {"plain", Packet(228, "10.0.0.5\t12000,"), true, "10.0.0.5", 12000},
        {"no final comma", Packet(228, "host.example\t15"), true, "host.example", 15},
        {"leading tabs", Packet(228, "\t\tpatch\t 777,junk"), true, "patch", 777},
        {"stops at a zero byte", Packet(228, std::string("h\t99\0\t5,", 7)), true, "h", 99},
        {"no tab", Packet(228, "hostonly"), false, "", 0},
        {"nothing after tab", Packet(228, "host\t"), false, "", 0},
        {"port 0", Packet(228, "host\t0,"), false, "", 0},
        {"port too big", Packet(228, "host\t65536,"), false, "", 0},
        {"no digits", Packet(228, "host\tabc,"), false, "", 0},
        {"another command", Packet(230, "1"), false, "", 0},
        {"short reply", {1, 2, 3}, false, "", 0},
    };
    for (const LocatorCase& c : cases) {
        Peer peer([&](plat::net::TcpSocket& s) {
            std::uint16_t cmd;
            std::string payload;
            if (launchertest::ReadPacket(s, cmd, payload)) launchertest::Send(s, c.reply);
            while (launchertest::ReadPacket(s, cmd, payload)) {}
        });
        CServerLocator loc;
        ASSERT_EQ(loc.Open("127.0.0.1", peer.Port()), 1);
        ASSERT_TRUE(loc.SendPacket(229, "1", 1));
        bool got = false;
        // Allows 200 polls of at least 500 microseconds, about 100 ms, for the reply to arrive;
        // the rows without a usable answer go through all of them.
        for (int i = 0; i < 200 && !got; ++i) {
            got = loc.PollReply();
            if (!got) std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        EXPECT_EQ(got, c.answered) << c.name;
        EXPECT_STREQ(loc.Host(), c.host) << c.name;
        EXPECT_EQ(loc.Port(), c.port) << c.name;
        loc.Close();
    }
}

TEST(LauncherLocator, LocateSendsQueryAndByeOrGivesUpAfter6600) {
    std::string seen;
    {
        Peer peer([&](plat::net::TcpSocket& s) {
            std::uint16_t cmd;
            std::string payload;
            while (launchertest::ReadPacket(s, cmd, payload)) {
                seen += std::to_string(cmd) + ":" + payload + ";";
                if (cmd == 229) launchertest::Send(s, Packet(228, "127.0.0.1\t4000,"));
            }
        });
        CServerLocator loc;
        EXPECT_EQ(loc.Locate("127.0.0.1", peer.Port()), 1);
        EXPECT_STREQ(loc.Host(), "127.0.0.1");
        EXPECT_EQ(loc.Port(), 4000);
        EXPECT_FALSE(loc.IsOpen());
    }
    // Read after the block has ended, since the peer's thread writes this string.
    EXPECT_EQ(seen, "229:1;230:1;");

    {
        Peer peer([&](plat::net::TcpSocket& s) {
            std::uint16_t cmd;
            std::string payload;
            while (launchertest::ReadPacket(s, cmd, payload)) {}
        });
        plat::VirtualClock clock;
        plat::ScopedClock scoped(clock);
        CServerLocator loc;
        // This peer reads but does not reply, so Locate ends by its own limit, and the window of
        // 100 ms shows that it stops soon after 6600.
        std::uint32_t start = clock.Milliseconds();
        EXPECT_EQ(loc.Locate("127.0.0.1", peer.Port()), 0);
        EXPECT_GE(clock.Milliseconds() - start, 6600u);
        EXPECT_LT(clock.Milliseconds() - start, 6700u);
        EXPECT_FALSE(loc.IsOpen());
    }

    // Listening and closing again yields a port where nothing answers. A failed connection gives
    // -1, distinct from the 0 for a server that stays silent.
    plat::net::TcpListener closed;
    ASSERT_TRUE(closed.Listen());
    int port = closed.Port();
    closed.Close();
    CServerLocator loc;
    EXPECT_EQ(loc.Locate("127.0.0.1", port), -1);
}

}  // namespace
