/*
 * Checks the packet layer by putting hand-built frames through a real loopback socket, or straight
 * into a KFrameAssembler, and comparing what a Recorder collected with what went in. A frame is a
 * two-byte length, low byte first, that counts the whole frame, then a key index, a type and the
 * payload. Type and payload are XORed with the low byte of the key's table entry, except under
 * index 0. The key table is static and shared, so tests that exchange scrambled frames keep a
 * TableScope alive throughout. Sending is checked in reverse, by reading raw bytes at the peer and
 * reassembling them.
 */
#include "engine/network/FrameHeader.h"
#include "engine/network/KConnection.h"
#include "engine/network/KPacketListener.h"
#include "engine/network/KSocket.h"
#include "engine/network/PacketKeyTable.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Net.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using Blob = std::vector<u8>;

// A table whose entry i scrambles with 0x11 * i + 0x5A (its low byte), with
// junk in the upper bytes that must be ignored.
std::array<u32, 100> TestTable() {
    std::array<u32, 100> t{};
    // Entry 0 is 0x5A rather than zero, so scrambling by mistake under index 0 would show. Entry
    // 70 comes to 0x500, whose low byte is 0, so key 70 leaves a body unchanged; pick another
    // index where a test needs visible scrambling.
    for (u32 i = 0; i < 100; ++i) t[i] = 0xABCD0000u | ((0x11u * i + 0x5Au) & 0xFFu);
    return t;
}

// Fills the shared key table for one scope and puts back an all-zero one at the end, so no test
// inherits another's keys.
class TableScope {
public:
    TableScope() { PacketKeyTable::Set(TestTable()); }
    ~TableScope() { PacketKeyTable::Set({}); }
};

// A frame written by hand, independently of BuildFrame.
Blob Frame(u8 key, u8 type, const Blob& payload, int lengthOverride = -1) {
    // The default of -1 means the true length, payload plus 4 header bytes. Any value from 0 up is
    // written as given while the real bytes stay the same, which is how frames with a lying length
    // are made.
    u32 length = lengthOverride >= 0 ? static_cast<u32>(lengthOverride) : static_cast<u32>(payload.size() + 4);
    Blob f{static_cast<u8>(length), static_cast<u8>(length >> 8), key, type};
    f.insert(f.end(), payload.begin(), payload.end());
    // The array index is unchecked, so key must stay below 100. Frames with a larger index have to
    // be spelled out as raw bytes.
    u8 k = key ? static_cast<u8>(TestTable()[key]) : 0;
    // Starts at 3 because length and key index travel in the clear: the receiver needs them before
    // it can unscramble the type and the rest.
    for (std::size_t i = 3; i < f.size(); ++i) f[i] ^= k;
    return f;
}

Blob Payload(std::size_t n, u8 seed) {
    Blob b(n);
    // The step of 7 is odd, so the pattern runs through 256 different bytes before it repeats, and
    // a lost, doubled or shifted byte changes the comparison.
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<u8>(seed + i * 7);
    return b;
}

// Joins the parts so that one send carries them back to back, with frame borders in the middle of
// an arrival.
Blob Cat(std::initializer_list<Blob> parts) {
    Blob out;
    for (const Blob& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The defaulted equality compares type and payload, which lets whole vectors of messages be
// compared in one check, order included.
struct Message {
    u8 type;
    Blob payload;
    bool operator==(const Message&) const = default;
};

class Recorder : public KPacketListener {
public:
    // Copies the payload and records the message before it closes or refuses, so the message that
    // triggers either one is still counted. closeOnFirst is cleared after its first use, so a
    // second delivery would be recorded without another Close.
    bool OnPacket(u8 type, const u8* payload, u32 length) override {
        got.push_back({type, Blob(payload, payload + length)});
        if (closeOnFirst) closeOnFirst->Close();
        closeOnFirst = nullptr;
        return !refuse;
    }
    std::vector<Message> got;
    bool refuse = false;
    KConnection* closeOnFirst = nullptr;
};

// A KConnection on a real loopback socket, and its peer.
class Loopback : public ::testing::Test {
protected:
    // The listener must be up before Connect. Accept can follow on the same thread because the
    // system completes the connection in the backlog. Without SetNoDelay the peer's tiny writes
    // could be held back and merged, which would spoil the byte-by-byte tests.
    void SetUp() override {
        ASSERT_TRUE(listener.Listen());
        ASSERT_TRUE(conn.Init(1024));
        ASSERT_TRUE(conn.Connect("127.0.0.1", listener.Port()));
        peer = listener.Accept();
        ASSERT_TRUE(peer.IsOpen());
        peer.SetNoDelay(true);
        conn.SetListener(&rec);
    }
    // A failed assertion here returns from this helper only; the calling test goes on.
    void Send(const Blob& b) { ASSERT_TRUE(peer.SendAll(b.data(), b.size())); }
    // Polls as the main tick does until the wanted number of messages came
    // (at most 10 s) or the connection failed.
    bool PollFor(std::size_t messages) {
        // False means that a Receive failed. Running out of rounds still gives true, so it is the
        // count in rec.got that proves the messages came.
        for (int i = 0; i < 10000 && rec.got.size() < messages; ++i) {
            if (!conn.Receive(0)) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Declared first so that it is destroyed last: the keys stay in place until the connection is
    // gone.
    TableScope table;
    plat::net::TcpListener listener;
    KConnection conn;
    plat::net::TcpSocket peer;
    Recorder rec;
};

// The timed Receive waits for the one byte just sent and has to succeed even though the 13-byte
// frame is still incomplete. The last Receive finds nothing new and must not deliver the frame
// again.
TEST_F(Loopback, AFrameFedByteByByteIsDeliveredOnce) {
    const Blob payload = Payload(9, 1);
    const Blob f = Frame(37, 0x42, payload);
    for (u8 b : f) {
        Send({b});
        ASSERT_TRUE(conn.Receive(1000));
    }
    ASSERT_TRUE(conn.Receive(0));
    ASSERT_EQ(rec.got.size(), 1u);
    EXPECT_EQ(rec.got[0], (Message{0x42, payload}));
    EXPECT_EQ(conn.HeldCount(), 0u);
}

// The arrival is 9 + 4 + 2 bytes: a frame with payload, the smallest valid frame, and only the
// length field of a 24-byte one. Those two bytes must be held unchanged until the other 22 follow.
TEST_F(Loopback, TwoFramesAndAPartialOneInOneArrival) {
    const Blob third = Frame(3, 9, Payload(20, 3));
    Send(Cat({Frame(1, 7, Payload(5, 1)), Frame(0, 8, {}), Blob(third.begin(), third.begin() + 2)}));
    ASSERT_TRUE(PollFor(2));
    ASSERT_EQ(rec.got.size(), 2u);
    EXPECT_EQ(rec.got[0], (Message{7, Payload(5, 1)}));
    EXPECT_EQ(rec.got[1], (Message{8, {}}));
    ASSERT_EQ(conn.HeldCount(), 2u);
    EXPECT_EQ(Blob(conn.HeldBytes(), conn.HeldBytes() + 2), Blob(third.begin(), third.begin() + 2));

    Send(Blob(third.begin() + 2, third.end()));
    ASSERT_TRUE(PollFor(3));
    EXPECT_EQ(rec.got[2], (Message{9, Payload(20, 3)}));
}

// Comparing with the golden bytes also pins the Frame helper itself. Under key 99 the low byte is
// 0xED, so type 0x55 travels as 0xB8 and must come back as 0x55.
TEST_F(Loopback, KeyIndexZeroIsPlainAndOthersAreUnscrambled) {
    const Blob payload = {0x10, 0x20, 0x30};
    const Blob plain = {7, 0, 0, 0x55, 0x10, 0x20, 0x30};  // golden: nothing scrambled
    EXPECT_EQ(Frame(0, 0x55, payload), plain);
    Send(Cat({plain, Frame(99, 0x55, payload)}));
    ASSERT_TRUE(PollFor(2));
    EXPECT_EQ(rec.got[0], (Message{0x55, payload}));
    EXPECT_EQ(rec.got[1], (Message{0x55, payload}));
}

TEST_F(Loopback, AFullArrivalWhileBytesAreHeldLosesNothing) {
    // Frames of mixed sizes, the first split after one byte; then one arrival
    // of 4096 bytes, then the rest.
    std::vector<Message> sent;
    Blob stream;
    // Frame sizes run from 104 to 1171 bytes and add up to 7650, under keys 1 to 12.
    for (int i = 0; i < 12; ++i) {
        Message m{static_cast<u8>(i), Payload(static_cast<std::size_t>(100 + i * 97), static_cast<u8>(i))};
        sent.push_back(m);
        Blob f = Frame(static_cast<u8>(1 + i), m.type, m.payload);
        stream.insert(stream.end(), f.begin(), f.end());
    }
    ASSERT_GT(stream.size(), 4097u);
    Send(Blob(stream.begin(), stream.begin() + 1));
    ASSERT_TRUE(conn.Receive(1000));
    EXPECT_EQ(conn.HeldCount(), 1u);
    // With one byte already held, this brings the total to 4097, one more than the largest frame.
    // Receiving must make room without dropping the held byte or the end of the arrival.
    Send(Blob(stream.begin() + 1, stream.begin() + 4097));
    Send(Blob(stream.begin() + 4097, stream.end()));
    ASSERT_TRUE(PollFor(sent.size()));
    EXPECT_EQ(rec.got, sent);
    EXPECT_EQ(conn.HeldCount(), 0u);
}

// A payload of 4092 plus the 4-byte header gives 4096, the largest length accepted; one more is
// among the invalid frames below.
TEST_F(Loopback, AFrameOfExactly4096BytesIsDelivered) {
    Send(Frame(5, 1, Payload(4092, 9)));
    ASSERT_TRUE(PollFor(1));
    EXPECT_EQ(rec.got[0], (Message{1, Payload(4092, 9)}));
}

// Both frames normally share one arrival, so the second is waiting when the listener closes the
// connection and must be dropped. The Receive that made the delivery still returns true; only the
// next one reports the failure.
TEST_F(Loopback, ConnectionCanBeClosedFromInsideADelivery) {
    rec.closeOnFirst = &conn;
    Send(Cat({Frame(1, 1, {1}), Frame(1, 2, {2})}));
    for (int i = 0; i < 50 && rec.got.empty(); ++i) ASSERT_TRUE(conn.Receive(100));
    EXPECT_EQ(rec.got.size(), 1u);
    EXPECT_FALSE(conn.IsOpen());
    EXPECT_EQ(conn.HeldCount(), 0u);
    EXPECT_FALSE(conn.Receive(0));  // a closed connection counts as failed
}

// The first call uses a zero timeout because a timed Receive also returns false when nothing comes
// in time, as ConnectFailuresAndTimedReceive shows.
TEST_F(Loopback, PeerCloseLosesTheConnectionAndSilenceDoesNot) {
    EXPECT_TRUE(conn.Receive(0));  // nothing has arrived
    peer.Close();
    bool lost = false;
    for (int i = 0; i < 50 && !lost; ++i) lost = !conn.Receive(100);
    EXPECT_TRUE(lost);
}

TEST_F(Loopback, SendsAreCompletedInOrder) {
    // The peer reads nothing until far more than the socket holds has been
    // sent; every frame must still arrive whole and in order.
    Blob expected;
    std::size_t frames = 0;
    const Blob payload = Payload(4000, 5);
    // Sends until the socket takes no more and bytes start to queue. SendFrame returns the full
    // 4004, payload plus header, whether the bytes went out or were queued. The cap of 4000 frames
    // ends the loop if nothing ever queues.
    while (conn.QueuedCount() == 0 && frames < 4000) {
        ASSERT_EQ(conn.SendFrame(0x21, payload.data(), payload.size()), 4004);
        ++frames;
    }
    ASSERT_GT(conn.QueuedCount(), 0u);
    // These go out while older bytes are still queued, so they must line up behind them. Their
    // different type shows at the end whether they overtook anything.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(conn.SendFrame(0x22, payload.data(), payload.size()), 4004);
    frames += 3;

    std::size_t total = frames * 4004;
    Blob got(total);
    // Reads on its own thread because the queue can drain only while the peer takes bytes, and
    // this thread is busy driving conn. The buffer is sized beforehand, so it never moves under
    // the reader.
    std::thread reader([&] {
        std::size_t n = 0;
        while (n < total) {
            long r = peer.Recv(got.data() + n, total - n);
            if (r <= 0) break;
            n += static_cast<std::size_t>(r);
        }
    });
    for (int i = 0; i < 20000 && conn.QueuedCount() > 0; ++i) {
        // Nothing is coming in; Receive is called because it also pushes queued bytes out.
        ASSERT_TRUE(conn.Receive(0));
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    reader.join();
    EXPECT_EQ(conn.QueuedCount(), 0u);

    // Unscramble and check every frame.
    KFrameAssembler check;
    Recorder out;
    check.SetListener(&out);
    ASSERT_TRUE(check.Feed(got.data(), got.size()));
    ASSERT_EQ(out.got.size(), frames);
    for (std::size_t i = 0; i < frames; ++i) {
        // The last three frames carry 0x22. With 10 frames those are indexes 7, 8 and 9.
        EXPECT_EQ(out.got[i].type, i + 3 >= frames ? 0x22 : 0x21);
        EXPECT_EQ(out.got[i].payload, payload);
    }
}

TEST_F(Loopback, AQueueThatCannotDrainLosesTheConnection) {
    const Blob payload = Payload(4092, 1);
    int result = 0;
    // The peer never reads, so SendFrame succeeds until the queue refuses more. The bound allows
    // about 400 MB before the loop gives up. From then on the connection counts as lost for
    // receiving and sending alike.
    for (int i = 0; i < 100000 && result >= 0; ++i) result = conn.SendFrame(1, payload.data(), payload.size());
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(conn.Receive(0));
    EXPECT_EQ(conn.Send("x", 1, 0), -1);
}

// 4093 + 4 is one byte over the limit. Unlike a queue that cannot drain, this refusal queues
// nothing and leaves the connection usable.
TEST_F(Loopback, OversizedPayloadsAreNotSent) {
    const Blob payload = Payload(4093, 1);
    EXPECT_EQ(conn.SendFrame(1, payload.data(), payload.size()), -1);
    EXPECT_EQ(conn.QueuedCount(), 0u);
    EXPECT_TRUE(conn.Receive(0));
}

TEST(Connection, InvalidFramesLoseTheConnection) {
    TableScope table;
    struct Case {
        const char* what;
        Blob bad;
    };
    // Lengths 3 and 4097 sit just outside the valid range of 4 to 4096, and 0x8000 would turn
    // negative if read as a signed 16-bit value. Index 100 is the first past the table; those two
    // frames have a correct length, so only the key can be at fault.
    const Case cases[] = {
        {"length 3", Frame(1, 1, {}, 3)},
        {"length 0", Frame(1, 1, {}, 0)},
        {"length 4097", Frame(1, 1, Payload(10, 1), 4097)},
        {"length 0x8000", Frame(1, 1, {}, 0x8000)},
        {"key index 100", Blob{6, 0, 100, 1, 1, 2}},
        {"key index 255", Blob{6, 0, 255, 1, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::net::TcpListener listener;
        ASSERT_TRUE(listener.Listen());
        KConnection conn;
        ASSERT_TRUE(conn.Connect("127.0.0.1", listener.Port()));
        plat::net::TcpSocket peer = listener.Accept();
        Recorder rec;
        conn.SetListener(&rec);
        // The good frame in front must still be delivered and the one behind must not: after a bad
        // frame there is no reliable border from which to continue.
        const Blob stream = Cat({Frame(2, 10, {1}), c.bad, Frame(2, 11, {2})});
        ASSERT_TRUE(peer.SendAll(stream.data(), stream.size()));
        bool lost = false;
        for (int i = 0; i < 50 && !lost; ++i) lost = !conn.Receive(100);
        EXPECT_TRUE(lost);
        ASSERT_EQ(rec.got.size(), 1u);  // the frame before it only
        EXPECT_EQ(rec.got[0].type, 10);
        EXPECT_EQ(conn.HeldCount(), 0u);
        EXPECT_FALSE(conn.Receive(0));  // and it stays lost
    }
}

TEST(Connection, EveryArrivalPatternDeliversTheSameMessages) {
    // Frames of every size class, fed in arrivals of many sizes: the held
    // bytes move around the buffer, the messages must not change. Every
    // short length first, back to back: bodies are unscrambled in blocks
    // that must neither miss a byte nor touch the frame after.
    TableScope table;
    std::vector<Message> sent;
    Blob stream;
    for (std::size_t size = 0; size <= 80; ++size) {
        Message m{static_cast<u8>(size), Payload(size, static_cast<u8>(size * 3))};
        sent.push_back(m);
        Blob f = Frame(static_cast<u8>(1 + size % 99), m.type, m.payload);
        stream.insert(stream.end(), f.begin(), f.end());
    }
    u32 x = 12345;
    for (int i = 0; i < 300; ++i) {
        // A fixed seed and wrapping 32-bit arithmetic give the same stream on every run, so a
        // failure can be repeated.
        x = x * 1103515245u + 12345u;
        // About one frame in five gets a payload of 4043 to 4092 bytes, close to the maximum; the
        // others get 0 to 699.
        std::size_t size = (x >> 8) % 5 == 0 ? 4092 - (x >> 20) % 50 : (x >> 12) % 700;
        Message m{static_cast<u8>(x >> 24), Payload(size, static_cast<u8>(i))};
        sent.push_back(m);
        Blob f = Frame(static_cast<u8>(i % 100), m.type, m.payload);
        stream.insert(stream.end(), f.begin(), f.end());
    }
    // 1 and 3 split the 4-byte header, 4 matches it and 5 reaches just past it. 4095 and 4096 lie
    // at the largest frame size, and 9000 can hold more than two such frames.
    for (std::size_t chunk : {1u, 3u, 4u, 5u, 1000u, 4095u, 4096u, 9000u}) {
        SCOPED_TRACE(chunk);
        KFrameAssembler a;
        Recorder rec;
        a.SetListener(&rec);
        for (std::size_t at = 0; at < stream.size(); at += chunk)
            ASSERT_TRUE(a.Feed(stream.data() + at, std::min(chunk, stream.size() - at)));
        EXPECT_EQ(rec.got, sent);
        EXPECT_EQ(a.Held(), 0u);
    }
}

TEST(Connection, AListenersRefusalLosesTheConnection) {
    TableScope table;
    KFrameAssembler a;
    Recorder rec;
    rec.refuse = true;
    a.SetListener(&rec);
    // The refusal comes at the first frame, so Feed must fail at once and throw away the second,
    // already in the buffer, instead of delivering or holding it.
    const Blob stream = Cat({Frame(4, 1, {1}), Frame(4, 2, {2})});
    EXPECT_FALSE(a.Feed(stream.data(), stream.size()));
    EXPECT_EQ(rec.got.size(), 1u);
    EXPECT_EQ(a.Held(), 0u);
}

TEST(Connection, ConnectFailuresAndTimedReceive) {
    plat::net::TcpListener listener;
    ASSERT_TRUE(listener.Listen());
    const u16 port = listener.Port();
    KConnection conn;
    // The .invalid domain is reserved and never resolves, so this fails at the name lookup. The
    // same object must still be able to connect afterwards.
    EXPECT_FALSE(conn.Connect("no-such-host.invalid", port));
    EXPECT_EQ(plat::net::LastError(), plat::net::Error::Invalid);
    EXPECT_FALSE(conn.Receive(0));
    EXPECT_EQ(conn.Send("abcd", 4, 0), -1);

    ASSERT_TRUE(conn.Connect("localhost", port));
    plat::net::TcpSocket peer = listener.Accept();
    {
        // Nothing arrives: a timed receive gives up once its time has passed.
        plat::VirtualClock clock;
        // The wait is measured on the virtual clock, which is in force only inside this block.
        // Receive gives up once more than 50 ticks have passed, not at exactly 50.
        plat::ScopedClock scope(clock);
        const u32 start = clock.TickCount();
        EXPECT_FALSE(conn.Receive(50));
        EXPECT_GT(clock.TickCount() - start, 50u);
    }
    listener.Close();
    // The port no longer has a listener. The failed attempt must leave conn closed even though its
    // previous Connect succeeded.
    EXPECT_FALSE(conn.Connect("127.0.0.1", port));
    EXPECT_FALSE(conn.IsOpen());
}

TEST(Frame, GoldenBytesOfABuiltFrame) {
    TableScope table;
    // Entry 7 scrambles with 0x11 * 7 + 0x5A = 0xD1.
    const u8 payload[] = {0x01, 0x02, 0x03};
    u8 out[16];
    // The result is the frame's total size, 3 + 4. The first and third bytes below are both 7 for
    // separate reasons: one is that length, the other the key index.
    ASSERT_EQ(BuildFrameWithKey(out, sizeof out, 7, 0x10, payload, 3), 7u);
    EXPECT_EQ(Blob(out, out + 7), (Blob{0x07, 0x00, 0x07, 0x10 ^ 0xD1, 0x01 ^ 0xD1, 0x02 ^ 0xD1, 0x03 ^ 0xD1}));
    EXPECT_EQ(Blob(out, out + 7), Frame(7, 0x10, {1, 2, 3}));
    // Key index 0 leaves the body plain although entry 0 is not zero here.
    ASSERT_EQ(BuildFrameWithKey(out, sizeof out, 0, 0x10, payload, 3), 7u);
    EXPECT_EQ(Blob(out, out + 7), (Blob{0x07, 0x00, 0x00, 0x10, 0x01, 0x02, 0x03}));

    // Scrambling twice restores the body; an empty count changes nothing.
    Blob body = Payload(37, 4);
    // Entry 42 has the low byte 0x24. It must not be zero, or the check that the body changed
    // would fail.
    ScramblePacket(42, body.data(), static_cast<int>(body.size()));
    EXPECT_NE(body, Payload(37, 4));
    ScramblePacket(42, body.data(), static_cast<int>(body.size()));
    EXPECT_EQ(body, Payload(37, 4));
    ScramblePacket(42, body.data(), 0);
    ScramblePacket(42, body.data(), -1);
    EXPECT_EQ(body, Payload(37, 4));

    // The largest payload fits; one byte more, or too small a buffer, does not.
    Blob big(FrameHeader::kMaxFrame);
    const Blob p4092 = Payload(4092, 1);
    EXPECT_EQ(BuildFrameWithKey(big.data(), big.size(), 1, 1, p4092.data(), 4092), 4096u);
    const Blob p4093 = Payload(4093, 1);
    EXPECT_EQ(BuildFrameWithKey(big.data(), big.size(), 1, 1, p4093.data(), 4093), 0u);
    // The frame needs 7 bytes and the capacity given is 6, so nothing is built and the result is
    // 0.
    EXPECT_EQ(BuildFrameWithKey(out, 6, 1, 1, payload, 3), 0u);
}

TEST(Frame, KeyIndexFollowsTheCalendarSecond) {
    struct Case {
        s64 wall;
        u8 key;
    };
    // The expected keys follow wall % 99 + 1, so they run from 1 to 99 and never reach 0, the
    // plain index. For example, 1700000000 % 99 is 17, which gives 18.
    const Case cases[] = {{0, 1}, {98, 99}, {99, 1}, {1700000000, 18}, {1700000001, 19}};
    for (const Case& c : cases) {
        plat::VirtualClock clock(0, c.wall);
        plat::ScopedClock scope(clock);
        EXPECT_EQ(NewPacketKey(), c.key) << c.wall;
    }
}

TEST(WireSettings, ShippedFileLoadsAndBadOnesAreRefused) {
    std::string error;
    ASSERT_TRUE(LoadWireSettings(error, PD_SOURCE_DIR "/config")) << error;
    EXPECT_EQ(InvitationPass().size(), 4u);

    std::string keys = "PACKET_KEYS =";
    for (int i = 0; i < 100; ++i) keys += " 1F";
    struct Case {
        std::string text;
        const char* mentions;
    };
    // Each text breaks one thing: no keys, no pass, and a pass whose second byte is 00.
    const Case cases[] = {
        {"INVITATION_PASS = 01020304\n", "PACKET_KEYS"},
        {keys + "\n", "INVITATION_PASS"},
        {keys + "\nINVITATION_PASS = 01000304\n", "non-zero"},
    };
    const std::string dir = std::string(PD_BINARY_DIR) + "/wire-settings-test";
    std::filesystem::create_directories(dir);
    for (const Case& c : cases) {
        ASSERT_TRUE(plat::WriteFileAtomic(dir + "/server.ini", c.text));
        // Text left from the case before could satisfy the search below.
        error.clear();
        EXPECT_FALSE(LoadWireSettings(error, dir));
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        EXPECT_EQ(error.find("1F"), std::string::npos);  // values never appear
    }
    std::filesystem::remove_all(dir);
    // The table outlives this test, so it is left all zero, as TableScope leaves it.
    PacketKeyTable::Set({});
}

TEST(KSocket, SendsEverythingAndFailsWhenNotConnected) {
    KSocket never;
    EXPECT_TRUE(KSocket::Startup());
    const u8 byte = 1;
    EXPECT_FALSE(never.Send(&byte, 1));
    EXPECT_FALSE(never.Close());

    plat::net::TcpListener listener;
    ASSERT_TRUE(listener.Listen());
    KSocket s;
    ASSERT_TRUE(s.Connect("127.0.0.1", listener.Port(), 4096, 1));
    plat::net::TcpSocket peer = listener.Accept();
    const Blob data = Payload(200 * 1024, 3);  // far more than the 4 KB buffers hold
    Blob got(data.size());
    // The peer has to read while Send runs: 204800 bytes do not fit in the small buffers, and Send
    // reports success only for the whole amount.
    std::thread reader([&] {
        std::size_t n = 0;
        while (n < got.size()) {
            long r = peer.Recv(got.data() + n, got.size() - n);
            if (r <= 0) break;
            n += static_cast<std::size_t>(r);
        }
    });
    EXPECT_TRUE(s.Send(data.data(), static_cast<int>(data.size())));
    reader.join();
    EXPECT_EQ(got, data);
    // Sending zero bytes succeeds on an open socket, while after Close even a single byte is
    // refused.
    EXPECT_TRUE(s.Send(data.data(), 0));
    EXPECT_TRUE(s.Close());
    EXPECT_FALSE(s.Send(&byte, 1));
}

}  // namespace
